/*
 * Pairs the process id with the milliseconds since Windows started.
 */
#include "selftest/run_stamp_win32.h"

#include "host/process_id.h"

#include <windows.h>

RunStamp currentRunStamp()
{
    return {hostProcessId(), GetTickCount64()};
}
