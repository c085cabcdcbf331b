/*
 * Applies a fixed series of rules to the guest's start-up files, each one reading a file, deciding
 * on its text and writing it back only if it has to change. Reads and writes both pass through the
 * staging folder, and the rules share nothing but that folder and the disk. Since each rule reads
 * the disk afresh, a later rule sees what an earlier one wrote. When no rule writes, the disk
 * stays as it was.
 */
#include "media/startup/guest_startup_settings.h"

#include "host/host_fs.h"
#include "media/startup/autoexec_path.h"
#include "media/startup/guest_staging.h"
#include "media/startup/guest_text.h"
#include "media/startup/ini_text.h"
#include "media/startup/startup_banner.h"

#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Lives only for one run and keeps a reference to the caller's disk, which must outlive it.
class GuestStartupSettings {
public:
    GuestStartupSettings(StartupDisk& disk, fs::path stagingFolder) : disk_(disk), staging_(std::move(stagingFolder)) {}

    void run()
    {
        // Comes first because each rule below reads through this folder.
        createStagingFolder(staging_);
        applyBannerRule();
        applyReadmeRule();
        applyPathRule();
        // Windows may be installed under any name, so each folder directly below the root is
        // tried; deeper ones are not.
        for (const DosDirEntry& entry : disk_.view().listFolder("C:\\")) {
            if (entry.isFolder)
                applyMouseTypeRule("C:\\" + entry.name);
        }
    }

private:
    // The file's content, or nothing when the folder has no entry of that name.
    std::optional<std::string> readGuestFileViaStaging(const std::string& folder, const std::string& name)
    {
        bool present = false;
        for (const DosDirEntry& entry : disk_.view().listFolder(folder))
            present = present || entry.name == name;
        if (!present)
            return std::nullopt;
        const fs::path copy = staging_ / "read.tmp";
        std::error_code error;
        // One copy name serves all reads, and the export needs a target that does not exist yet,
        // so the previous copy goes first. Removing a file that is not there sets no error.
        fs::remove(copy, error);
        if (error)
            throw fs::filesystem_error("remove", copy, error);
        return bytesToText(readGuestFileThroughStaging(disk_.view(), folder + "\\" + name, copy));
    }

    void writeGuestFileViaStaging(const std::string& folder, const std::string& name, std::string_view text)
    {
        // The staging file bears the guest file's name, since the import takes only host files and
        // a destination folder.
        const fs::path file = staging_ / hostPathFromUtf8(name);
        if (!writeStagingFile(file, textToBytes(text)))
            throw std::runtime_error("Could not prepare guest startup settings.");
        disk_.importItems({file}, folder, ConflictPolicy::Replace);
    }

    void applyBannerRule()
    {
        std::optional<std::string> text = readGuestFileViaStaging("C:", "AUTOEXEC.BAT");
        if (!text)
            return;
        // No value means that the banner needs no change, and then nothing is written.
        if (std::optional<std::string> updated = updateStartupBanner(*text))
            writeGuestFileViaStaging("C:", "AUTOEXEC.BAT", *updated);
    }

    void applyReadmeRule()
    {
        std::optional<std::string> text = readGuestFileViaStaging("C:", "README.TXT");
        // Only a text recognised as replaceable is overwritten; a missing README.TXT is not
        // created.
        if (text && isReplaceableReadme(*text))
            writeGuestFileViaStaging("C:", "README.TXT", kCurrentReadme);
    }

    void applyPathRule()
    {
        // Read again and not taken over from the banner rule, which may just have replaced the
        // file.
        std::optional<std::string> text = readGuestFileViaStaging("C:", "AUTOEXEC.BAT");
        if (!text) {
            // Unlike the banner rule, this one creates a missing AUTOEXEC.BAT, with the PATH line
            // as its whole content.
            writeGuestFileViaStaging("C:", "AUTOEXEC.BAT", kAddedPathLine);
            return;
        }
        std::string updated = ensureAutoexecPath(*text);
        // Writing an unchanged text would count as work done, so equal texts are left alone.
        if (updated != *text)
            writeGuestFileViaStaging("C:", "AUTOEXEC.BAT", updated);
    }

    // A Windows 3.x set up for a PS/2 mouse gets the serial mouse on COM1.
    void applyMouseTypeRule(const std::string& folder)
    {
        std::optional<std::string> system = readGuestFileViaStaging(folder, "SYSTEM.INI");
        // Both files must agree before anything is written: SYSTEM.INI has to name mouse.drv as
        // the driver, and MOUSE.INI has to give ps2 as the type. A folder without either file is
        // passed over.
        if (!system || iniLookupValue(*system, "boot", "mouse.drv") != "mouse.drv")
            return;
        std::optional<std::string> mouse = readGuestFileViaStaging(folder, "MOUSE.INI");
        if (!mouse || iniLookupValue(*mouse, "mouse", "mousetype") != "ps2")
            return;
        writeGuestFileViaStaging(folder, "MOUSE.INI", setSerialMouseType(*mouse));
    }

    StartupDisk& disk_;
    fs::path staging_;
};

}  // namespace

void applyGuestStartupSettings(StartupDisk& disk, const fs::path& stagingFolder)
{
    GuestStartupSettings(disk, stagingFolder).run();
}

std::optional<DiskImage> applyGuestStartupSettings(DiskImageView image, const fs::path& stagingFolder)
{
    return runOnStartupDisk(image, [&](StartupDisk& disk) { applyGuestStartupSettings(disk, stagingFolder); });
}
