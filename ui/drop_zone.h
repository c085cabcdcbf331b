// Where a drag in progress over the main window would drop.
#pragma once

#include <cstdint>

enum class DropZone : int32_t { None = -2, Screen = -1, DriveA = 0, DriveB = 1, DriveC = 2 };
