/*
 * Checks the command line, reads the disk image, runs the start-up passes over it and writes the
 * result to a separate output path. The passes answer with a new image or with nothing; nothing
 * means no output file is written, yet the run still counts as done. Exceptions from reading or
 * from the passes end up as a message on stderr and exit code 1.
 */
#include "tools/guest-setup/guest_setup_tool.h"

#include "diskfs/media_classification.h"
#include "media/startup/startup_passes.h"

#include <cstdio>
#include <exception>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage =
    "usage: guest-setup IMAGE ASSETS [OUTPUT]\n"
    "  Runs the start-up passes (DOS mouse driver, start-up settings, supplied software)\n"
    "  over the FAT16 hard-disk IMAGE with the assets folder ASSETS (mouse/, bundled/).\n"
    "  The changed image goes to OUTPUT (default: IMAGE's name with \"-setup\" before its\n"
    "  extension, beside it); IMAGE itself is never written. Temporary files go into a\n"
    "  new folder beside the output. Prints \"no change\" when every pass found its work done.\n";

// Puts the suffix between stem and extension: "disks/c.img" with "-setup" becomes
// "disks/c-setup.img".
fs::path besideWithSuffix(const fs::path& image, const std::string& suffix)
{
    return image.parent_path() / (image.stem().string() + suffix + image.extension().string());
}

// A folder name beside the output that is not taken yet.
fs::path freshStagingFolder(const fs::path& output)
{
    // Only picks a name and creates nothing; for "c-setup.img" the first try is
    // "c-setup-staging-1".
    for (int n = 1;; ++n) {
        fs::path candidate = output.parent_path() / (output.stem().string() + "-staging-" + std::to_string(n));
        if (!fs::exists(candidate))
            return candidate;
    }
}

bool writeWhole(const fs::path& file, const DiskImage& image)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    // Closing flushes the stream's buffer, so a write error may show only now; the state is
    // therefore tested after it.
    out.close();
    return !out.fail();
}

}  // namespace

int runGuestSetupTool(const std::vector<fs::path>& arguments)
{
    if (arguments.size() < 2 || arguments.size() > 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const fs::path& imagePath = arguments[0];
    const fs::path& assets = arguments[1];
    const fs::path output = arguments.size() == 3 ? arguments[2] : besideWithSuffix(imagePath, "-setup");
    try {
        const fs::path staging = freshStagingFolder(output);
        std::optional<DiskImage> result = runStartupPasses(readImageFile(imagePath), assets, staging);
        // An empty result means no pass changed the image, so an existing output file stays
        // untouched.
        if (!result) {
            std::puts("no change");
            return 0;
        }
        if (!writeWhole(output, *result)) {
            std::fprintf(stderr, "guest-setup: could not write %s\n", output.string().c_str());
            return 1;
        }
        std::printf("changed: %s\n", output.string().c_str());
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "guest-setup: %s\n", error.what());
        return 1;
    }
}
