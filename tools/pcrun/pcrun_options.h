// pcrun's command line: set-up options, then actions run in the order given.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pcrun {

enum class ActionKind { Run, Type, WaitText, Timeout, Mouse, Screen, Png, Wav, Stats };

struct Action {
    ActionKind kind = ActionKind::Run;
    double seconds = 0;        // Run, Timeout
    std::string text;          // Type (escapes resolved), WaitText
    std::filesystem::path file;  // Png, Wav
    int dx = 0, dy = 0;        // Mouse
    unsigned buttons = 0;      // Mouse
};

struct Options {
    std::filesystem::path romDir;
    std::optional<std::string> drives[3];  // A:, B:, C: image paths, UTF-8
    bool readOnly[3] = {false, false, false};
    bool bootFromC = true;
    std::vector<Action> actions;
};

// Parses UTF-8 arguments (without the program name). False with a message on bad usage.
bool parseOptions(const std::vector<std::string>& args, Options& options, std::string& error);

// "\r" Enter, "\e" Esc, "\t" Tab, "\b" Backspace, "\\" a backslash; other text as it is.
std::string resolveEscapes(const std::string& text);

std::filesystem::path pathFromUtf8(const std::string& utf8);

extern const char* const kUsage;

}  // namespace pcrun
