/*
 * Creates the Windows menu from the model and later changes only what differs. Building walks the
 * tree recursively and fills each popup before it is put into its parent. The bar keeps a copy of
 * the model it last applied, and an update compares the new model with that copy, position by
 * position. A failure while building ends in an exception.
 */
#include "ui/menu_bar_win32.h"

#include <stdexcept>

namespace {

UINT stateOf(const MenuItem& item)
{
    return (item.checked ? MFS_CHECKED : MFS_UNCHECKED) | (item.enabled ? MFS_ENABLED : MFS_DISABLED);
}

void appendItems(HMENU menu, const std::vector<MenuItem>& items)
{
    for (const MenuItem& item : items) {
        MENUITEMINFOW info{};
        info.cbSize = sizeof(info);
        if (item.kind == MenuItemKind::Separator) {
            info.fMask = MIIM_FTYPE;
            info.fType = MFT_SEPARATOR;
        } else {
            info.fMask = MIIM_STRING | MIIM_FTYPE | MIIM_STATE | MIIM_ID;
            // Radio entries are marked with a bullet instead of a tick.
            info.fType = item.kind == MenuItemKind::Radio ? MFT_RADIOCHECK : MFT_STRING;
            info.fState = stateOf(item);
            info.wID = static_cast<UINT>(item.id);
            // The structure wants a non-const pointer, but Windows only reads the text and copies
            // it into the menu.
            info.dwTypeData = const_cast<wchar_t*>(item.text.c_str());
        }
        if (item.kind == MenuItemKind::Popup) {
            HMENU sub = CreatePopupMenu();
            if (sub == nullptr)
                throw std::runtime_error("Cannot create the menu bar.");
            appendItems(sub, item.children);
            info.fMask |= MIIM_SUBMENU;
            info.hSubMenu = sub;
        }
        // Inserting at the current item count, by position, appends the entry, so menu positions
        // equal model indices.
        if (!InsertMenuItemW(menu, GetMenuItemCount(menu), TRUE, &info)) {
            // A submenu belongs to its parent only once inserted; until then it must be destroyed
            // here.
            if (info.hSubMenu != nullptr)
                DestroyMenu(info.hSubMenu);
            throw std::runtime_error("Cannot create the menu bar.");
        }
    }
}

void updateItems(HMENU menu, const std::vector<MenuItem>& applied, const std::vector<MenuItem>& wanted)
{
    // Entries are paired by index, and the loop stops at the end of the shorter list.
    for (size_t i = 0; i < wanted.size() && i < applied.size(); ++i) {
        const MenuItem& want = wanted[i];
        const MenuItem& have = applied[i];
        if (want.kind == MenuItemKind::Separator)
            continue;
        MENUITEMINFOW info{};
        info.cbSize = sizeof(info);
        if (want.text != have.text) {
            info.fMask |= MIIM_STRING;
            info.dwTypeData = const_cast<wchar_t*>(want.text.c_str());
        }
        if (want.checked != have.checked || want.enabled != have.enabled) {
            info.fMask |= MIIM_STATE;
            info.fState = stateOf(want);
        }
        if (info.fMask != 0)
            SetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
        // Goes down even if the popup's own text is unchanged, since its entries may differ.
        if (want.kind == MenuItemKind::Popup)
            updateItems(GetSubMenu(menu, static_cast<int>(i)), have.children, want.children);
    }
}

}  // namespace

MenuBar::MenuBar(const MenuBarModel& model) : menu_(CreateMenu()), applied_(model)
{
    if (menu_ == nullptr)
        throw std::runtime_error("Cannot create the menu bar.");
    try {
        appendItems(menu_, model);
    } catch (...) {
        // The destructor does not run when the constructor throws. Destroying the bar also
        // destroys the popups already inserted.
        DestroyMenu(menu_);
        throw;
    }
}

MenuBar::~MenuBar()
{
    if (menu_ != nullptr)
        DestroyMenu(menu_);
}

void MenuBar::update(const MenuBarModel& model)
{
    updateItems(menu_, applied_, model);
    // Must follow updateItems, which needs the previous model to find the changes.
    applied_ = model;
}
