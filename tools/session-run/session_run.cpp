// session-run: runs a machine session headless on an assets folder and a data folder.
//   session-run ASSETS DATA [--timeout S] [STEP...]
// Steps run in order: --run S (let the machine run S seconds), --type TEXT (typed as key
// presses: a backslash is a backslash, "{Enter}", "{Ctrl+C}"... name keys), --wait TEXT
// (until a line of the guest's screen starts with TEXT, at most --timeout seconds,
// default 120), --cpu MODEL (change the processor as the Machine menu does and wait
// until the new one runs), --list DOSPATH (list a folder of C: through the media store,
// as the Drives and Media window does), --mount-b IMAGE (mount a floppy image into B:
// through the media store, as the Mount Drive dialog does). Then the session stops and its
// status and session.log are printed.
// Exit 0; 1 when a wait failed or the session ended with a fatal error; 2 for usage.
#include "pc/drive_number.h"
#include "session/machine_session.h"
#include "tools/session-run/process_times.h"
#include "ui/typed_text.h"

#include "host/host_fs.h"
#include "host/utf8.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kUsage[] =
    "usage: session-run ASSETS DATA [--timeout SECONDS] [--run SECONDS | --type TEXT | --wait TEXT | --cpu MODEL | "
    "--list DOSPATH | --mount-b IMAGE]...\n";

struct Step {
    std::string kind;
    std::string text;
    double seconds = 0;
    ProcessorModel model = ProcessorModel::Cpu8088;  // --cpu
    std::vector<uint8_t> codes;                      // --type: the keys, typed as pcrun types them
};

