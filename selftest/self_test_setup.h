// The isolated machine of a self-test run, made before the main window exists: a fresh
// run folder inside the folder given on the command line, a data folder inside it, and
// the C: disk "HardDisk.img" in that data folder: the C: template with the two guest
// probes in its root. The machine thread then mounts that disk instead of copying the
// template, and everything the run writes stays in the run folder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

inline constexpr char kSmokeDiskNotWritten[] = "Cannot prepare mouse smoke-test disk";
inline constexpr char kMouseProbeFile[] = "MPROBE.COM";
inline constexpr char kCtrlProbeFile[] = "CPROBE.COM";

// What makes a run folder's name unique: the process and the moment it started.
struct RunStamp {
    uint32_t processId = 0;
    uint64_t tickMs = 0;
};

struct SelfTestFolders {
    std::filesystem::path dataFolder;
    std::filesystem::path runFolder;
};

// "run-" process id "-" tick count, both in decimal.
std::string runFolderName(const RunStamp& stamp);
// The data folder's name inside the run folder: "Machine café", a name with a letter
// beyond ASCII, so that Unicode paths are exercised on every run.
std::filesystem::path selfTestDataFolderName();

// Makes the folders and the disk. appFolder holds the program, its assets folder and the
// probes. Throws file-system errors naming "absolute" or "create_directories", the
// loading and import errors of the disk, or kSmokeDiskNotWritten.
SelfTestFolders prepareSelfTestRun(const std::filesystem::path& appFolder, const std::filesystem::path& givenFolder,
                                   const RunStamp& stamp);

// prepareSelfTestRun; a failure is reported as a set-up failure (setup_failure.h) and
// gives nothing.
std::optional<SelfTestFolders> setUpSelfTestRun(const std::filesystem::path& appFolder,
                                                const std::filesystem::path& givenFolder, const RunStamp& stamp,
                                                std::FILE* errors = stderr);
