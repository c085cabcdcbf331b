#include "ui/panels/unattended_panels.h"

#include <utility>

namespace {

PanelRefusal& currentRefusal()
{
    static PanelRefusal refusal;
    return refusal;
}

}  // namespace

void setPanelRefusal(PanelRefusal refusal)
{
    currentRefusal() = std::move(refusal);
}

bool refusePanel(const std::wstring& text)
{
    // A copy: the handler may clear or replace itself.
    const PanelRefusal refusal = currentRefusal();
    if (!refusal)
        return false;
    refusal(text);
    return true;
}
