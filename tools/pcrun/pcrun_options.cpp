#include "tools/pcrun/pcrun_options.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace pcrun {

const char* const kUsage =
    "usage: pcrun [--rom-dir DIR] [--a IMG] [--b IMG] [--c IMG] [--readonly a|b|c]... [--boot a|c]\n"
    "             ACTION...\n"
    "actions, run in order:\n"
    "  --run SECONDS        run for SECONDS of emulated time\n"
    "  --type TEXT          type TEXT at the keyboard's pace (\\r Enter, \\e Esc, \\t Tab, \\b Backspace, \\\\)\n"
    "  --wait-text STRING   run until the text screen contains STRING\n"
    "  --timeout SECONDS    emulated-time bound of every later wait (default 60)\n"
    "  --mouse DX,DY,BUTTONS  queue mouse motion and buttons (bit 0 left, bit 1 right)\n"
    "  --screen             print the text screen\n"
    "  --png FILE           write the current frame\n"
    "  --wav FILE           write all audio so far (48 kHz mono 16-bit)\n"
    "  --stats              print emulated and host seconds, their ratio, frames and counters\n"
    "exit status: 0 every wait succeeded, 1 a wait timed out, 2 bad usage or set-up failure\n";

static bool parseSeconds(const std::string& text, double& seconds)
{
    char* end = nullptr;
    seconds = std::strtod(text.c_str(), &end);
    return !text.empty() && end && *end == '\0' && std::isfinite(seconds) && seconds >= 0 && seconds <= 1e6;
}

static bool parseMouse(const std::string& text, Action& action)
{
    int dx = 0, dy = 0;
    unsigned buttons = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%d,%d,%u%c", &dx, &dy, &buttons, &tail) != 3 || buttons > 3)
        return false;
    action.dx = dx;
    action.dy = dy;
    action.buttons = buttons;
    return true;
}

static int driveIndex(const std::string& letter)
{
    if (letter == "a")
        return 0;
    if (letter == "b")
        return 1;
    if (letter == "c")
        return 2;
    return -1;
}

std::filesystem::path pathFromUtf8(const std::string& utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string resolveEscapes(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        switch (text[++i]) {
        case 'r': out += '\r'; break;
        case 'n': out += '\r'; break;
        case 'e': out += '\x1B'; break;
        case 't': out += '\t'; break;
        case 'b': out += '\b'; break;
        case '\\': out += '\\'; break;
        default:
            out += '\\';
            out += text[i];
            break;
        }
    }
    return out;
}

bool parseOptions(const std::vector<std::string>& args, Options& options, std::string& error)
{
    options.romDir = pathFromUtf8(OXB_DEFAULT_ROM_DIR);
    bool sawAction = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = name + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        static const char* const kKnown[] = {"--rom-dir", "--a", "--b", "--c", "--readonly", "--boot", "--run",
                                             "--type", "--wait-text", "--timeout", "--mouse", "--screen", "--png",
                                             "--wav", "--stats"};
        if (std::find(std::begin(kKnown), std::end(kKnown), name) == std::end(kKnown)) {
            error = "unknown option " + name;
            return false;
        }
        std::string arg;
        Action action;
        bool isSetup = name == "--rom-dir" || name == "--a" || name == "--b" || name == "--c" ||
                       name == "--readonly" || name == "--boot";
        if (isSetup && sawAction) {
            error = name + " must come before the actions";
            return false;
        }
        if (name == "--screen" || name == "--stats") {
            action.kind = name == "--screen" ? ActionKind::Screen : ActionKind::Stats;
        } else if (!value(arg)) {
            return false;
        } else if (name == "--rom-dir") {
            options.romDir = pathFromUtf8(arg);
            continue;
        } else if (name == "--a" || name == "--b" || name == "--c") {
            options.drives[driveIndex(name.substr(2))] = arg;
            continue;
        } else if (name == "--readonly") {
            int d = driveIndex(arg);
            if (d < 0) {
                error = "--readonly takes a, b or c";
                return false;
            }
            options.readOnly[d] = true;
            continue;
        } else if (name == "--boot") {
            if (arg != "a" && arg != "c") {
                error = "--boot takes a or c";
                return false;
            }
            options.bootFromC = arg == "c";
            continue;
        } else if (name == "--run" || name == "--timeout") {
            action.kind = name == "--run" ? ActionKind::Run : ActionKind::Timeout;
            if (!parseSeconds(arg, action.seconds)) {
                error = name + " takes a number of seconds";
                return false;
            }
        } else if (name == "--type") {
            action.kind = ActionKind::Type;
            action.text = resolveEscapes(arg);
        } else if (name == "--wait-text") {
            action.kind = ActionKind::WaitText;
            action.text = arg;
            if (arg.empty()) {
                error = "--wait-text needs a non-empty string";
                return false;
            }
        } else if (name == "--mouse") {
            action.kind = ActionKind::Mouse;
            if (!parseMouse(arg, action)) {
                error = "--mouse takes DX,DY,BUTTONS with BUTTONS 0 to 3";
                return false;
            }
        } else if (name == "--png" || name == "--wav") {
            action.kind = name == "--png" ? ActionKind::Png : ActionKind::Wav;
            action.file = pathFromUtf8(arg);
        }
        sawAction = true;
        options.actions.push_back(action);
    }
    if (options.actions.empty()) {
        error = "no action given";
        return false;
    }
    return true;
}

}  // namespace pcrun
