// The choice panel: a header, a scrolling text, one full-width button per choice, an
// optional "Apply to remaining conflicts" check box and Cancel. A message is a choice
// panel with the single choice (kPanelOk, "OK").
#pragma once

#include "ui/panels/panel_keys.h"

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ChoiceEntry {
    int32_t id = 0;  // returned when chosen; also the button's control id
    std::wstring label;
};

inline constexpr int32_t kChoiceTextId = 90;
inline constexpr int32_t kChoiceCheckBoxId = 91;
inline constexpr wchar_t kApplyToRemaining[] = L"Apply to remaining conflicts";

// The chosen entry's id, or kPanelCancel when cancelled (Cancel, Esc, the close box).
// applyToRemaining, when given, shows the check box and receives its state with a choice; a
// cancel leaves it.
int32_t showChoicePanel(HWND owner, const std::wstring& title, const std::wstring& text,
                        const std::vector<ChoiceEntry>& choices, bool* applyToRemaining = nullptr);
// One "OK": kPanelOk when it is chosen, kPanelCancel when cancelled.
int32_t showMessagePanel(HWND owner, const std::wstring& title, const std::wstring& text);
// A question with one choice, labelled `choice`: true when it is chosen.
bool showConfirmPanel(HWND owner, const std::wstring& title, const std::wstring& text, const std::wstring& choice);

// The rows of a choice table ({id, label, what the answer means}) as a panel's choices, in order.
template <typename Row>
std::vector<ChoiceEntry> choiceEntries(const std::vector<Row>& rows)
{
    std::vector<ChoiceEntry> entries;
    for (const Row& row : rows)
        entries.push_back({row.id, row.label});
    return entries;
}

// A question whose answers are the values of its own enum: each value is its button's id.
template <typename Answer>
struct AnswerChoice {
    Answer answer;
    std::wstring label;
};

template <typename Answer>
constexpr int32_t choiceId(Answer answer)
{
    return static_cast<int32_t>(answer);
}

// The chosen answer, or nothing when the panel was cancelled.
template <typename Answer>
std::optional<Answer> askChoice(HWND owner, const std::wstring& title, const std::wstring& text,
                                const std::vector<AnswerChoice<Answer>>& choices)
{
    std::vector<ChoiceEntry> entries;
    for (const AnswerChoice<Answer>& choice : choices)
        entries.push_back({choiceId(choice.answer), choice.label});
    const int32_t chosen = showChoicePanel(owner, title, text, entries);
    for (const AnswerChoice<Answer>& choice : choices) {
        if (choiceId(choice.answer) == chosen)
            return choice.answer;
    }
    return std::nullopt;
}
