// The start-up banner of AUTOEXEC.BAT and the README that earlier set-ups wrote.
#include "media/startup/startup_banner.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kBannerA = "echo Oxbrin DOS environment\nver\necho.\ndir\n";
const std::string kBannerB = "echo Oxbrin Personal Computer 5150\necho Oxbrin DOS\necho.\n";
// Counts as the closing block only at the very end of the file, final line end included; the new
// banner is then appended rather than swapped in.
const std::string kClosing =
    "@echo off\nprompt $p$g\npath C:\\;C:\\DEV\\GWBASIC;C:\\UTILS\\EDITOR;C:\\UTILS\\CALC;C:\\NET\\ROAMER\nC:\ncd "
    "\\\ncls\n";

std::string withCrLf(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

std::string current()
{
    return std::string(kCurrentBanner);
}

TEST(StartupBanner, ReplacesOldBannersOrFollowsClosingBlock)
{
    struct Case {
        std::string before;
        std::string after;  // LF form; the result has CR LF
    };
    // "@echo off" in any case is kept if it is the exact first line. With a trailing blank, or
    // further down as after "rem mine", it does not count and a new one goes on top.
    const Case cases[] = {
        {withCrLf(kBannerA), "@echo off\n" + current()},
        {withCrLf("@ECHO OFF\n" + kBannerA + "mouse\n"), "@ECHO OFF\n" + current() + "mouse\n"},
        {"@Echo Off\n" + kBannerB, "@Echo Off\n" + current()},
        {withCrLf(kClosing), kClosing + current()},
        {"rem mine\n" + kClosing, "@echo off\nrem mine\n" + kClosing + current()},
        {"@echo off \n" + kBannerB, "@echo off\n@echo off \n" + current()},
    };
    for (const Case& c : cases) {
        std::optional<std::string> updated = updateStartupBanner(c.before);
        ASSERT_TRUE(updated) << c.before;
        EXPECT_EQ(*updated, withCrLf(c.after)) << c.before;
        EXPECT_FALSE(updateStartupBanner(*updated)) << "a second start changes nothing: " << c.before;
    }
}

TEST(StartupBanner, OneOccurrencePerStartBannerAFirst)
{
    // Banner B stands first in the text, yet the first A is the one replaced, so the search order
    // is by banner and not by position. B and the second A remain for later starts.
    std::optional<std::string> first = updateStartupBanner("rem\n" + kBannerB + kBannerA + kBannerA);
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, withCrLf("@echo off\nrem\n" + kBannerB + current() + kBannerA));
}

TEST(StartupBanner, LeavesUnknownFilesAlone)
{
    EXPECT_FALSE(updateStartupBanner(""));
    EXPECT_FALSE(updateStartupBanner("@ECHO OFF\nPATH C:\\DOS\n"));
    EXPECT_FALSE(updateStartupBanner("echo Oxbrin Personal Computer 5150\necho My DOS\necho.\n"));  // B edited
    EXPECT_FALSE(updateStartupBanner(kClosing + "rem after\n"));
    // Cutting one character drops the LF after "cls", which is enough for the closing block not to
    // match.
    EXPECT_FALSE(updateStartupBanner(kClosing.substr(0, kClosing.size() - 1)));  // no final line end
}

TEST(StartupBanner, CurrentReadmeReplacesOnlyTheMarkedOldOne)
{
    EXPECT_EQ(kCurrentReadme.size(), 343u);
    const std::string old =
        "Oxbrin Personal Computer 5150\r\nMS-DOS 4.00 is built from MIT-licensed source; see LICENSE.TXT.\r\n";
    EXPECT_TRUE(isReplaceableReadme(old));
    // If the current text counted as replaceable, each start would rewrite the README and never
    // report an unchanged disk.
    EXPECT_FALSE(isReplaceableReadme(kCurrentReadme));
    // The first line alone is not enough: the MS-DOS line must follow it, and the cases below show
    // that the CR LF between them and the capital O matter as well.
    EXPECT_FALSE(isReplaceableReadme("Oxbrin Personal Computer 5150\r\nmy notes\r\n"));
    EXPECT_FALSE(isReplaceableReadme("Oxbrin Personal Computer 5150\nMS-DOS 4.00 is built from MIT-licensed source;"));
    EXPECT_FALSE(
        isReplaceableReadme("oxbrin Personal Computer 5150\r\nMS-DOS 4.00 is built from MIT-licensed source;"));
}

}  // namespace
