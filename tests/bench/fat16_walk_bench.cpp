// Validating a large C: image and listing every folder, side by side with Debian's
// fsck.fat -n and mdir -/ on the same image. Run by hand from a release tree:
//   build/release/tests/bench/fat16_walk_bench [FOLDER]
// It builds a 500 MB partitioned FAT16 image holding 10,000 files in nested folders
// (sfdisk, mkfs.fat, mcopy) in a temporary folder (or FOLDER), then times each side
// several times and prints the medians and their ratio.
#include "diskfs/dos_items.h"
#include "diskfs/fat16_volume.h"
#include "diskfs/mapped_image_file.h"
#include "diskfs/media_classification.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The partition takes what is left after its start: 500 MB less 1 MB, or 499 MB.
constexpr uint64_t kImageBytes = 500ull * 1024 * 1024;
// 2048 sectors of 512 bytes are 1,048,576 bytes, exactly 1 MB, so dd can skip the gap in whole 1
// MB blocks. The sfdisk and mkfs.fat commands spell out 2048 themselves and must change together
// with this value.
constexpr uint64_t kPartitionStart = 2048;  // sectors
constexpr int kRounds = 7;

// Any nonzero result from the shell ends the whole program with code 1, so each later step can
// rely on the earlier ones having succeeded.
void mustRun(const std::string& command)
{
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "fat16_walk_bench: failed: %s\n", command.c_str());
        std::exit(1);
    }
}

// Pads to two digits, so 7 with prefix F gives F07. With the prefixes used here the names fit the
// 8.3 form.
std::string name(const char* prefix, int number)
{
    char text[16];
    std::snprintf(text, sizeof text, "%s%02d", prefix, number);
    return text;
}

// 10 x 10 folders of 100 files each (10,000 files, about 210 MB), sizes from 0 to 40 KB.
void makeHostTree(const fs::path& root)
{
    std::vector<char> data(41 * 1024);
    // i * 131 alone would repeat every 256 bytes; adding i >> 8 shifts the pattern by one in each
    // following block.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 131 + (i >> 8));
    int file = 0;
    for (int a = 0; a < 10; ++a) {
        for (int b = 0; b < 10; ++b) {
            fs::path folder = root / name("DIR", a) / name("SUB", b);
            fs::create_directories(folder);
            for (int c = 0; c < 100; ++c, ++file) {
                std::ofstream out(folder / (name("F", c) + ".DAT"), std::ios::binary);
                // The running file number sets the size: file 0 is empty, file 1 has 4,099 bytes,
                // file 10 has 40,990, and file 11 wraps at 41,984 to 3,105. The remainder stays
                // below the buffer size, so the write never reads past the data.
                out.write(data.data(), (file * 4099) % static_cast<int>(data.size()));
            }
        }
    }
}

// The steps build on each other: host files, empty image, partition table, file system, copied
// files, then the separate partition. partition.img comes last because main takes its presence as
// the sign that nothing needs building.
void buildImage(const fs::path& dir)
{
    fs::path image = dir / "disk.img";
    fs::path host = dir / "host";
    std::printf("building %s (500 MB, 10,000 files)...\n", image.c_str());
    makeHostTree(host);
    {
        // Creates the file, or empties an old one, and closes it at once; resize_file needs an
        // existing file.
        std::ofstream(image, std::ios::binary);
    }
    fs::resize_file(image, kImageBytes);
    mustRun("printf 'label: dos\\nstart=2048, type=6\\n' | sfdisk -q '" + image.string() + "'");
    // mkfs.fat takes the offset in sectors but the size in 1 KB blocks: (524,288,000 - 1,048,576)
    // / 1024 = 510,976.
    mustRun("mkfs.fat -F 16 --offset=2048 -n BENCH '" + image.string() + "' " +
            std::to_string((kImageBytes - kPartitionStart * 512) / 1024) + " >/dev/null");
    // mtools takes the partition's offset in bytes after @@. The star stays outside the quotes so
    // that the shell expands it to the folders in host.
    mustRun("cd '" + host.string() + "' && MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=1 mcopy -s -i '" + image.string() + "@@" +
            std::to_string(kPartitionStart * 512) + "' * ::/");
    // fsck.fat reads a partition on its own: give it the partition's bytes.
    mustRun("dd if='" + image.string() + "' of='" + (dir / "partition.img").string() +
            "' bs=1M skip=" + std::to_string(kPartitionStart * 512 / (1024 * 1024)) + " status=none");
    fs::remove_all(host);
}

