/*
 * Implements the media store's file calls with the Win32 API. Files travel as MediaHost::Handle,
 * the integer form of a HANDLE, and stay open until the caller passes them to closeFile. Failures
 * come back as false, kNoFile or nothing; the GetLastError code is not passed on.
 */
#include "media/media_host.h"

#include <windows.h>

namespace fs = std::filesystem;

namespace {

HANDLE asHandle(MediaHost::Handle file)
{
    return reinterpret_cast<HANDLE>(file);
}

class Win32MediaHost final : public MediaHost {
public:
    bool replaceFile(const fs::path& target, const fs::path& replacement, const fs::path& backup) override
    {
        return ReplaceFileW(target.c_str(), replacement.c_str(), backup.c_str(), 0, nullptr, nullptr) != 0;
    }

    bool flushFileAt(const fs::path& path) override
    {
        // FlushFileBuffers needs a handle with write access. Sharing is 0, so the open fails while
        // another handle to the file is in use.
        HANDLE file =
            CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        bool flushed = FlushFileBuffers(file) != 0;
        // CloseHandle is evaluated first, so the handle is closed even after a failed flush.
        return CloseHandle(file) != 0 && flushed;
    }

    Handle createNewFile(const fs::path& path) override
    {
        // CREATE_NEW fails when the name exists, so no file is overwritten.
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        return file == INVALID_HANDLE_VALUE ? kNoFile : reinterpret_cast<Handle>(file);
    }

    bool writeFile(Handle file, const uint8_t* data, size_t length, size_t& written) override
    {
        written = 0;
        // WriteFile takes a 32-bit count; a longer buffer is refused before anything is written,
        // rather than cut by the cast.
        if (length > 0xFFFFFFFFu)
            return false;
        DWORD put = 0;
        bool ok = WriteFile(asHandle(file), data, static_cast<DWORD>(length), &put, nullptr) != 0;
        // Set on failure too; a caller must compare it with length, as success alone does not
        // prove that all bytes were written.
        written = put;
        return ok;
    }

    bool flushFile(Handle file) override { return FlushFileBuffers(asHandle(file)) != 0; }

    bool closeFile(Handle file) override { return CloseHandle(asHandle(file)) != 0; }

    bool deleteFile(const fs::path& path) override { return DeleteFileW(path.c_str()) != 0; }

    std::optional<std::vector<uint8_t>> readFile(const fs::path& path) override
    {
        // Sharing read and write lets this open a file that another handle holds open for writing,
        // if that handle allows reading.
        HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return std::nullopt;
        std::vector<uint8_t> bytes;
        uint8_t buffer[65536];
        for (;;) {
            DWORD got = 0;
            if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
                CloseHandle(file);
                return std::nullopt;
            }
            // A successful read of zero bytes is the end of the file; an empty file therefore
            // gives an empty vector, not nullopt.
            if (got == 0)
                break;
            bytes.insert(bytes.end(), buffer, buffer + got);
        }
        CloseHandle(file);
        return bytes;
    }

    // The 64-bit count does not wrap after about 49.7 days as a 32-bit one would.
    uint64_t tickCount() override { return GetTickCount64(); }
};

}  // namespace

MediaHost& platformMediaHost()
{
    // Created on the first call and shared by all callers.
    static Win32MediaHost host;
    return host;
}
