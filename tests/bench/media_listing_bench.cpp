// Media store figures on a real C: image (plain timing, no pass/fail), with a back end
// that holds the image files open as the emulated PC does:
//   media_listing_bench list WORK IMAGE ROUNDS
//     copies IMAGE to WORK/data/HardDisk.img and times ListFolder requests (request to
//     result) over the root, every folder of the root and every folder one level below:
//     the first listing, then the median, p90 and maximum of ROUNDS passes over them.
//   media_listing_bench import WORK IMAGE SOURCE
//     copies IMAGE likewise and times one ImportFiles request of the folder SOURCE into
//     C:\GAMES (backup, flushed update file and replacement included).
#include "host/host_fs.h"
#include "media/media_store.h"
#include "tools/media-run/file_backend.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Bench {
    fs::path data;
    MachineStatus status;
    FileBackend backend;
    std::unique_ptr<MediaStore> store;

    Bench(const fs::path& work, const fs::path& image)
    {
        data = work / "data";
        fs::remove_all(data);
        fs::create_directories(data);
        fs::copy_file(image, data / "HardDisk.img");
        MediaStoreServices services;
        services.backend = &backend;
        services.startupPasses = [](DiskImageView, const fs::path&, const fs::path&) {
            return std::optional<DiskImage>();
        };
        store = std::make_unique<MediaStore>(L"", hostWideText(data), &status, services);
    }

    MediaResult list(const std::string& folder, double& ms)
    {
        MediaRequest request;
        request.kind = MediaRequestKind::ListFolder;
        request.dosPath = folder;
        Clock::time_point start = Clock::now();
        MediaResult result = store->handleRequest(request);
        ms = msSince(start);
        if (!result.ok) {
            std::fprintf(stderr, "listing %s failed\n", folder.c_str());
            std::exit(1);
        }
        return result;
    }
};

std::string joined(const std::string& folder, const std::string& name)
{
    return folder.back() == '\\' ? folder + name : folder + "\\" + name;
}

double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    size_t index = static_cast<size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[index];
}

int runListing(const fs::path& work, const fs::path& image, int rounds)
{
    Bench bench(work, image);
    double first = 0;
    MediaResult root = bench.list("C:\\", first);
    std::vector<std::string> folders = {"C:\\"};
    for (const DosDirEntry& entry : root.entries) {
        if (!entry.isFolder)
            continue;
        std::string folder = joined("C:\\", entry.name);
        folders.push_back(folder);
        double ms = 0;
        for (const DosDirEntry& inner : bench.list(folder, ms).entries) {
            if (inner.isFolder && inner.name != "." && inner.name != "..")
                folders.push_back(joined(folder, inner.name));
        }
    }
    std::vector<double> times;
    size_t largest = 0;
    for (int round = 0; round < rounds; ++round) {
        for (const std::string& folder : folders) {
            double ms = 0;
            largest = std::max(largest, bench.list(folder, ms).entries.size());
            times.push_back(ms);
        }
    }
    std::printf("ListFolder, %zu folders (largest %zu entries), %d rounds\n", folders.size(), largest, rounds);
    std::printf("  first listing %.2f ms\n", first);
    std::printf("  later listings: median %.3f ms, p90 %.3f ms, max %.3f ms over %zu\n", percentile(times, 0.5),
                percentile(times, 0.9), percentile(times, 1.0), times.size());
    return 0;
}

int runImport(const fs::path& work, const fs::path& image, const fs::path& source)
{
    Bench bench(work, image);
    MediaRequest request;
    request.kind = MediaRequestKind::ImportFiles;
    request.paths = {hostWideText(source)};
    Clock::time_point start = Clock::now();
    MediaResult result = bench.store->handleRequest(request);
    double ms = msSince(start);
    if (!result.ok) {
        std::fprintf(stderr, "import failed\n");
        return 1;
    }
    std::printf("ImportFiles %s: %.1f ms\n", result.dosFolder.c_str(), ms);
    return 0;
}

int run(const std::vector<std::string>& args)
{
    if (args.size() == 4 && args[0] == "list")
        return runListing(fs::path(args[1]), fs::path(args[2]), std::atoi(args[3].c_str()));
    if (args.size() == 4 && args[0] == "import")
        return runImport(fs::path(args[1]), fs::path(args[2]), fs::path(args[3]));
    std::fputs("usage: media_listing_bench list WORK IMAGE ROUNDS | import WORK IMAGE SOURCE\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    return run(std::vector<std::string>(argv + 1, argv + argc));
}
