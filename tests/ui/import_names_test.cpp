// Names the import flow asks for: the program folder suggested from a path, typed DOS
// paths made narrow (refused past ASCII), and which items get a program folder at all.
#include "ui/media/import_names.h"

#include "tests/support/temp_dir.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The last part of the path is used, with either slash as separator. ASCII letters, digits and
// underscores are kept, letters are raised to capitals, and the rest is cut at eight characters:
// "My Game (1990)" becomes MYGAME1990 and then MYGAME19. If nothing is left, the name is PROGRAM.
TEST(ImportNames, ProgramFolderSuggestions)
{
    const std::vector<std::pair<std::wstring, std::wstring>> table{
        {L"C:\\Users\\me\\My Game (1990)", L"MYGAME19"},
        {L"tetris-2.5", L"TETRIS25"},
        {L"D:/downloads/--- (+) ---", L"PROGRAM"},
        {L"", L"PROGRAM"},
        {L"D:\\", L"PROGRAM"},
        {L"C:\\a/b\\Keen_4", L"KEEN_4"},
        {L"C:\\a\\b/keen 4", L"KEEN4"},
        {L"\u00dcbung Nr. 7", L"BUNGNR7"},
        {L"under_score_9", L"UNDER_SC"},
    };
    for (const auto& [path, suggestion] : table)
        EXPECT_EQ(suggestProgramFolder(path), suggestion) << testing::PrintToString(path);
}

// The only test is for ASCII, so 0x7F still passes and 0x80 is the first value refused. Case,
// spaces and a trailing backslash stay as typed.
TEST(ImportNames, TypedDosPathsStayAsTypedUnlessTheyLeaveAscii)
{
    EXPECT_EQ(toAsciiDosPath(L"C:\\GAMES"), "C:\\GAMES");
    EXPECT_EQ(toAsciiDosPath(L"c:\\games\\Keen 4\\"), "c:\\games\\Keen 4\\") << "no case change, no check";
    EXPECT_EQ(toAsciiDosPath(L""), "");
    EXPECT_EQ(toAsciiDosPath(std::wstring(1, wchar_t(0x7F))), "\x7F");
    for (const std::wstring& typed :
         {std::wstring(L"C:\\SPIELE\\\u00dcBER"), std::wstring(1, wchar_t(0x80)), std::wstring(L"C:\\\u65e5\u672c")}) {
        try {
            toAsciiDosPath(typed);
            // Reached only if nothing was thrown. It records the failure without stopping, so the
            // other paths are still tried.
            ADD_FAILURE() << "accepted " << testing::PrintToString(typed);
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Use ASCII DOS names in the destination path.");
        }
    }
}

// For a zip the name comes from the path text alone, so these paths need not exist. Otherwise the
// disk decides: a single path must be an existing folder, and a file or a missing path gives no
// name.
TEST(ImportNames, OnlyAZipOrOneFolderGetsAProgramFolder)
{
    testsupport::TempDir temp;
    const std::filesystem::path game = temp / "My Game (1990)";
    // Real entries on disk, because the rows that are no zip depend on what is found there.
    std::filesystem::create_directory(game);
    std::filesystem::create_directory(temp / "Other");
    testsupport::writeFile(temp / "GAME.EXE", {'M', 'Z'});
    const std::wstring folder = testsupport::widePath(game);
    const std::wstring file = testsupport::widePath(temp / "GAME.EXE");
    const std::wstring other = testsupport::widePath(temp / "Other");

    struct Case {
        std::vector<std::wstring> paths;
        bool zip;
        std::optional<std::wstring> source;
    };
    // Only the ending .zip is cut, so "tetris-2.5.zip" keeps its ".5". A slash after the folder
    // must not lead to an empty name. Two paths give none, in whichever order file and folder
    // come.
    const std::vector<Case> cases{
        {{L"D:\\downloads\\tetris-2.5.zip"}, true, L"tetris-2.5"},
        {{L"D:/downloads/KEEN"}, true, L"KEEN"},
        {{folder}, false, L"My Game (1990)"},
        {{folder + L"/"}, false, L"My Game (1990)"},
        {{file}, false, std::nullopt},
        {{folder, other}, false, std::nullopt},
        {{file, folder}, false, std::nullopt},
        {{testsupport::widePath(temp / "missing")}, false, std::nullopt},
        {{}, false, std::nullopt},
    };
    for (const Case& row : cases) {
        EXPECT_EQ(programFolderSource(row.paths, row.zip), row.source)
            << testing::PrintToString(row.paths) << (row.zip ? " zip" : "");
    }
}

TEST(ImportNames, AClearedFieldIsBlank)
{
    // Empty or nothing but spaces counts as blank. One other character is enough to make it text,
    // wherever the spaces stand.
    for (const wchar_t* text : {L"", L" ", L"    "})
        EXPECT_TRUE(isBlankText(text)) << testing::PrintToString(std::wstring(text));
    for (const wchar_t* text : {L"C:\\", L"  C:\\GAMES", L"X "})
        EXPECT_FALSE(isBlankText(text)) << testing::PrintToString(std::wstring(text));
}

}  // namespace
