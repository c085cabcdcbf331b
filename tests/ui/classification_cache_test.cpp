// Classifications kept by path, size and last-write time: an entry serves only the same
// file unchanged, and an error is kept only when the file could be opened (so a file
// that another program held is read again on its next offer).
#include "ui/media/classification_cache.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace {

// Checks how results of classifying a file are kept and found again. fileStamp reads the size and
// write time of a path, keep stores an outcome under path and stamp, and find returns it only when
// both match. take then hands out the classification or throws the kept error. classifyCatching
// runs a classifier and turns its exceptions into such an outcome, marked as keepable or not.
MediaClassification floppy()
{
    return {MediaKind::FloppyImage, 368'640, L"Raw floppy sector image"};
}

TEST(ClassificationCache, AnEntryServesOnlyTheSameFileUnchanged)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "a.img", {1, 2, 3});
    const std::optional<FileStamp> stamp = fileStamp(dir / "a.img");
    ASSERT_TRUE(stamp.has_value());
    EXPECT_EQ(stamp->bytes, 3u);
    EXPECT_FALSE(fileStamp(dir.path()).has_value()) << "a folder";
    EXPECT_FALSE(fileStamp(dir / "missing.img").has_value());

    ClassificationCache cache;
    cache.keep(L"a.img", *stamp, ClassificationOutcome{floppy(), "", true});
    ASSERT_NE(cache.find(L"a.img", *stamp), nullptr);
    EXPECT_EQ(cache.find(L"a.img", *stamp)->take().kind, MediaKind::FloppyImage);
    EXPECT_EQ(cache.find(L"b.img", *stamp), nullptr);
    // The copies change one field each, so size and write time are shown to count separately.
    FileStamp longer = *stamp;
    longer.bytes = 4;
    EXPECT_EQ(cache.find(L"a.img", longer), nullptr);
    FileStamp rewritten = *stamp;
    rewritten.written += std::chrono::seconds(1);
    EXPECT_EQ(cache.find(L"a.img", rewritten), nullptr);

    cache.keep(L"a.img", rewritten, ClassificationOutcome{std::nullopt, "C: has an invalid FAT16 partition.", true});
    // Keeping the path with a new stamp replaced the old entry, so the old stamp finds nothing.
    EXPECT_EQ(cache.find(L"a.img", *stamp), nullptr) << "one entry per path";
    try {
        cache.find(L"a.img", rewritten)->take();
        // Reached only when take() returns normally, which would hide the kept error from the
        // caller.
        ADD_FAILURE() << "the kept error is thrown again";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "C: has an invalid FAT16 partition.");
    }
}

TEST(ClassificationCache, ErrorsAreKeptOnlyForFilesThatOpen)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "disk.hdd", {0});
    struct Case {
        const char* name;
        std::filesystem::path path;
        MediaClassifier classify;
        bool keepable;
        std::string error;
    };
    // The second and third classifiers throw the same exception type; what separates them is that
    // disk.hdd exists and gone.hdd was never written. The last one fails with a file-system error
    // although its file exists, and that is not kept either.
    const Case cases[] = {
        {"classified", dir / "disk.hdd", [](const std::filesystem::path&) { return floppy(); }, true, ""},
        {"failed its checks", dir / "disk.hdd",
         [](const std::filesystem::path&) -> MediaClassification {
             throw std::runtime_error("C: has an invalid FAT16 partition.");
         },
         true, "C: has an invalid FAT16 partition."},
        {"could not be opened", dir / "gone.hdd",
         [](const std::filesystem::path&) -> MediaClassification {
             throw std::runtime_error("The image cannot be read.");
         },
         false, "The image cannot be read."},
        {"file-system error", dir / "disk.hdd",
         [](const std::filesystem::path& path) -> MediaClassification {
             throw std::filesystem::filesystem_error("file_size", path,
                                                     std::make_error_code(std::errc::permission_denied));
         },
         false, ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const ClassificationOutcome outcome = classifyCatching(test.path, test.classify);
        EXPECT_EQ(outcome.keepable, test.keepable);
        // An empty error alone does not mean success: the file-system case has one too, and its
        // false keepable rules out a classification.
        EXPECT_EQ(outcome.classification.has_value(), test.error.empty() && test.keepable);
        // The text of a filesystem_error depends on the standard library, so that case leaves its
        // error empty and skips the comparison.
        if (!test.error.empty()) {
            EXPECT_EQ(outcome.error, test.error);
        }
    }
}

}  // namespace
