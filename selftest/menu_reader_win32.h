// A Windows menu read back as data, item by item by position: each label (at most 128
// characters), the command id, the enabled and checked states and the submenu.
#pragma once

#include "ui/menu_bar_model.h"

#include <windows.h>

#include <vector>

std::vector<MenuItem> readMenu(HMENU menu);
