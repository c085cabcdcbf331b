// engine-bench ASSETS HARD_DISK [SLICES] [LARGE_HARD_DISK]: for the 80286, 80386 and 80486
// profiles, starts the engine beside ASSETS through the engine client, boots a copy of the
// FAT16 hard disk to its prompt and times SLICES (default 600) slices of 800 samples:
// median and 99th percentile in host milliseconds, and the peak committed memory and peak
// working set of the engine's job (the 80486 launcher and its engine together). With
// LARGE_HARD_DISK, the 80386 and 80486 rows again on that disk, booted in place (not copied).
#include "session/backend/at_engine_client.h"
#include "session/backend/engine_starter_win32.h"

#include <windows.h>
// After windows.h:
#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The platform's starter, keeping a handle on the engine's job for its memory figures:
// the 80486 launcher runs its engine as a child in the same job.
class WatchingStarter final : public EngineStarter {
public:
    std::unique_ptr<EngineConnection> start(const EngineLaunchCommand& command, std::string& error) override
    {
        std::unique_ptr<EngineConnection> connection = platformEngineStarter().start(command, error);
        if (auto* win32 = dynamic_cast<Win32EngineConnection*>(connection.get()))
            DuplicateHandle(GetCurrentProcess(), win32->process().job, GetCurrentProcess(), &job, JOB_OBJECT_QUERY,
                            FALSE, 0);
        return connection;
    }
    struct Peaks {
        double commitMiB = 0;
        double workingSetMiB = 0;
    };
    // Committed memory: the job's own peak where the system keeps one, else the sum of the
    // peaks of the processes in it now (the launcher and its engine); the working set: the
    // sum of those processes' peaks.
    Peaks peaks() const
    {
        if (job == nullptr)
            return {};
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        size_t jobCommit = 0;
        if (QueryInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits, nullptr))
            jobCommit = limits.PeakJobMemoryUsed;
        size_t commit = 0;
        size_t workingSet = 0;
        HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        if (snapshot != INVALID_HANDLE_VALUE) {
            PROCESSENTRY32W entry{};
            entry.dwSize = sizeof entry;
            for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
                HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, entry.th32ProcessID);
                if (process == nullptr)
                    continue;
                BOOL inJob = FALSE;
                PROCESS_MEMORY_COUNTERS counters{};
                if (IsProcessInJob(process, job, &inJob) && inJob &&
                    GetProcessMemoryInfo(process, &counters, sizeof counters)) {
                    commit += counters.PeakPagefileUsage;
                    workingSet += counters.PeakWorkingSetSize;
                }
                CloseHandle(process);
            }
            CloseHandle(snapshot);
        }
        return {static_cast<double>(std::max(jobCommit, commit)) / 1048576.0,
                static_cast<double>(workingSet) / 1048576.0};
    }
    HANDLE job = nullptr;
};

bool runSlice(AtEngineClient& client, std::string& error)
{
    const std::vector<uint8_t> samples = encodeU32Payload(800);
    return client.request(AtEngineOp::RunSlice, samples.data(), 4, error);
}

bool promptShown(const std::string& text)
{
    return text.find("C:\\>") != std::string::npos;
}

double fileMiB(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    return static_cast<double>(uint64_t{data.nFileSizeHigh} << 32 | data.nFileSizeLow) / 1048576.0;
}

// Boots `disk` (a copy of it unless `inPlace`) on `model` and prints one row.
int benchProfile(ProcessorModel model, const std::wstring& assets, const std::wstring& disk, int slices, bool inPlace)
{
    const int32_t number = processorModelNumber(model);
    const std::wstring copy = inPlace ? disk : disk + L"." + std::to_wstring(number) + L".bench";
    if (!inPlace && !CopyFileW(disk.c_str(), copy.c_str(), FALSE)) {
        std::printf("%d: cannot copy the hard disk\n", number);
        return 1;
    }
    SetFileAttributesW(copy.c_str(), FILE_ATTRIBUTE_NORMAL);
    WatchingStarter starter;
    PipedAtEngineClient client(starter);
    std::string error;
    if (!client.start(model, assets, error) || !client.mountDisk(copy.c_str(), kDriveC, true, error)) {
        std::printf("%d: %s\n", number, error.c_str());
        return 1;
    }
    int boot = 0;
    while (boot < 3600 && runSlice(client, error) && !promptShown(client.textScreen()))
        ++boot;
    if (!promptShown(client.textScreen())) {
        std::printf("%d: no prompt after %d slices: %s\n", number, boot, error.c_str());
        return 1;
    }
    for (int i = 0; i < 60; ++i)
        runSlice(client, error);
    std::vector<double> ms;
    for (int i = 0; i < slices; ++i) {
        auto start = std::chrono::steady_clock::now();
        if (!runSlice(client, error)) {
            std::printf("%d: %s\n", number, error.c_str());
            return 1;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    const WatchingStarter::Peaks peaks = starter.peaks();
    std::printf(
        "%d, %.0f MiB C:, at the prompt: median %.2f ms, p99 %.2f ms per 1/60 s slice (boot %d slices), "
        "peak commit %.0f MiB, peak working set %.0f MiB\n",
        number, fileMiB(copy), ms[ms.size() / 2], ms[ms.size() * 99 / 100], boot, peaks.commitMiB, peaks.workingSetMiB);
    std::fflush(stdout);
    client.stop(error);
    if (starter.job != nullptr)
        CloseHandle(starter.job);
    if (!inPlace)
        DeleteFileW(copy.c_str());
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3) {
        std::fputs("usage: engine-bench ASSETS HARD_DISK [SLICES] [LARGE_HARD_DISK]\n", stderr);
        return 2;
    }
    const int slices = argc > 3 ? std::max(10, _wtoi(argv[3])) : 600;
    int failures = 0;
    for (ProcessorModel model : {ProcessorModel::Cpu80286, ProcessorModel::Cpu80386, ProcessorModel::Cpu80486})
        failures += benchProfile(model, argv[1], argv[2], slices, false);
    if (argc > 4) {
        for (ProcessorModel model : {ProcessorModel::Cpu80386, ProcessorModel::Cpu80486})
            failures += benchProfile(model, argv[1], argv[4], slices, true);
    }
    return failures == 0 ? 0 : 1;
}
