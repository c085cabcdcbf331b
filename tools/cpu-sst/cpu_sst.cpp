// cpu-sst: runs single-step processor test files (gzip-compressed JSON, one file per
// opcode, flags masks in metadata.json beside them) against the emulated 8088 and
// prints one line per file and, last, the totals "N passed, M failed".
//
//   cpu-sst [--verbose] [--known FILE] [--all FOLDER] [FILE...]
//
// --all runs every *.json.gz file of the folder; a missing folder skips (exit 77), or
// fails under CI=true. --known names the list of differences the emulated processor
// keeps on purpose (opcode, reason, tab-separated); their mismatches are reported
// apart and do not fail. Exit status 0 only when nothing failed.
#include "tools/cpu-sst/gzip_file.h"
#include "tools/cpu-sst/json.h"
#include "tools/cpu-sst/single_step.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Differs from 0, 1 and 2, the other exit statuses used here, so a skipped run cannot be taken for
// a passed or failed one.
constexpr int kExitSkipped = 77;

// What the command line asked for. An empty known_path means that no list is used, and files keeps
// the order of the arguments.
struct Options {
    bool verbose = false;
    std::string known_path;
    std::vector<std::string> files;
};

struct KnownDifference {
    std::string reason;
};

bool running_in_ci()
{
    const char* ci = std::getenv("CI");
    // Only the exact text "true" counts; "1" or "TRUE" is treated as not being in CI.
    return ci != nullptr && std::strcmp(ci, "true") == 0;
}

// "F6.7.json.gz" -> "F6.7"
std::string test_name(const fs::path& file)
{
    std::string name = file.filename().string();
    const size_t dot = name.find(".json");
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Reads the list into a map keyed by the name that test_name gives a file, such as "F6.7". No path
// gives an empty map, but a path that cannot be opened throws, so a mistyped list ends the run
// instead of being ignored.
std::map<std::string, KnownDifference> read_known(const std::string& path)
{
    std::map<std::string, KnownDifference> known;
    if (path.empty()) {
        return known;
    }
    std::ifstream in(path);
    if (!in) {
        throw std::runtime_error("cannot open " + path);
    }
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const size_t tab = line.find('\t');
        // Without a tab, the whole line is the key and the reason stays empty, because substr with
        // npos takes everything. A later line for the same key replaces the earlier one.
        known[line.substr(0, tab)] = KnownDifference{tab == std::string::npos ? "" : line.substr(tab + 1)};
    }
    return known;
}

// Flags mask of a test file from metadata.json: by opcode, or by opcode and reg.
uint16_t flags_mask_for(const JsonValue* metadata, const std::string& name)
{
    // 0xFFFF compares all the flags. It is the result wherever a level of the metadata is missing,
    // so missing data makes the test stricter, not looser.
    if (metadata == nullptr) {
        return 0xFFFF;
    }
    const JsonValue* opcodes = metadata->find("opcodes");
    // "F6.7" splits into opcode "F6" and, from position 3 on, reg "7". A plain "F6" skips the reg
    // lookup and uses the mask of the opcode's own entry.
    const std::string opcode = name.substr(0, 2);
    const JsonValue* entry = opcodes ? opcodes->find(opcode) : nullptr;
    if (entry && name.size() > 3) {
        const JsonValue* regs = entry->find("reg");
        entry = regs ? regs->find(name.substr(3)) : nullptr;
    }
    const JsonValue* mask = entry ? entry->find("flags-mask") : nullptr;
    return mask ? static_cast<uint16_t>(mask->number) : 0xFFFF;
}

// Parses each folder's metadata.json at most once and shares it between that folder's files. A
// folder without one is remembered too, as an empty value that gives null. The returned pointer
// stays good while more folders are added, because a std::map does not move its entries.
const JsonValue* metadata_for(const fs::path& file, std::map<std::string, JsonValue>& cache)
{
    const std::string folder = file.parent_path().string();
    auto it = cache.find(folder);
    if (it == cache.end()) {
        const fs::path path = file.parent_path() / "metadata.json";
        JsonValue metadata;
        if (fs::exists(path)) {
            metadata = json_parse(gzip_read_file(path.string()));
        }
        it = cache.emplace(folder, std::move(metadata)).first;
    }
    return it->second.isObject() ? &it->second : nullptr;
}

