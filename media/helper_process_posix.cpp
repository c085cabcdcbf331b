/*
 * Starts nothing and returns the default result, NotStarted with exit code 1.
 */
#include "media/helper_process.h"

HelperProcessResult runHelperProcess(const HelperProcessRun&)
{
    return {};
}
