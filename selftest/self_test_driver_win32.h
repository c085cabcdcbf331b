// The self-test attached to a main window in self-test mode: the step engine runs at the
// end of every timer tick, and the keys and buttons it pressed are released when a step
// fails, when the window goes away and when the driver ends.
#pragma once

#include "selftest/self_test_script.h"
#include "selftest/self_test_window_host_win32.h"

#include <filesystem>

class MainWindow;

class SelfTestDriver {
public:
    // Attach before MainWindow::run (or open) and end before the window; the run ends once
    // lastStep has passed.
    SelfTestDriver(MainWindow& window, std::filesystem::path runFolder,
                   SelfTestStep lastStep = SelfTestStep::FinishProcessorRound);
    ~SelfTestDriver();
    SelfTestDriver(const SelfTestDriver&) = delete;
    SelfTestDriver& operator=(const SelfTestDriver&) = delete;

    const SelfTestScript& script() const { return script_; }
    SelfTestWindowHost& host() { return host_; }

private:
    MainWindow& window_;
    SelfTestWindowHost host_;
    SelfTestScript script_;
};
