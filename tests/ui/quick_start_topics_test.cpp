// The help's topic table: titles as the menu of topics shows them, bodies ready for an edit.
#include "ui/panels/quick_start_topics.h"

#include <gtest/gtest.h>

TEST(QuickStartTopics, ThirteenTitlesInOrderAndBodiesWithCarriageReturnLineFeeds)
{
    const std::vector<std::wstring> titles{L"Getting started",       L"Stackfall game",     L"GW-BASIC programming",
                                           L"Editor and calculator", L"Roamer browser",     L"DOS commands",
                                           L"Importing programs",    L"Floppy drives",      L"Keyboard and mouse",
                                           L"Processor and display", L"Saving and backups", L"Troubleshooting",
                                           L"About Oxbrin 5150"};
    const std::vector<QuickStartTopic>& topics = quickStartTopics();
    // Fatal on a mismatch, because the loop below indexes titles with the topics' positions.
    ASSERT_EQ(topics.size(), titles.size());
    for (size_t i = 0; i < topics.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(topics[i].title, titles[i]);
        const std::wstring& body = topics[i].body;
        // A blank line in CR LF form separates paragraphs.
        EXPECT_NE(body.find(L"\r\n\r\n"), std::wstring::npos) << "paragraphs";
        // Visits each LF and requires a CR just before it, as a multi-line edit control needs the
        // pair to break a line. Testing at > 0 first keeps at - 1 from wrapping when a body starts
        // with LF.
        for (size_t at = body.find(L'\n'); at != std::wstring::npos; at = body.find(L'\n', at + 1))
            ASSERT_TRUE(at > 0 && body[at - 1] == L'\r') << "a lone LF at " << at;
    }
    // Two spot checks tie bodies to titles: the DOS prompt under "Getting started" and a setting
    // line under "Troubleshooting", index 11.
    EXPECT_NE(topics[0].body.find(L"C:\\>"), std::wstring::npos);
    EXPECT_NE(topics[11].body.find(L"MouseType=Serial1"), std::wstring::npos);
}
