// The self-test's record of the mouse: from the mouse probe on, every mouse message the
// main window gets and every release of the mouse, one line each, appended to
// "mouse-trace.txt" in the run folder. Lines end in a bare line feed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

inline constexpr char kMouseTraceFile[] = "mouse-trace.txt";

// The window's state beside a traced message, each shown as 1 or 0.
struct MouseTraceFacts {
    bool driver = false;   // the guest has a mouse driver
    bool enabled = false;  // the DOS mouse is switched on
    bool paused = false;
    bool focus = false;  // the window has the focus
};

// "512 1 driver 1 enabled 1 paused 0 focus 1\n"
std::string mouseTraceLine(uint32_t message, uint64_t wParam, const MouseTraceFacts& facts);
// "release at 123456\n"
std::string mouseReleaseLine(uint64_t tickMs);

class MouseTrace {
public:
    // From now on lines go to kMouseTraceFile in the folder.
    void start(const std::filesystem::path& folder);
    bool on() const { return !file_.empty(); }
    // Appends the line when the trace is on; a line that cannot be written is dropped.
    void append(std::string_view line) const;

private:
    std::filesystem::path file_;
};
