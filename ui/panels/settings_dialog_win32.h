// The Settings dialog: display, speaker and mouse preferences on three tabs. Apply and OK
// hand the settings to the apply function only when they differ from those it applied last.
#pragma once

#include "ui/display_settings.h"

#include <windows.h>

#include <cstdint>
#include <functional>

namespace settings_id {
constexpr int32_t Ok = 1;
constexpr int32_t Cancel = 2;
constexpr int32_t Tabs = 100;
constexpr int32_t Brightness = 101;
constexpr int32_t Contrast = 102;
constexpr int32_t GreenPhosphor = 103;
constexpr int32_t Scanlines = 104;
constexpr int32_t Mute = 105;
constexpr int32_t Volume = 106;
constexpr int32_t Apply = 107;
constexpr int32_t DosMouse = 108;
}  // namespace settings_id

using SettingsApplyFunction = std::function<void(const DisplaySettings& settings)>;

// Returns when the dialog closes.
void showSettingsDialog(HWND owner, const DisplaySettings& current, const SettingsApplyFunction& apply);
