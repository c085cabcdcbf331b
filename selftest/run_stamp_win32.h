// This process's run stamp: its process id and GetTickCount64 now.
#pragma once

#include "selftest/self_test_setup.h"

RunStamp currentRunStamp();
