// media-run DATA ASSETS SCRIPT: builds a media store on the data folder as a session
// does (the folder's lock taken, else the session's lock message; the private copies
// of the assets' DOS disks made first), runs the script's requests in order, prints
// each result, the drive states and "media.ini", and exits 0 when every request
// answered as the script expects, 1 otherwise, 2 on bad usage.
#include "host/host_fs.h"
#include "host/settings_text.h"
#include "host/utf8.h"
#include "media/asset_files.h"
#include "media/media_store.h"
#include "session/session_files.h"
#include "tools/media-run/file_backend.h"
#include "tools/media-run/media_script.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

constexpr char kUsage[] = "usage: media-run DATA-FOLDER ASSETS-FOLDER SCRIPT\n";

std::string utf8(const std::wstring& text)
{
    return util_utf8_from_wide(text);
}

void printDrives(const MachineStatus& status)
{
    std::printf("drives:\n");
    for (const DriveState& drive : status.drives) {
        std::printf("%c: mounted=%d readOnly=%d size=%llu label=\"%s\" path=%s\n", static_cast<char>(drive.letter),
                    drive.mounted ? 1 : 0, drive.readOnly ? 1 : 0, static_cast<unsigned long long>(drive.imageSize),
                    utf8(drive.label).c_str(), utf8(drive.imagePath).c_str());
    }
    if (!status.notice.empty())
        std::printf("notice: %s\n", utf8(status.notice).c_str());
}

void printSettings(const fs::path& dataDir)
{
    std::printf("media.ini:\n");
    std::optional<std::vector<uint8_t>> bytes = platformMediaHost().readFile(dataDir / "media.ini");
    if (!bytes) {
        std::printf("(none)\n");
        return;
    }
    // The file's lines as UTF-8 text.
    std::vector<uint8_t> utf16 = SettingsText::fromBytes(*bytes).toBytes();
    std::wstring text;
    // Starts at 2 to step over the byte-order mark, then joins each low and high byte into one
    // character: 41 00 gives "A". Carriage returns are dropped so that the printed lines end in a
    // plain newline.
    for (size_t i = 2; i + 1 < utf16.size(); i += 2) {
        wchar_t ch = static_cast<wchar_t>(utf16[i] | (utf16[i + 1] << 8));
        if (ch != L'\r')
            text += ch;
    }
    std::printf("%s", utf8(text).c_str());
}

int runTool(const std::wstring& dataText, const std::wstring& assetsText, const fs::path& scriptPath)
{
    std::ifstream scriptFile(scriptPath, std::ios::binary);
    if (!scriptFile) {
        std::fprintf(stderr, "media-run: cannot read %s\n", scriptPath.string().c_str());
        return 2;
    }
    std::vector<ScriptStep> steps;
    try {
        // The whole script is parsed before the data folder is touched, so a script error ends
        // with code 2 and leaves the folder unchanged.
        steps = parseMediaScript(std::string(std::istreambuf_iterator<char>(scriptFile), {}));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "media-run: %s\n", error.what());
        return 2;
    }

    fs::path data = hostPathFromWide(dataText);
    fs::path assets = hostPathFromWide(assetsText);
    // The store receives pointers to status and backend, so both are declared before it. Locals
    // are destroyed in reverse order: the store goes first, then the lock, and the backend and
    // status after them.
    MachineStatus status;
    FileBackend backend;
    MediaStoreServices services;
    services.backend = &backend;
    // Held while the store lives, as a session holds it: a running machine keeps the folder.
    ExclusiveFile lock;
    std::unique_ptr<MediaStore> store;
    try {
        // The folder must exist before it can be locked, and the private copies are made only
        // under the lock, so that two runs do not prepare the same folder at once.
        createMachineFolders(data);
        lock = lockMachineFolder(data);
        ensurePrivateCopy(floppyTemplatePath(assets), data / kPrivateFloppyName);
        ensurePrivateHardDisk(hardDiskTemplatePath(assets), data / kPrivateHardDiskName);
        store = std::make_unique<MediaStore>(assetsText, dataText, &status, services);
    } catch (const std::exception& error) {
        std::printf("fatal: %s\n", error.what());
        return 1;
    }
    printDrives(status);

    int exitCode = 0;
    for (const ScriptStep& step : steps) {
        MediaResult result;
        try {
            // A drive number the script gave but that names no drive never reaches the store; the
            // step gets a fixed message, which the script can check like any other.
            if (step.invalidDrive)
                result.message = L"Invalid drive.";
            else
                result = store->handleRequest(step.request);
        } catch (const std::exception& error) {
            // An exception ends the run at once, without the closing drive list and settings. A
            // request that merely fails is an ordinary result and the run goes on.
            std::printf("line %d %s: fatal: %s\n", step.line, mediaRequestKindName(step.request.kind), error.what());
            return 1;
        }
        std::string message = utf8(result.message);
        // Success or failure must always match. The message is tested as a substring, and only if
        // the script gave one; the restart value likewise counts only when given. A step "fail
        // EjectFloppy message=drive" passes if the request fails with "drive" somewhere in its
        // text.
        bool expected = result.ok == step.expectOk &&
                        (!step.message || message.find(*step.message) != std::string::npos) &&
                        (!step.restarted || result.restarted == *step.restarted);
        std::printf("line %d %s: ok=%d restarted=%d%s\n", step.line, mediaRequestKindName(step.request.kind),
                    result.ok ? 1 : 0, result.restarted, expected ? "" : "  <-- not as expected");
        if (!message.empty())
            std::printf("  message: %s\n", message.c_str());
        if (!result.dosFolder.empty())
            std::printf("  folder: %s\n", result.dosFolder.c_str());
        for (const DosDirEntry& entry : result.entries)
            std::printf("  %-12s %s %u\n", entry.name.c_str(), entry.isFolder ? "<DIR>" : "     ", entry.size);
        // Later steps still run after a mismatch, so one run shows every deviation; the code stays
        // 1 from then on.
        if (!expected)
            exitCode = 1;
    }
    // The same status object as before the script, printed again to show what the requests left in
    // it.
    printDrives(status);
    printSettings(data);
    return exitCode;
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv)
{
    // The program name plus three arguments.
    if (argc != 4) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    return runTool(argv[1], argv[2], fs::path(argv[3]));
}
#else
int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // The store takes wide strings, so the two folder arguments are converted from UTF-8 here; the
    // script path is used as it came.
    return runTool(util_wide_from_utf8(argv[1]), util_wide_from_utf8(argv[2]), fs::path(argv[3]));
}
#endif
