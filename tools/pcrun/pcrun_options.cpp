/*
 * Turns pcrun's arguments into an Options record in one pass. Set-up options are stored straight
 * into its fields, while every other option builds an Action that is appended in the order given;
 * after the first action, set-up options are refused. Number and mouse texts must match in full,
 * and typed text is turned into scan codes here, so such mistakes show before a machine exists.
 * The first mistake ends the pass with a message, leaving the record partly filled.
 */
#include "tools/pcrun/pcrun_options.h"

#include "host/utf8.h"
#include "ui/typed_text.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace pcrun {

// This text is separate from the parser: a new option also needs an entry in kKnown and a branch
// in parseOptions.
const char* const kUsage =
    "usage: pcrun [--rom-dir DIR] [--a IMG] [--b IMG] [--c IMG] [--readonly a|b|c]... [--boot a|c]\n"
    "             [--wav FILE] ACTION...\n"
    "  --wav FILE           record the run's audio into FILE as it plays (48 kHz mono 16-bit;\n"
    "                       the run stops at the format's 4 GiB limit)\n"
    "actions, run in order:\n"
    "  --run SECONDS        run for SECONDS of emulated time\n"
    "  --type TEXT          type TEXT at the keyboard's pace; a backslash is a backslash, and\n"
    "                       {KEY} presses a key: {Enter} {Esc} {Tab} {Backspace} {Space}\n"
    "                       {F1}..{F10} {Up} {Down} {Left} {Right} {Home} {End} {PgUp} {PgDn}\n"
    "                       {Ins} {Del}, or a chord with Ctrl+, Alt+, Shift+ in front:\n"
    "                       {Ctrl+C} {Alt+F} {Shift+Tab} {Ctrl+Alt+Del}; {{ types {\n"
    "  --wait-text STRING   run until the text screen contains STRING\n"
    "  --timeout SECONDS    emulated-time bound of every later wait (default 60)\n"
    "  --mouse DX,DY,BUTTONS  queue mouse motion (-32768 to 32767) and buttons (bit 0 left,\n"
    "                       bit 1 right)\n"
    "  --screen             print the text screen\n"
    "  --png FILE           write the current frame\n"
    "  --stats              print emulated and host seconds, their ratio, frames and counters\n"
    "exit status: 0 every wait succeeded, 1 a wait timed out, 2 bad usage, set-up failure or\n"
    "an output file (--png, --wav) that could not be written in full\n";

// A whole decimal number within [low, high]: no sign-only text, no trailing text.
static bool parseInteger(const std::string& text, long long low, long long high, long long& value)
{
    // strtoll would skip leading white space, so a text such as " 5" is refused here.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
        return false;
    // strtoll sets errno on overflow but does not clear it on success, so an old error must be
    // wiped first.
    errno = 0;
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 10);
    // All of the text must be used: "12x" stops at the x and fails. The value may have been
    // written even when the result is false.
    return errno == 0 && end && *end == '\0' && end != text.c_str() && value >= low && value <= high;
}

static bool parseSeconds(const std::string& text, double& seconds)
{
    char* end = nullptr;
    seconds = std::strtod(text.c_str(), &end);
    // strtod also takes "1e3" (1000) as well as "inf" and "nan"; the finite check refuses the last
    // two. The range is 0 to 1,000,000 seconds, both ends included.
    return !text.empty() && end && *end == '\0' && std::isfinite(seconds) && seconds >= 0 && seconds <= 1e6;
}

// Splits DX,DY,BUTTONS at the first two commas. The action is changed only once all three numbers
// have passed.
static bool parseMouse(const std::string& text, Action& action)
{
    size_t first = text.find(',');
    // Without a first comma, second becomes npos too, so the one test below covers both missing
    // commas.
    size_t second = first == std::string::npos ? first : text.find(',', first + 1);
    if (second == std::string::npos)
        return false;
    long long dx = 0, dy = 0, buttons = 0;
    // For "10,-5,1" the commas are at 2 and 5, so the middle part is two characters from 3, "-5".
    // An extra comma stays in the last part and makes it fail.
    if (!parseInteger(text.substr(0, first), -32768, 32767, dx) ||
        !parseInteger(text.substr(first + 1, second - first - 1), -32768, 32767, dy) ||
        !parseInteger(text.substr(second + 1), 0, 3, buttons))
        return false;
    action.dx = static_cast<int>(dx);
    action.dy = static_cast<int>(dy);
    action.buttons = static_cast<unsigned>(buttons);
    return true;
}

// Index into drives and readOnly. Only lower-case letters count; anything else gives -1.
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
    // The char8_t string tells path that the bytes are UTF-8; a plain char string would be read in
    // the platform's narrow encoding.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

bool parseOptions(const std::vector<std::string>& args, Options& options, std::string& error)
{
    options.romDir = pathFromUtf8(OXB_DEFAULT_ROM_DIR);
    bool sawAction = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        // Fetches the option's value and moves i past it, so the loop does not take it for an
        // option. Whatever comes next is taken, even text starting with "--".
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = name + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        static const char* const kKnown[] = {"--rom-dir", "--a",      "--b",    "--c",         "--readonly",
                                             "--boot",    "--run",    "--type", "--wait-text", "--timeout",
                                             "--mouse",   "--screen", "--png",  "--wav",       "--stats"};
        // Checked before a value is asked for, so a misspelt last option is reported as unknown
        // and not as lacking a value.
        if (std::find(std::begin(kKnown), std::end(kKnown), name) == std::end(kKnown)) {
            error = "unknown option " + name;
            return false;
        }
        std::string arg;
        Action action;
        bool isSetup = name == "--rom-dir" || name == "--a" || name == "--b" || name == "--c" || name == "--readonly" ||
                       name == "--boot" || name == "--wav";
        // "--run 5 --a disk.img" is refused, for example.
        if (isSetup && sawAction) {
            error = name + " must come before the actions";
            return false;
        }
        // The order of this chain matters: the two options without a value come first, then
        // value() fills arg for all the branches below it.
        if (name == "--screen" || name == "--stats") {
            action.kind = name == "--screen" ? ActionKind::Screen : ActionKind::Stats;
        } else if (!value(arg)) {
            return false;
        } else if (name == "--rom-dir") {
            options.romDir = pathFromUtf8(arg);
            continue;
        } else if (name == "--wav") {
            options.wavFile = pathFromUtf8(arg);
            continue;
        } else if (name == "--a" || name == "--b" || name == "--c") {
            // "--a" without its dashes is "a", index 0. Only the three names reach this line, so
            // the index is never -1. A repeated option replaces the earlier image.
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
            // A timeout is an action, not set-up, so it can be given several times and changes
            // only the waits after it.
            action.kind = name == "--run" ? ActionKind::Run : ActionKind::Timeout;
            if (!parseSeconds(arg, action.seconds)) {
                error = name + " takes a number of seconds";
                return false;
            }
        } else if (name == "--type") {
            action.kind = ActionKind::Type;
            action.text = arg;
            std::string why;
            if (!typedUtf8ToScanCodes(arg, action.keys, why)) {
                error = "--type: " + why;
                return false;
            }
        } else if (name == "--wait-text") {
            action.kind = ActionKind::WaitText;
            action.text = arg;
            // Every screen contains the empty string, so such a wait would succeed without
            // waiting.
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
        } else if (name == "--png") {
            action.kind = ActionKind::Png;
            action.file = pathFromUtf8(arg);
        }
        // Set-up branches have already gone on to the next argument; only actions get here.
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
