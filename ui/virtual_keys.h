// The Windows virtual-key codes and key-message bits the key translation reads, as plain
// numbers so that the translation builds and is tested without the Windows headers.
#pragma once

#include <cstdint>

namespace vk {
constexpr uint32_t Return = 0x0D;
constexpr uint32_t Shift = 0x10;
constexpr uint32_t Control = 0x11;
constexpr uint32_t Menu = 0x12;  // Alt
constexpr uint32_t Pause = 0x13;
constexpr uint32_t Space = 0x20;
constexpr uint32_t Snapshot = 0x2C;  // Print Screen
constexpr uint32_t F4 = 0x73;
constexpr uint32_t LeftControl = 0xA2;
constexpr uint32_t RightControl = 0xA3;
constexpr uint32_t Packet = 0xE7;  // a character injected as text; it arrives as WM_CHAR
}  // namespace vk

// The key data (lParam) of WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN and WM_SYSKEYUP.
namespace keydata {
constexpr int ScanCodeShift = 16;  // bits 16 to 23
constexpr uint32_t ScanCodeMask = 0x00FF0000u;
constexpr uint32_t Extended = 1u << 24;
constexpr uint32_t AltContext = 1u << 29;
constexpr uint32_t PreviouslyDown = 1u << 30;  // set on auto-repeat
constexpr uint32_t Released = 1u << 31;
}  // namespace keydata
