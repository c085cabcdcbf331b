/*
 * Checks that a store killed in the middle of its work leaves files the next start can use. Each
 * run forks a child that makes three changes through a host wrapper, which kills the process at
 * one numbered call. The parent waits for it, then reads the settings and the hard disk image
 * straight from the data folder and compares the root listing with those allowed. After the fork
 * the parent learns of the child's work only through the files on disk and the exit status.
 */
#ifndef _WIN32
#include "tests/media/media_store_fixture.h"

#include "diskfs/dos_items.h"
#include "diskfs/fat16_volume.h"
#include "host/host_fs.h"
#include "host/settings_text.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <random>
#include <type_traits>

namespace fs = std::filesystem;
using namespace mediatest;

namespace {

// Kills its own process at one seam call: before it, after it, or half-way through a write.
class KillingHost final : public MediaHost {
public:
    // killAt counts from 1. With how 0 the process dies before the chosen call, with 1 after it; 2
    // dies half-way through a write, and after the call if the chosen one is not a write.
    KillingHost(MediaHost& inner, int killAt, int how) : inner_(inner), killAt_(killAt), how_(how) {}

    bool replaceFile(const fs::path& t, const fs::path& r, const fs::path& b) override
    {
        return around([&] { return inner_.replaceFile(t, r, b); });
    }
    bool moveFileReplacing(const fs::path& f, const fs::path& t) override
    {
        return around([&] { return inner_.moveFileReplacing(f, t); });
    }
    bool copyFileNew(const fs::path& f, const fs::path& t) override
    {
        return around([&] { return inner_.copyFileNew(f, t); });
    }
    bool flushFileAt(const fs::path& p) override
    {
        return around([&] { return inner_.flushFileAt(p); });
    }
    Handle createNewFile(const fs::path& p) override
    {
        return around([&] { return inner_.createNewFile(p); });
    }
    bool writeFile(Handle file, const uint8_t* data, size_t length, size_t& written) override
    {
        // The count goes up here only to see whether this write is the chosen one. It is taken
        // back below because around counts the call again; otherwise a write would use up two
        // numbers.
        if (++calls_ == killAt_ && how_ == 2) {
            inner_.writeFile(file, data, length / 2, written);
            raise(SIGKILL);
        }
        --calls_;
        return around([&] { return inner_.writeFile(file, data, length, written); });
    }
    bool flushFile(Handle f) override
    {
        return around([&] { return inner_.flushFile(f); });
    }
    bool closeFile(Handle f) override
    {
        return around([&] { return inner_.closeFile(f); });
    }
    bool deleteFile(const fs::path& p) override
    {
        return around([&] { return inner_.deleteFile(p); });
    }
    // From here on the calls forward directly: they take no number and are never a kill point.
    bool setNormalAttributes(const fs::path& p) override { return inner_.setNormalAttributes(p); }
    std::optional<std::vector<uint8_t>> readFile(const fs::path& p) override { return inner_.readFile(p); }
    std::wstring readProfileString(const fs::path& i, const std::wstring& s, const std::wstring& k,
                                   const std::wstring& f) override
    {
        return inner_.readProfileString(i, s, k, f);
    }
    uint64_t tickCount() override { return inner_.tickCount(); }
    uint32_t processId() override { return inner_.processId(); }

private:
    template <typename Call>
    std::invoke_result_t<Call> around(Call call)
    {
        bool here = ++calls_ == killAt_;
        if (here && how_ == 0)
            raise(SIGKILL);
        auto result = call();
        // The call has taken effect but its caller never learns the result. SIGKILL cannot be
        // caught, so no destructor or cleanup code runs.
        if (here)
            raise(SIGKILL);
        return result;
    }
    MediaHost& inner_;
    int calls_ = 0;
    int killAt_;
    int how_;
};

std::vector<std::string> rootNames(const fs::path& image)
{
    std::vector<std::string> names;
    for (const DosDirEntry& entry : listDosFolder(testsupport::readFile(image), "C:\\"))
        names.push_back(entry.name);
    return names;
}

MediaRequest newFolder(const char* name)
{
    MediaRequest request;
    request.kind = MediaRequestKind::ModifyEntry;
    request.dosName = name;
    return request;
}

// The changes each child makes, in order, and the root listings they lead to.
void runChanges(MediaStore& store, const fs::path& importFolder)
{
    store.handleRequest(newFolder("ONE"));
    MediaRequest rename;
    rename.kind = MediaRequestKind::ModifyEntry;
    rename.dosOperation = DosItemOperation::Rename;
    rename.dosPath = "C:\\README.TXT";
    rename.dosName = "READ.ME";
    store.handleRequest(rename);
    MediaRequest import;
    import.kind = MediaRequestKind::ImportFiles;
    import.import.destination = "C:\\";
    import.paths = {hostWideText(importFolder)};
    store.handleRequest(import);
}

TEST(MediaCrashConsistency, KilledChildLeavesOldOrNewContent)
{
    // Entry n, counted from 0, is the listing after n finished changes. Order counts in the
    // comparison, and IN stands first although it is imported last.
    const std::vector<std::vector<std::string>> states = {
        {"README.TXT"}, {"ONE", "README.TXT"}, {"ONE", "READ.ME"}, {"IN", "ONE", "READ.ME"}};
    // The fixed seed gives the same kill points in every execution, so a failing run can be
    // repeated.
    std::mt19937 random(12345);
    constexpr int kRuns = 24;
    int killed = 0;
    for (int run = 0; run < kRuns; ++run) {
        StoreRig rig;
        fs::create_directories(rig.temp / "in");
        testsupport::writeFile(rig.temp / "in" / "DATA.BIN", std::vector<uint8_t>(40'000, 7));
        // Gives 1 to 28. A number beyond the child's last counted call kills nothing, and the
        // child then ends normally.
        int killAt = 1 + static_cast<int>(random() % 28);
        int how = static_cast<int>(random() % 3);
        SCOPED_TRACE("kill at call " + std::to_string(killAt) + " way " + std::to_string(how));
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            KillingHost host(platformMediaHost(), killAt, how);
            MediaStoreServices services;
            services.host = &host;
            services.backend = &rig.backend;
            services.startupPasses = rig.passes;
            try {
                MediaStore store(hostWideText(rig.assets), hostWideText(rig.data), &rig.status, services);
                runChanges(store, rig.temp / "in");
            } catch (...) {
                _exit(3);
            }
            // _exit keeps the child from returning into the test runner and from destroying its
            // copy of rig, whose files the parent is about to check.
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        killed += WIFSIGNALED(status) ? 1 : 0;

        // What the next start would find: media.ini whole, C: whole and one of the states.
        fs::path hardDisk = rig.data / "HardDisk.img";
        // A kill can come before the file or the key is written, so their absence is accepted; a
        // saved value must be exact.
        if (fs::exists(rig.data / "media.ini")) {
            SettingsText settings = SettingsText::fromBytes(testsupport::readFile(rig.data / "media.ini"));
            std::optional<std::wstring> saved = settings.value(L"Drives", L"C");
            if (saved) {
                EXPECT_EQ(*saved, L"HardDisk.img");
            }
        }
        ASSERT_TRUE(fs::exists(hardDisk));
        EXPECT_NO_THROW(validateHardDiskImage(testsupport::readFile(hardDisk)));
        std::vector<std::string> names = rootNames(hardDisk);
        EXPECT_NE(std::find(states.begin(), states.end(), names), states.end());
    }
    // More than 12 of the 24 children must die by a signal, or too few runs would have tested an
    // interruption.
    EXPECT_GT(killed, kRuns / 2);
}

}  // namespace
#endif
