// The seam between the web-service bridge and the processes it starts: one service
// process per guest request, and the millisecond clock. Every call returns at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// One running web-service process. Destroying it ends the process (its job is closed)
// and closes every handle.
class WebServiceProcess {
public:
    virtual ~WebServiceProcess() = default;
    // True once the process has ended; everything it wrote is then in its output pipe.
    virtual bool exited() = 0;
    // Bytes waiting in its output pipe; nothing when the pipe cannot be asked (broken,
    // which also means that nothing more will come).
    virtual std::optional<size_t> waitingBytes() = 0;
    // Reads up to `length` of the waiting bytes; the count read (0 on failure).
    virtual size_t read(char* buffer, size_t length) = 0;
    // The exit code once it has ended; nothing while it runs or when unreadable.
    virtual std::optional<uint32_t> exitCode() = 0;
};

class WebServiceHost {
public:
    virtual ~WebServiceHost() = default;
    // Starts the service from the engine folder beside `baseFolder` and hands it the
    // whole request on its standard input, then closes that input. Null on any failure.
    virtual std::unique_ptr<WebServiceProcess> launch(const std::wstring& baseFolder, std::string_view request) = 0;
    // Milliseconds of a monotonic clock.
    virtual uint64_t nowMs() = 0;
};

// The platform's host: the service under Windows; elsewhere one that never starts.
WebServiceHost& platformWebServiceHost();
