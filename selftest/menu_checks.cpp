/*
 * Checks a menu already read into a tree of items, so nothing here calls Windows.
 * findProcessorMenu locates the submenu, and checkProcessorItems compares it with a fixed table
 * and with the running processor. Each check throws at the first broken rule, so later rules may
 * rely on earlier ones.
 */
#include "selftest/menu_checks.h"

#include "selftest/self_test_failure.h"

#include <array>
#include <string>

namespace {

struct ProcessorChoice {
    int32_t id;
    const wchar_t* labelStart;
};

// Table order is the order the menu must have.
constexpr std::array<ProcessorChoice, 4> kProcessorChoices = {{
    {menu_id::Cpu8088, L"&8088"},
    {menu_id::Cpu286, L"&286"},
    {menu_id::Cpu386, L"&386"},
    {menu_id::Cpu486, L"&486"},
}};

bool contains(const std::wstring& text, const wchar_t* part)
{
    return text.find(part) != std::wstring::npos;
}

}  // namespace

const MenuItem* findProcessorMenu(const std::vector<MenuItem>& menu)
{
    for (const MenuItem& item : menu) {
        // An exact match ends the search even when it is no popup; later items are not tried. The
        // result points into the given menu and is valid only while that is unchanged.
        if (item.text == L"&Processor")
            return item.kind == MenuItemKind::Popup ? &item : nullptr;
        if (item.kind == MenuItemKind::Popup) {
            if (const MenuItem* found = findProcessorMenu(item.children))
                return found;
        }
    }
    return nullptr;
}

int32_t processorMenuCommand(ProcessorModel processor)
{
    switch (processor) {
    case ProcessorModel::Cpu80486:
        return menu_id::Cpu486;
    case ProcessorModel::Cpu80386:
        return menu_id::Cpu386;
    case ProcessorModel::Cpu80286:
        return menu_id::Cpu286;
    default:
        return menu_id::Cpu8088;
    }
}

void checkProcessorItems(const MenuItem* processorMenu, ProcessorModel runningProcessor)
{
    // The size check also keeps the table indexing below in range.
    if (processorMenu == nullptr || processorMenu->children.size() != kProcessorChoices.size())
        throw SelfTestFailure(kProcessorMenuIncomplete);
    const std::vector<MenuItem>& items = processorMenu->children;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].id != kProcessorChoices[i].id || !items[i].text.starts_with(kProcessorChoices[i].labelStart) ||
            !items[i].enabled)
            throw SelfTestFailure(kProcessorChoiceWrong);
    }
    for (size_t i = 0; i < items.size(); ++i) {
        // Index 0 is known to be the 8088 from the loop above; its label must contain the word and
        // the others must not.
        if (contains(items[i].text, L"default") != (i == 0))
            throw SelfTestFailure(kDefaultLabelWrong);
    }
    const int32_t running = processorMenuCommand(runningProcessor);
    for (const MenuItem& item : items) {
        if (item.checked != (item.id == running))
            throw SelfTestFailure(kCheckmarkWrong);
    }
}

void checkNoFullscreenItem(const std::vector<MenuItem>& menu)
{
    for (const MenuItem& item : menu) {
        if (item.id == kRetiredFullscreenCommand || contains(item.text, L"Full screen") ||
            contains(item.text, L"Alt+Enter"))
            throw SelfTestFailure(kFullscreenItemRemains);
        // Popups are tested by their own label first, then their children; an empty list ends the
        // recursion.
        checkNoFullscreenItem(item.children);
    }
}
