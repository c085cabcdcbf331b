// A whole raw disk image held in memory. C: operations that change it take it by
// value and hand back the changed copy; read-only ones may look at a view.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

using DiskImage = std::vector<uint8_t>;
using DiskImageView = std::span<const uint8_t>;