bool lineStartsWith(const std::string& screen, const std::string& text)
{
    for (size_t at = 0; at < screen.size();) {
        if (screen.compare(at, text.size(), text) == 0)
            return true;
        size_t end = screen.find('\n', at);
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return false;
}

// Sends the keys as the front end's timer does: at most two scan codes per 16 ms.
void typeCodes(MachineSession& session, const std::vector<uint8_t>& codes)
{
    for (size_t i = 0; i < codes.size(); i += 2) {
        session.postKey(codes[i]);
        if (i + 1 < codes.size())
            session.postKey(codes[i + 1]);
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
}

bool waitForText(MachineSession& session, const std::string& text, double timeoutSeconds)
{
    auto deadline = Clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (Clock::now() < deadline) {
        MachineStatus status = session.status();
        if (!status.fatalError.empty())
            return false;
        if (lineStartsWith(status.guestText, text))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    return false;
}

// Changes the processor and waits until the session runs the new one (its status then
// also shows the new back end's screen) or ends with a fatal error.
bool changeProcessor(MachineSession& session, ProcessorModel model, double timeoutSeconds)
{
    auto start = Clock::now();
    session.setProcessor(model);
    auto deadline = start + std::chrono::duration<double>(timeoutSeconds);
    while (Clock::now() < deadline) {
        MachineStatus status = session.status();
        if (!status.fatalError.empty())
            return false;
        if (status.processor == model) {
            std::printf("cpu: %d after %.3f s\n", processorModelNumber(model),
                        std::chrono::duration<double>(Clock::now() - start).count());
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    return false;
}

// Lists a folder of C: through the session's media store: "list: PATH ok N entries".
bool listFolder(MachineSession& session, const std::string& dosPath, double timeoutSeconds)
{
    MediaRequest request;
    request.kind = MediaRequestKind::ListFolder;
    request.drive = kDriveC;
    request.dosPath = dosPath;
    std::future<MediaResult> future = session.submitMediaRequest(request);
    if (future.wait_for(std::chrono::duration<double>(timeoutSeconds)) != std::future_status::ready)
        return false;
    const MediaResult result = future.get();
    std::printf("list: %s %s %zu entries%s%s\n", dosPath.c_str(), result.ok ? "ok" : "failed", result.entries.size(),
                result.message.empty() ? "" : ": ", util_utf8_from_wide(result.message).c_str());
    return result.ok;
}

// Mounts a floppy image into B: through the session's media store: "mount-b: ok" or
// "mount-b: failed: MESSAGE".
bool mountIntoB(MachineSession& session, const std::string& image, double timeoutSeconds)
{
    MediaRequest request;
    request.kind = MediaRequestKind::MountFloppy;
    request.drive = kDriveB;
    request.paths = {util_wide_from_utf8(image)};
    std::future<MediaResult> future = session.submitMediaRequest(request);
    if (future.wait_for(std::chrono::duration<double>(timeoutSeconds)) != std::future_status::ready)
        return false;
    const MediaResult result = future.get();
    std::printf("mount-b: %s%s%s\n", result.ok ? "ok" : "failed", result.ok ? "" : ": ",
                result.ok ? "" : util_utf8_from_wide(result.message).c_str());
    return result.ok;
}

void printStatus(const MachineStatus& status)
{
    std::printf("running: %d\n", status.running ? 1 : 0);
    std::printf("frames: %llu\n", static_cast<unsigned long long>(status.framesRun));
    std::printf("audioOpen: %d\n", status.audioOpen ? 1 : 0);
    std::printf("audioBuffers: %llu\n", static_cast<unsigned long long>(status.audioBuffersWritten));
    std::printf("audioDrops: %llu\n", static_cast<unsigned long long>(status.audioDrops));
    std::printf("nonSilentSamples: %llu\n", static_cast<unsigned long long>(status.nonSilentSamples));
    std::printf("keys: %llu\n", static_cast<unsigned long long>(status.keysDelivered));
    std::printf("diskReads: %llu\n", static_cast<unsigned long long>(status.diskReads));
    std::printf("diskWrites: %llu\n", static_cast<unsigned long long>(status.diskWrites));
    std::printf("hardDiskOperations: %llu\n", static_cast<unsigned long long>(status.hardDiskOperations));
    std::printf("processor: %d\n", processorModelNumber(status.processor));
    std::printf("notice: %s\n", util_utf8_from_wide(status.notice).c_str());
    std::printf("fatalError: %s\n", util_utf8_from_wide(status.fatalError).c_str());
    std::printf("guestText:\n%s", status.guestText.c_str());
}

int runTool(const std::vector<std::string>& args, const std::wstring& assets, const std::wstring& data)
{
    double timeout = 120;
    std::vector<Step> steps;
    for (size_t i = 2; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) {
            std::fputs(kUsage, stderr);
            return 2;
        }
        const std::string& name = args[i];
        const std::string& value = args[i + 1];
        try {
            if (name == "--timeout")
                timeout = std::stod(value);
            else if (name == "--run")
                steps.push_back({"run", "", std::stod(value), {}, {}});
            else if (name == "--wait")
                steps.push_back({"wait", value, 0, {}, {}});
            else if (name == "--list")
                steps.push_back({"list", value, 0, {}, {}});
            else if (name == "--mount-b")
                steps.push_back({"mount-b", value, 0, {}, {}});
            else if (name == "--cpu") {
                const std::optional<ProcessorModel> model = processorModelFromNumber(std::stoi(value));
                if (!model)
                    throw std::invalid_argument(value);
                steps.push_back({"cpu", value, 0, *model, {}});
            } else if (name == "--type") {
                Step step{"type", value, 0, {}, {}};
                std::string error;
                if (!typedUtf8ToScanCodes(value, step.codes, error)) {
                    std::fprintf(stderr, "session-run: --type %s: %s\n", value.c_str(), error.c_str());
                    return 2;
                }
                steps.push_back(step);
            } else
                throw std::invalid_argument(name);
        } catch (const std::exception&) {
            std::fprintf(stderr, "session-run: bad option %s %s\n%s", name.c_str(), value.c_str(), kUsage);
            return 2;
        }
    }

    int exitCode = 0;
    double cpuStart = processCpuSeconds();
    auto wallStart = Clock::now();
    MachineSession session(assets, data, true);
    for (const Step& step : steps) {
        if (step.kind == "run") {
            uint64_t framesBefore = session.status().framesRun;
            auto start = Clock::now();
            std::this_thread::sleep_for(std::chrono::duration<double>(step.seconds));
            double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
            uint64_t frames = session.status().framesRun - framesBefore;
            std::printf("run: %llu frames in %.3f s (%.2f frames/s)\n", static_cast<unsigned long long>(frames),
                        elapsed, frames / elapsed);
        } else if (step.kind == "type") {
            typeCodes(session, step.codes);
        } else if (step.kind == "cpu") {
            if (!changeProcessor(session, step.model, timeout)) {
                std::printf("cpu change failed: %d\n", processorModelNumber(step.model));
                exitCode = 1;
                break;
            }
        } else if (step.kind == "list") {
            if (!listFolder(session, step.text, timeout)) {
                std::printf("list failed: %s\n", step.text.c_str());
                exitCode = 1;
                break;
            }
        } else if (step.kind == "mount-b") {
            if (!mountIntoB(session, step.text, timeout)) {
                std::printf("mount-b failed: %s\n", step.text.c_str());
                exitCode = 1;
                break;
            }
        } else if (!waitForText(session, step.text, timeout)) {
            std::printf("wait failed: %s\n", step.text.c_str());
            exitCode = 1;
            break;
        }
    }
    session.stop();
    double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
    double cpu = processCpuSeconds() - cpuStart;
    MachineStatus status = session.status();
    printStatus(status);
    std::printf("wallSeconds: %.3f\ncpuSeconds: %.3f\ncpuShare: %.2f%%\n", wall, cpu, 100.0 * cpu / wall);
    std::ifstream log(hostPathFromWide(data) / "session.log", std::ios::binary);
    std::printf("session.log:\n%s", std::string(std::istreambuf_iterator<char>(log), {}).c_str());
    if (!status.fatalError.empty())
        exitCode = 1;
    return exitCode;
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv)
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(util_utf8_from_wide(argv[i]));
    if (argc < 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    return runTool(args, argv[1], argv[2]);
}
#else
int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    return runTool(args, util_wide_from_utf8(args[0]), util_wide_from_utf8(args[1]));
}
#endif
