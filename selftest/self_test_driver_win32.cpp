/*
 * Joins the window to the script through two hooks that capture this object; the destructor clears
 * them first, so no later tick can reach it.
 */
#include "selftest/self_test_driver_win32.h"

#include "ui/main_window_win32.h"

SelfTestDriver::SelfTestDriver(MainWindow& window, std::filesystem::path runFolder, SelfTestStep lastStep)
    : window_(window), host_(window, std::move(runFolder)), script_(host_, lastStep)
{
    window_.setSelfTestHooks([this] { script_.onTimer(); }, [this] { host_.releaseHeldInput(); });
}

SelfTestDriver::~SelfTestDriver()
{
    window_.setSelfTestHooks({}, {});
    host_.releaseHeldInput();
}
