/*
 * Returns getpid's result widened to the shared unsigned type.
 */
#include "host/process_id.h"

#include <unistd.h>

uint32_t hostProcessId()
{
    return static_cast<uint32_t>(::getpid());
}
