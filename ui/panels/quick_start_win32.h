// The Quick Start help: a modal panel with the topic list on the left and the chosen
// topic's text on the right.
#pragma once

#include <windows.h>

#include <cstdint>

namespace quick_start_id {
constexpr int32_t Close = 1;
constexpr int32_t Topics = 100;
constexpr int32_t Body = 101;
constexpr int32_t Title = 102;
}  // namespace quick_start_id

void showQuickStart(HWND owner);
