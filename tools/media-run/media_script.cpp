/*
 * Turns a script text into a list of steps, one per line that is neither blank nor a comment. A
 * line is split into words, the first two give the expected outcome and the request kind, and the
 * rest are key=value pairs that fill the request or the checks on its result. Any mistake throws a
 * runtime_error that names the line, so the caller gets either the full list or none.
 */
#include "tools/media-run/media_script.h"

#include "host/utf8.h"

#include <array>
#include <sstream>
#include <stdexcept>

namespace {

// A name's position is the numeric value of its MediaRequestKind, used in both directions. Order
// and count must follow the enum, or scripts would run the wrong requests.
constexpr std::array<const char*, 16> kKindNames = {
    "MountFloppy",    "EjectFloppy",         "ImportFiles",        "ListFolder",     "ModifyEntry",   "ExportFiles",
    "ChangeHardDisk", "NewHardDisk",         "SetWriteProtection", "NewBlankFloppy", "SaveDiskImage", "FlushDrives",
    "ClearRecent",    "SetRestoreRemovable", "PreviewZip",         "ImportZip"};

std::vector<std::string> tokens(const std::string& line, int number)
{
    std::vector<std::string> out;
    std::string current;
    bool quoted = false;
    // Records that a word has begun, even an empty one: "" yields an empty word, while a run of
    // blanks yields none.
    bool any = false;
    for (char ch : line) {
        if (ch == '"') {
            // Quotes only switch blanks between separator and text and are not kept, so they may
            // open inside a word: path="A B" becomes the single word path=A B.
            quoted = !quoted;
            any = true;
        } else if ((ch == ' ' || ch == '\t') && !quoted) {
            if (any)
                out.push_back(current);
            current.clear();
            any = false;
        } else {
            current += ch;
            any = true;
        }
    }
    if (quoted)
        throw std::runtime_error("line " + std::to_string(number) + ": unclosed quote");
    if (any)
        out.push_back(current);
    return out;
}

template <typename T, size_t N>
int indexOf(const std::array<T, N>& names, const std::string& name)
{
    for (size_t i = 0; i < N; ++i) {
        if (name == names[i])
            return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

const char* mediaRequestKindName(MediaRequestKind kind)
{
    size_t index = static_cast<size_t>(kind);
    return index < kKindNames.size() ? kKindNames[index] : "?";
}

std::vector<ScriptStep> parseMediaScript(const std::string& text)
{
    std::vector<ScriptStep> steps;
    std::istringstream input(text);
    std::string line;
    int number = 0;
    while (std::getline(input, line)) {
        // Blank and comment lines count too, so the number matches what an editor shows.
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Comment lines are split before they are skipped, so double quotes in them must also come
        // in pairs.
        std::vector<std::string> words = tokens(line, number);
        if (words.empty() || words[0][0] == '#')
            continue;
        // Returns the exception instead of throwing it, so that each call site shows its own
        // throw.
        auto fail = [&](const std::string& why) {
            return std::runtime_error("line " + std::to_string(number) + ": " + why);
        };
        if (words.size() < 2 || (words[0] != "ok" && words[0] != "fail"))
            throw fail("expected \"ok\" or \"fail\" and a request kind");
        ScriptStep step;
        step.line = number;
        step.text = line;
        step.expectOk = words[0] == "ok";
        int kind = indexOf(kKindNames, words[1]);
        if (kind < 0)
            throw fail("unknown request kind " + words[1]);
        step.request.kind = static_cast<MediaRequestKind>(kind);
        for (size_t i = 2; i < words.size(); ++i) {
            // Splits at the first equals sign, so a value may contain more of them.
            size_t equals = words[i].find('=');
            if (equals == std::string::npos)
                throw fail("expected key=value: " + words[i]);
            std::string key = words[i].substr(0, equals);
            std::string value = words[i].substr(equals + 1);
            try {
                if (key == "drive") {
                    const std::optional<DriveNumber> drive = DriveNumber::fromIndex(std::stoi(value));
                    // An index without a drive is not a script error: the step is marked invalid,
                    // and drive C merely fills the field.
                    step.request.drive = drive.value_or(kDriveC);
                    step.invalidDrive = !drive;
                } else if (key == "path")
                    step.request.paths.push_back(util_wide_from_utf8(value));
                else if (key == "dos")
                    step.request.dosPath = value;
                else if (key == "name")
                    step.request.dosName = value;
                else if (key == "op") {
                    // The list position is cast straight to the enum, so the names must stay in
                    // the order of DosItemOperation. The policy names below depend on
                    // ConflictPolicy in the same way.
                    int op = indexOf(std::array<const char*, 3>{"NewFolder", "Rename", "Delete"}, value);
                    if (op < 0)
                        throw fail("unknown op " + value);
                    step.request.dosOperation = static_cast<DosItemOperation>(op);
                } else if (key == "enabled")
                    step.request.enabled = value == "1";
                else if (key == "capacity")
                    step.request.blankCapacity = std::stoull(value);
                else if (key == "dest")
                    step.request.import.destination = value;
                else if (key == "folder")
                    step.request.import.folderName = value;
                else if (key == "policy") {
                    int policy = indexOf(
                        std::array<const char*, 6>{"KeepBoth", "Merge", "Replace", "Skip", "Ask", "Cancel"}, value);
                    if (policy < 0)
                        throw fail("unknown policy " + value);
                    step.request.import.policy = static_cast<ConflictPolicy>(policy);
                } else if (key == "makefolder")
                    step.request.import.makeFolder = value == "1";
                else if (key == "message")
                    step.message = value;
                else if (key == "restarted")
                    step.restarted = std::stoi(value);
                else
                    throw fail("unknown key " + key);
            } catch (const std::logic_error&) {
                // The number conversions throw invalid_argument or out_of_range, both logic
                // errors. The errors made by fail are runtime errors, so they pass this handler
                // with their own text intact.
                throw fail("bad number in " + words[i]);
            }
        }
        steps.push_back(step);
    }
    return steps;
}