// Fills options and returns true, or returns false when the program should end at once with
// exit_code, which is set only in that case.
bool parse_arguments(int argc, char** argv, Options& options, int& exit_code)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--verbose") {
            options.verbose = true;
        } else if (arg == "--known" && i + 1 < argc) {
            options.known_path = argv[++i];
        } else if (arg == "--all" && i + 1 < argc) {
            const fs::path folder = argv[++i];
            if (!fs::is_directory(folder)) {
                std::printf("cpu-sst: test folder %s not found%s\n", folder.string().c_str(),
                            running_in_ci() ? " (required in CI)" : "; skipping");
                exit_code = running_in_ci() ? 1 : kExitSkipped;
                return false;
            }
            std::vector<std::string> found;
            for (const auto& entry : fs::directory_iterator(folder)) {
                const std::string name = entry.path().filename().string();
                // The suffix has 8 characters, so the size check asks for a name before it and
                // keeps the subtraction from wrapping. An uncompressed metadata.json does not
                // match and is not run as a test.
                if (name.size() > 8 && name.compare(name.size() - 8, 8, ".json.gz") == 0) {
                    found.push_back(entry.path().string());
                }
            }
            // A directory is listed in no fixed order; sorting keeps the output the same from run
            // to run.
            std::sort(found.begin(), found.end());
            options.files.insert(options.files.end(), found.begin(), found.end());
        } else if (!arg.empty() && arg[0] == '-') {
            // A --known or --all with nothing after it ends here as well, since their branches
            // require a following argument.
            std::printf("usage: cpu-sst [--verbose] [--known FILE] [--all FOLDER] [FILE...]\n");
            exit_code = 2;
            return false;
        } else {
            options.files.push_back(arg);
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    int exit_code = 0;
    if (!parse_arguments(argc, argv, options, exit_code)) {
        return exit_code;
    }
    try {
        // Read before the machine is prepared and any file is run, so a bad list stops the program
        // early.
        const auto known = read_known(options.known_path);
        std::map<std::string, JsonValue> metadata_cache;
        // Done once for the whole run, before the first sst_run_test.
        sst_prepare_machine();
        uint64_t total_passed = 0;
        uint64_t total_failed = 0;
        uint64_t total_allowed = 0;
        for (const std::string& file : options.files) {
            const fs::path path(file);
            const std::string name = test_name(path);
            const auto known_entry = known.find(name);
            uint64_t passed = 0;
            uint64_t failed = 0;
            uint64_t allowed = 0;
            std::string first_failure;
            // Keeps trouble within one file: an unreadable or malformed one counts as a single
            // failure, the passes counted before it remain, and the next file still runs.
            try {
                const uint16_t mask = flags_mask_for(metadata_for(path, metadata_cache), name);
                const JsonValue tests = json_parse(gzip_read_file(file));
                for (const JsonValue& test : tests.items) {
                    const std::string differences = sst_run_test(test, mask);
                    // sst_run_test describes the differences as text, so an empty string means
                    // that the test matched.
                    if (differences.empty()) {
                        ++passed;
                        continue;
                    }
                    const JsonValue* label = test.find("name");
                    std::string line = "#";
                    line += std::to_string(static_cast<int>(test.at("idx").number));
                    line += ' ';
                    line += label ? label->text : std::string();
                    line += ':';
                    line += differences;
                    // The list works for a whole file: once its name is listed, every mismatch in
                    // it counts as known, whatever the difference is.
                    if (known_entry != known.end()) {
                        ++allowed;
                    } else {
                        ++failed;
                    }
                    if (first_failure.empty()) {
                        first_failure = line;
                    }
                    if (options.verbose) {
                        std::printf("  %s\n", line.c_str());
                    }
                }
            } catch (const std::exception& error) {
                ++failed;
                // Replaces a mismatch noted earlier, so the summary line names the error that
                // stopped the file.
                first_failure = error.what();
            }
            std::printf("%s: %llu passed, %llu failed", name.c_str(), static_cast<unsigned long long>(passed),
                        static_cast<unsigned long long>(failed));
            // allowed can be above zero only when the name was found in the list, so known_entry
            // may be followed here.
            if (allowed > 0) {
                std::printf(", %llu known (%s)", static_cast<unsigned long long>(allowed),
                            known_entry->second.reason.c_str());
            }
            if (failed > 0 && !options.verbose) {
                std::printf("; first: %s", first_failure.c_str());
            }
            std::printf("\n");
            total_passed += passed;
            total_failed += failed;
            total_allowed += allowed;
        }
        if (total_allowed > 0) {
            std::printf("%llu mismatches kept on purpose (see the known list)\n",
                        static_cast<unsigned long long>(total_allowed));
        }
        std::printf("%llu passed, %llu failed\n", static_cast<unsigned long long>(total_passed),
                    static_cast<unsigned long long>(total_failed));
        // Known mismatches were left out of total_failed, so they do not change the exit status.
        return total_failed == 0 ? 0 : 1;
    } catch (const std::exception& error) {
        // Still ends with a totals line in the usual form, so whoever reads the last line finds a
        // failure there too.
        std::printf("cpu-sst: %s\n0 passed, 1 failed\n", error.what());
        return 1;
    }
}
