// The main window's menu bar built from its model, and kept up to date with it.
#pragma once

#include "ui/menu_bar_model.h"

#include <windows.h>

class MenuBar {
public:
    // Builds the bar and every popup from the model.
    explicit MenuBar(const MenuBarModel& model);
    // Destroys the bar unless a window still has it (SetMenu(window, NULL) first).
    ~MenuBar();
    MenuBar(const MenuBar&) = delete;
    MenuBar& operator=(const MenuBar&) = delete;

    HMENU handle() const { return menu_; }
    // Brings texts, marks and enable states to the model; only entries that changed are
    // touched. The model has the same popups and entries as the one the bar was built from.
    void update(const MenuBarModel& model);

private:
    HMENU menu_ = nullptr;
    MenuBarModel applied_;
};
