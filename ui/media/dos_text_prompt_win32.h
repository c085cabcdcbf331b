// A text prompt for DOS names and paths that asks again until the typed text is accepted,
// so a refused name is typed again before anything is started.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

struct DosTextPrompt {
    std::wstring title;
    std::wstring explanation;
    // Shown instead of the explanation after a cleared field; none: the check decides.
    std::wstring explanationWhenBlank;
    std::wstring defaultText;
};

// Why typed (ASCII) text is refused, in a sentence; nothing when it is accepted.
using DosTextCheck = std::function<std::optional<std::wstring>(const std::string& typed)>;

// The typed text made ASCII once it passes the check; nothing when cancelled. A cleared
// field is asked again from the default text, a refused text with the reason before the
// explanation and the text as typed. Throws the ASCII error of toAsciiDosPath.
std::optional<std::string> promptDosText(HWND owner, const DosTextPrompt& prompt, const DosTextCheck& check);
