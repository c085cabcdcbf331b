/*
 * Returns the Win32 process id, already an unsigned 32-bit value.
 */
#include "host/process_id.h"

#include <windows.h>

uint32_t hostProcessId()
{
    return GetCurrentProcessId();
}
