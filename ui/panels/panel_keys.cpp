/*
 * Turns Escape or Enter into an action by ordered checks: an open list comes first, then the
 * focused push button, then OK.
 */
#include "ui/panels/panel_keys.h"

PanelKeyAction panelKeyAction(PanelKey key, const PanelFocus& focus,
                              const std::function<bool(int32_t id)>& hasEnabledControl)
{
    if (key == PanelKey::Escape) {
        if (focus.droppedComboBox)
            return {PanelKeyActionKind::CloseList, 0};
        return {PanelKeyActionKind::Cancel, kPanelCancel};
    }
    if (focus.droppedComboBox)
        return {PanelKeyActionKind::PassOn, 0};
    const int32_t id = focus.pushButton ? focus.controlId : kPanelOk;
    // An empty callback counts as no enabled control, so Enter is then consumed.
    if (hasEnabledControl && hasEnabledControl(id))
        return {PanelKeyActionKind::Command, id};
    return {PanelKeyActionKind::Nothing, 0};
}