double seconds(const std::function<void()>& work)
{
    auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Takes a copy, so the caller's samples keep their order. Needs at least one value; for an even
// count it picks the upper of the two middle ones.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Lists a folder and every folder below it on one validated volume.
size_t listTree(const Fat16Volume& volume, const std::string& folder)
{
    size_t entries = 0;
    for (const DosDirEntry& entry : volume.listFolder(folder)) {
        ++entries;
        // The walk starts at "C:" without a backslash, so the joined paths come out as C:\DIR00
        // and then C:\DIR00\SUB00.
        if (entry.isFolder)
            entries += listTree(volume, folder + "\\" + entry.name);
    }
    return entries;
}

// The same through the public call, which validates the whole image for every folder.
size_t listTreeByCalls(const DiskImage& image, const std::string& folder)
{
    size_t entries = 0;
    for (const DosDirEntry& entry : listDosFolder(image, folder)) {
        ++entries;
        if (entry.isFolder)
            entries += listTreeByCalls(image, folder + "\\" + entry.name);
    }
    return entries;
}

}  // namespace

int main(int argc, char** argv)
{
    fs::path dir =
        argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / ("oxb-fat16-bench-" + std::to_string(getpid()));
    // A folder named on the command line stays after the run, and a later run with the same folder
    // reuses its images.
    bool keep = argc > 1;
    fs::create_directories(dir);
    if (!fs::exists(dir / "partition.img"))
        buildImage(dir);
    const std::string image = (dir / "disk.img").string();
    const std::string partition = (dir / "partition.img").string();

    std::vector<double> fsck, mdir, mapped, load, walk, calls;
    size_t listed = 0;
    for (int round = 0; round < kRounds; ++round) {
        // The times of both Debian tools include starting a shell and the process.
        fsck.push_back(seconds([&] { mustRun("fsck.fat -n '" + partition + "' >/dev/null"); }));
        mdir.push_back(seconds([&] {
            mustRun("MTOOLS_SKIP_CHECK=1 mdir -/ -i '" + image + "@@" + std::to_string(kPartitionStart * 512) +
                    "' ::/ >/dev/null");
        }));
        // File and volume live inside the timed work, so destroying them counts too. The volume
        // goes first, before the file whose view it was built on.
        mapped.push_back(seconds([&] {
            MappedImageFile file(image);
            Fat16Volume volume(file.view());
            listed = listTree(volume, "C:");
        }));
        // Declared outside the timed work so that loading is measured alone and the next two
        // measurements share the loaded bytes.
        DiskImage bytes;
        load.push_back(seconds([&] { bytes = readImageFile(image); }));
        walk.push_back(seconds([&] {
            // The braces matter: with parentheses this line would declare a function with a
            // parameter named bytes.
            Fat16Volume volume{DiskImageView(bytes)};
            listed = listTree(volume, "C:");
        }));
        // One pass makes 111 calls (1 root, 10 and 100 folders), each validating the whole image,
        // so two rounds must do. The median of two samples is the slower one.
        if (round < 2)
            calls.push_back(seconds([&] { listTreeByCalls(bytes, "C:"); }));
    }

    double debian = median(fsck) + median(mdir);
    std::printf("entries listed: %zu, medians of %d rounds\n", listed, kRounds);
    std::printf("fsck.fat -n                                   %8.1f ms\n", median(fsck) * 1e3);
    std::printf("mdir -/                                       %8.1f ms\n", median(mdir) * 1e3);
    std::printf("fsck.fat -n + mdir -/                         %8.1f ms\n", debian * 1e3);
    std::printf("ours, file mapped: map + validate + list      %8.1f ms   ratio %.3f\n", median(mapped) * 1e3,
                median(mapped) / debian);
    std::printf("ours, image in memory: validate + list        %8.1f ms   ratio %.3f\n", median(walk) * 1e3,
                median(walk) / debian);
    std::printf("ours, loading the whole image (readImageFile) %8.1f ms\n", median(load) * 1e3);
    std::printf("ours, one listDosFolder call per folder       %8.1f ms   (each validates the whole image)\n",
                median(calls) * 1e3);
    if (!keep)
        fs::remove_all(dir);
    return 0;
}
