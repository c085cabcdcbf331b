/*
 * Copies a live Windows menu into plain items, depth first, so the checks can work without menu
 * handles.
 */
#include "selftest/menu_reader_win32.h"

namespace {

constexpr int kMaxLabel = 128;

}  // namespace

std::vector<MenuItem> readMenu(HMENU menu)
{
    std::vector<MenuItem> items;
    // GetMenuItemCount gives -1 on failure, so the loop is skipped and the list is empty.
    const int count = GetMenuItemCount(menu);
    for (int position = 0; position < count; ++position) {
        MenuItem item;
        wchar_t label[kMaxLabel + 1] = {};
        GetMenuStringW(menu, static_cast<UINT>(position), label, kMaxLabel + 1, MF_BYPOSITION);
        item.text = label;

        MENUITEMINFOW info{};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_ID | MIIM_STATE | MIIM_SUBMENU | MIIM_FTYPE;
        // If this query fails, the item is still added with its label and default states, which
        // keeps positions aligned.
        if (GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &info)) {
            item.enabled = (info.fState & MFS_DISABLED) == 0;
            item.checked = (info.fState & MFS_CHECKED) != 0;
            if (info.hSubMenu != nullptr) {
                item.kind = MenuItemKind::Popup;
                item.children = readMenu(info.hSubMenu);
            } else if ((info.fType & MFT_SEPARATOR) != 0) {
                item.kind = MenuItemKind::Separator;
            } else {
                // Only plain commands take an id; popups and separators keep the default.
                item.id = static_cast<int32_t>(info.wID);
            }
        }
        items.push_back(std::move(item));
    }
    return items;
}
