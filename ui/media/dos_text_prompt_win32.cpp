/*
 * Repeats a text prompt until the input is accepted or the user cancels, carrying the next
 * explanation and field text from one round to the next.
 */
#include "ui/media/dos_text_prompt_win32.h"

#include "ui/media/import_names.h"
#include "ui/panels/text_prompt_win32.h"

std::optional<std::string> promptDosText(HWND owner, const DosTextPrompt& prompt, const DosTextCheck& check)
{
    std::wstring explanation = prompt.explanation;
    std::wstring shownText = prompt.defaultText;
    for (;;) {
        const std::optional<std::wstring> typed = promptText(owner, prompt.title, explanation, shownText);
        if (!typed)
            return std::nullopt;
        // Runs before the check, so with explanationWhenBlank set a blank text never reaches it.
        if (!prompt.explanationWhenBlank.empty() && isBlankText(*typed)) {
            explanation = prompt.explanationWhenBlank;
            shownText = prompt.defaultText;
            continue;
        }
        std::string ascii = toAsciiDosPath(*typed);
        // An empty check accepts any ASCII text.
        const std::optional<std::wstring> refusal = check ? check(ascii) : std::nullopt;
        if (!refusal)
            return ascii;
        // Built from the original explanation, so repeated refusals do not pile up.
        explanation = *refusal + L" " + prompt.explanation;
        shownText = *typed;
    }
}
