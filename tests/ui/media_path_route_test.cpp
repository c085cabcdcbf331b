// The decision table for offered paths: every classification on each target, several
// paths on a bay and elsewhere, and nothing for no paths.
#include "ui/media/media_path_route.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The routes of a row are matched to kinds by index, so a kind added to one list needs an entry at
// the same position in every row. Both bay rows accept a FloppyImage and answer NotAFloppy to the
// other six kinds.
TEST(MediaPathRoute, OnePathByTargetAndClassification)
{
    using K = MediaKind;
    using R = PathRoute;
    const std::vector<K> kinds{K::WindowsFolder, K::FloppyImage, K::HardDiskImage, K::ZipArchive,
                               K::OpticalImage,  K::Unsupported, K::DosFile};
    struct Row {
        int32_t target;
        std::vector<R> routes;  // in the order of kinds
    };
    // The hard disk row and the no-target row differ in one cell: a FloppyImage is imported when
    // offered to the hard disk, but leads to AskFloppy when no target is given.
    const std::vector<Row> table{
        {kTargetDriveA,
         {R::NotAFloppy, R::MountFloppyOnBay, R::NotAFloppy, R::NotAFloppy, R::NotAFloppy, R::NotAFloppy,
          R::NotAFloppy}},
        {kTargetDriveB,
         {R::NotAFloppy, R::MountFloppyOnBay, R::NotAFloppy, R::NotAFloppy, R::NotAFloppy, R::NotAFloppy,
          R::NotAFloppy}},
        {kTargetHardDisk, {R::Import, R::Import, R::AskHardDisk, R::PreviewZip, R::Describe, R::Describe, R::Import}},
        {kTargetNone, {R::Import, R::AskFloppy, R::AskHardDisk, R::PreviewZip, R::Describe, R::Describe, R::Import}},
    };
    for (const Row& row : table) {
        for (size_t i = 0; i < kinds.size(); ++i)
            EXPECT_EQ(routeMediaPaths(1, row.target, kinds[i]), row.routes[i]) << row.target << " kind " << i;
    }
}

TEST(MediaPathRoute, SeveralPathsGoOneAtATimeToABayAndIntoCElsewhere)
{
    // One FloppyImage would be mounted on these bays, so it is the count of 2 that changes the
    // answer.
    for (int32_t target : {kTargetDriveA, kTargetDriveB})
        EXPECT_EQ(routeMediaPaths(2, target, MediaKind::FloppyImage), PathRoute::OneFloppyAtATime);
    // One ZipArchive gives PreviewZip on both targets; three paths skip the preview and go to
    // Import.
    for (int32_t target : {kTargetHardDisk, kTargetNone})
        EXPECT_EQ(routeMediaPaths(3, target, MediaKind::ZipArchive), PathRoute::Import);
    // With one FloppyImage these targets give MountFloppyOnBay, Import and AskFloppy, so Nothing
    // on all three shows that a count of 0 outweighs the target.
    for (int32_t target : {kTargetDriveA, kTargetHardDisk, kTargetNone})
        EXPECT_EQ(routeMediaPaths(0, target, MediaKind::FloppyImage), PathRoute::Nothing);
}

}  // namespace
