// Panels in an unattended run: refused with their text while a handler is set, shown
// again once it is cleared.
#include "ui/panels/unattended_panels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(UnattendedPanels, RefusedWithTheirTextOnlyWhileAHandlerIsSet)
{
    EXPECT_FALSE(refusePanel(L"before"));
    std::vector<std::wstring> refused;
    setPanelRefusal([&](const std::wstring& text) { refused.push_back(text); });
    EXPECT_TRUE(refusePanel(L"Restart the emulated PC?"));
    EXPECT_TRUE(refusePanel(L""));
    setPanelRefusal({});
    EXPECT_FALSE(refusePanel(L"after"));
    EXPECT_EQ(refused, (std::vector<std::wstring>{L"Restart the emulated PC?", L""}));
}

TEST(UnattendedPanels, AHandlerMayClearItselfWhileItRuns)
{
    int calls = 0;
    setPanelRefusal([&](const std::wstring&) {
        ++calls;
        setPanelRefusal({});
    });
    EXPECT_TRUE(refusePanel(L"first"));
    EXPECT_FALSE(refusePanel(L"second"));
    EXPECT_EQ(calls, 1);
}

}  // namespace
