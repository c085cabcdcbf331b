// A single-line text prompt on a themed panel: title, explanation, an edit with a
// default text, OK and Cancel.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

inline constexpr int32_t kPromptEditId = 101;

// The edit's text when OK (or Enter) ended the prompt, empty included; nothing when cancelled.
std::optional<std::wstring> promptText(HWND owner, const std::wstring& title, const std::wstring& explanation,
                                       const std::wstring& defaultText);
