#include "selftest/run_stamp_win32.h"

#include <windows.h>

RunStamp currentRunStamp()
{
    return {static_cast<uint32_t>(GetCurrentProcessId()), GetTickCount64()};
}
