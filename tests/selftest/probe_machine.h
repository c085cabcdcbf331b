// Our emulated PC in-process on a private copy of the guest kit's C: with the self-test's
// probes in its root: booted from C:, keys queued as scan codes and handed over two a
// frame at a typist's pace, the text screen read between frames.
#pragma once

#include "tests/support/temp_dir.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace selftesttest {

class ProbeMachine {
public:
    ProbeMachine() = default;
    ~ProbeMachine();
    ProbeMachine(const ProbeMachine&) = delete;
    ProbeMachine& operator=(const ProbeMachine&) = delete;

    // Copies the kit's C:, imports both probes from the build tree, boots; false (with
    // the reason in failure()) when any of it fails.
    bool boot();
    const std::string& failure() const { return failure_; }

    void press(const std::vector<uint8_t>& codes);
    void type(const std::string& text);  // '\r' is Enter
    // Runs for the emulated time.
    void run(double seconds);
    // Runs until every queued key is taken and the screen satisfies the test; false after
    // the emulated time limit.
    bool runUntil(const std::function<bool(const std::string&)>& done, double limitSeconds);
    // Runs until a line of the screen begins with the marker.
    bool runUntilMarker(const std::string& marker, double limitSeconds = 30);

    std::string screen() const;
    std::vector<uint32_t> frame() const;

private:
    void runFrame();

    testsupport::TempDir dir_;
    std::vector<uint8_t> systemRom_;
    std::vector<uint8_t> diskRom_;
    std::deque<uint8_t> keys_;
    std::string failure_;
    bool created_ = false;
};

}  // namespace selftesttest
