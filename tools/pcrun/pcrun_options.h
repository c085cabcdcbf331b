// pcrun's command line: set-up options, then actions run in the order given.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pcrun {

enum class ActionKind { Run, Type, WaitText, Timeout, Mouse, Screen, Png, Stats };

struct Action {
    ActionKind kind = ActionKind::Run;
    double seconds = 0;          // Run, Timeout
    std::string text;            // Type (as given), WaitText
    std::vector<uint8_t> keys;   // Type: the scan codes to send
    std::filesystem::path file;  // Png
    int dx = 0, dy = 0;          // Mouse
    unsigned buttons = 0;        // Mouse
};

struct Options {
    std::filesystem::path romDir;
    std::optional<std::string> drives[3];  // A:, B:, C: image paths, UTF-8
    bool readOnly[3] = {false, false, false};
    bool bootFromC = true;
    std::optional<std::filesystem::path> wavFile;  // the run's audio goes here
    std::vector<Action> actions;
};

// Parses UTF-8 arguments (without the program name). False with a message on bad usage.
bool parseOptions(const std::vector<std::string>& args, Options& options, std::string& error);

std::filesystem::path pathFromUtf8(const std::string& utf8);

extern const char* const kUsage;

}  // namespace pcrun
