// An unattended run (the self-test) never waits on a person: while a refusal handler is
// set, a modal panel, message box or file picker that would open hands its text to the
// handler instead and counts as cancelled. User-interface thread only.
#pragma once

#include <functional>
#include <string>

using PanelRefusal = std::function<void(const std::wstring& text)>;

// Sets the handler; an empty one lets panels open again.
void setPanelRefusal(PanelRefusal refusal);
// True when panels are refused now; the handler has then received the text.
bool refusePanel(const std::wstring& text);
