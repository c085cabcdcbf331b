// The choice panel: a header, a scrolling text, one full-width button per choice, an
// optional "Apply to remaining conflicts" check box and Cancel. A message is a choice
// panel with the single choice (1, "OK").
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

struct ChoiceEntry {
    int32_t id = 0;  // returned when chosen; also the button's control id
    std::wstring label;
};

inline constexpr int32_t kChoiceTextId = 90;
inline constexpr int32_t kChoiceCheckBoxId = 91;
inline constexpr wchar_t kApplyToRemaining[] = L"Apply to remaining conflicts";

// The chosen entry's id, or 2 when cancelled (Cancel, Esc, the close box). applyToRemaining,
// when given, shows the check box and receives its state with a choice; a cancel leaves it.
int32_t showChoicePanel(HWND owner, const std::wstring& title, const std::wstring& text,
                        const std::vector<ChoiceEntry>& choices, bool* applyToRemaining = nullptr);
// One "OK": 1 when it is chosen, 2 when cancelled.
int32_t showMessagePanel(HWND owner, const std::wstring& title, const std::wstring& text);
