// Where an export of C: goes: the DOS path and Windows base name for the whole disk, a
// selection and no selection, and the first free folder name (errors named "exists").
#include "ui/media/media_export_target.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

TEST(ExportTarget, DosPathAndBaseNameForEachExport)
{
    struct Case {
        bool wholeDisk;
        std::string folder;
        std::optional<std::string> selected;
        std::string dosPath;
        std::wstring baseName;
    };
    const std::vector<Case> cases{
        {true, "C:\\GAMES", std::string("DOOM"), "C:\\", L"Oxbrin-C-export"},
        {false, "C:\\", std::string("GAMES"), "C:\\GAMES", L"GAMES"},
        {false, "C:\\GAMES", std::string("GAME.EXE"), "C:\\GAMES\\GAME.EXE", L"GAME.EXE"},
        {false, "C:\\GAMES\\DOOM", std::nullopt, "C:\\GAMES\\DOOM", L"DOOM"},
        // The root has no name of its own: it is exported under the whole disk's name.
        {false, "C:\\", std::nullopt, "C:\\", L"Oxbrin-C-export"},
    };
    for (const Case& each : cases) {
        const std::string dosPath = exportDosPath(each.wholeDisk, each.folder, each.selected);
        EXPECT_EQ(dosPath, each.dosPath) << each.folder;
        EXPECT_EQ(exportBaseName(each.wholeDisk, dosPath), each.baseName) << each.folder;
    }
}

TEST(ExportTarget, TakesTheFirstFreeNameInTheChosenFolder)
{
    testsupport::TempDir chosen;
    EXPECT_EQ(freeExportFolder(chosen.path(), L"GAMES"), chosen / "GAMES");
    std::filesystem::create_directory(chosen / "GAMES");
    EXPECT_EQ(freeExportFolder(chosen.path(), L"GAMES"), chosen / "GAMES-1");

    std::filesystem::create_directory(chosen / "Oxbrin-C-export");
    std::ofstream(chosen / "Oxbrin-C-export-1") << "a file takes the name too";
    EXPECT_EQ(freeExportFolder(chosen.path(), L"Oxbrin-C-export"), chosen / "Oxbrin-C-export-2");
}

TEST(ExportTarget, AnErrorOtherThanMissingNamesTheExistsTest)
{
#ifdef _WIN32
    GTEST_SKIP() << "Wine takes an over-long name for a missing one";
#endif
    testsupport::TempDir chosen;
    try {
        freeExportFolder(chosen.path(), std::wstring(400, L'N'));
        ADD_FAILURE() << "a name the file system refuses was taken as free";
    } catch (const std::filesystem::filesystem_error& error) {
        EXPECT_NE(std::string(error.what()).find("exists"), std::string::npos) << error.what();
    }
}

}  // namespace
