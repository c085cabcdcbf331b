// What Esc and Enter do in a panel's own message loop, decided from what has the focus.
#pragma once

#include <cstdint>
#include <functional>

enum class PanelKey { Escape, Enter };

struct PanelFocus {
    bool droppedComboBox = false;  // a combo box whose list is open
    bool pushButton = false;       // a button with the push or default-push style
    int32_t controlId = 0;
};

enum class PanelKeyActionKind {
    CloseList,  // close the dropped list only
    Cancel,     // result 2, the loop ends
    Command,    // send the panel WM_COMMAND with `id`
    Nothing,    // consumed
    PassOn,     // the dropped list takes it (Enter chooses the item)
};

struct PanelKeyAction {
    PanelKeyActionKind kind = PanelKeyActionKind::Nothing;
    int32_t id = 0;
    bool operator==(const PanelKeyAction&) const = default;
};

inline constexpr int32_t kPanelOk = 1;
inline constexpr int32_t kPanelCancel = 2;

// hasEnabledControl(id): the panel has an enabled control with that id.
PanelKeyAction panelKeyAction(PanelKey key, const PanelFocus& focus,
                              const std::function<bool(int32_t id)>& hasEnabledControl);
