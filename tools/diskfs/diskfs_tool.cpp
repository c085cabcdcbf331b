/*
 * Carries out the diskfs commands on a hard disk image. runDiskfsTool wraps run, which picks the
 * command from the first argument, checks the argument count and hands the work to the diskfs
 * library. Reading commands pass it a mapped view; mkdir, ren, del and import go through
 * changeImage. Failures travel as exceptions up to runDiskfsTool, which turns them into a message
 * and an exit status.
 */
#include "tools/diskfs/diskfs_tool.h"

#include "diskfs/dos_export.h"
#include "diskfs/dos_import.h"
#include "diskfs/dos_items.h"
#include "diskfs/fat16_volume.h"
#include "diskfs/mapped_image_file.h"
#include "diskfs/media_classification.h"
#include "host/file_replacement.h"
#include "host/utf8.h"

#include <cstdio>
#include <exception>
#include <iostream>
#include <map>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage =
    "usage: diskfs classify PATH\n"
    "       diskfs validate IMG\n"
    "       diskfs ls IMG DOSPATH\n"
    "       diskfs cat IMG DOSPATH\n"
    "       diskfs mkdir IMG DOSPATH NAME\n"
    "       diskfs ren IMG DOSPATH NEWNAME\n"
    "       diskfs del IMG DOSPATH\n"
    "       diskfs import IMG DEST [--folder NAME] [--make-folder]\n"
    "                     [--policy keepboth|merge|replace|skip|cancel] PATH...\n"
    "       diskfs export IMG DOSPATH WINPATH\n";

// Marks a mistake in the command line, as opposed to a failed operation, so that the usage text
// and status 2 are kept for it.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

const char* kindName(MediaKind kind)
{
    switch (kind) {
    case MediaKind::WindowsFolder:
        return "WindowsFolder";
    case MediaKind::FloppyImage:
        return "FloppyImage";
    case MediaKind::HardDiskImage:
        return "HardDiskImage";
    case MediaKind::ZipArchive:
        return "ZipArchive";
    case MediaKind::OpticalImage:
        return "OpticalImage";
    case MediaKind::Unsupported:
        return "Unsupported";
    case MediaKind::DosFile:
        return "DosFile";
    }
    // Reached only by a value outside the listed kinds.
    return "?";
}

// Read-only commands look at the image file through a mapped view. A changing one
// holds the image (links resolved) for the whole read-change-replace, loads it
// whole, changes the copy and puts the result in the image's place.
template <typename Change>
void changeImage(const fs::path& path, Change&& change)
{
    HostFileReplacement replacement(path);
    // If the change throws, commit is never called. The change takes the image by value and
    // returns the new one, so the copy can be moved along.
    replacement.commit(change(readImageFile(replacement.target())));
}

// Whatever went to standard output must have arrived (a full disk is a failure).
void finishOutput(const char* sentence)
{
    std::cout.flush();
    // The three checks cover different places: the stream's own state, the C buffer being written
    // out now, and an error left on stdout by an earlier write.
    if (!std::cout || std::fflush(stdout) != 0 || std::ferror(stdout))
        throw std::runtime_error(sentence);
}

constexpr const char* kOutputFailed = "Could not write the output.";

ConflictPolicy parsePolicy(const std::string& text)
{
    static const std::map<std::string, ConflictPolicy> policies = {
        {"keepboth", ConflictPolicy::KeepBoth}, {"merge", ConflictPolicy::Merge},
        {"replace", ConflictPolicy::Replace},   {"skip", ConflictPolicy::Skip},
        {"cancel", ConflictPolicy::Cancel},
    };
    auto found = policies.find(text);
    if (found == policies.end())
        throw UsageError("unknown policy " + text);
    return found->second;
}

// Here args[0] is the command itself, args[1] the image and args[2] the destination in it; options
// and host paths may be mixed freely after that.
int importCommand(const std::vector<ToolArgument>& args)
{
    if (args.size() < 3)
        throw UsageError("import needs IMG and DEST");
    ImportRequest request;
    request.destination = args[2].text;
    std::vector<fs::path> paths;
    for (size_t i = 3; i < args.size(); ++i) {
        const std::string& option = args[i].text;
        // An option that needs a value but comes last fails this test, falls through to the "--"
        // branch and is reported as unknown.
        if (option == "--folder" && i + 1 < args.size()) {
            request.folderName = args[++i].text;
        } else if (option == "--make-folder") {
            request.makeFolder = true;
        } else if (option == "--policy" && i + 1 < args.size()) {
            // The extra ++i consumes the value, so the loop does not take it for a path.
            request.policy = parsePolicy(args[++i].text);
        } else if (option.rfind("--", 0) == 0) {
            throw UsageError("unknown option " + option);
        } else {
            // Host files use the path form of the argument, while names and DOS paths use the
            // UTF-8 text.
            paths.push_back(args[i].path);
        }
    }
    ImportResult result;
    changeImage(args[1].path, [&](DiskImage image) {
        result = importIntoC(std::move(image), paths, request);
        // Only the image is moved out; the file count and DOS path stay in result for the report
        // below.
        return std::move(result.image);
    });
    std::cout << "Imported " << result.filesImported << " file(s) into " << result.dosPath << "\n";
    // By now the changed image has been committed, so the message tells the user not to take
    // status 1 for a failed import.
    finishOutput("The import was made, but its report could not be written.");
    return 0;
}

int run(const std::vector<ToolArgument>& args)
{
    if (args.empty())
        throw UsageError("no command");
    const std::string& command = args[0].text;
    // The count includes the command word, so "ls IMG DOSPATH" expects 3.
    auto expect = [&](size_t count) {
        if (args.size() != count)
            throw UsageError("wrong number of arguments for " + command);
    };

    if (command == "classify") {
        expect(2);
        MediaClassification result = classifyMediaFile(args[1].path);
        std::cout << kindName(result.kind) << "\t" << result.byteSize << "\t" << util_utf8_from_wide(result.description)
                  << "\n";
    } else if (command == "validate") {
        expect(2);
        // The temporary mapping lives to the end of this statement, which keeps the view valid
        // during the check. "valid" is printed only if nothing was thrown.
        validateHardDiskImage(MappedImageFile(args[1].path).view());
        std::cout << "valid\n";
    } else if (command == "ls") {
        expect(3);
        for (const DosDirEntry& entry : listDosFolder(MappedImageFile(args[1].path).view(), args[2].text)) {
            std::cout << entry.name << "\t";
            if (entry.isFolder)
                std::cout << "<DIR>\n";
            else
                std::cout << entry.size << "\n";
        }
    } else if (command == "cat") {
        expect(3);
        // File contents go out as raw bytes through the platform's own function rather than
        // std::cout, so no text translation alters them.
        if (!writeStandardOutput(readDosFile(MappedImageFile(args[1].path).view(), args[2].text)))
            throw std::runtime_error(kOutputFailed);
    } else if (command == "mkdir" || command == "ren" || command == "del") {
        // del takes no NAME, so args[3] exists only for the other two and is read only for them.
        expect(command == "del" ? 3 : 4);
        DosItemOperation operation = command == "mkdir" ? DosItemOperation::NewFolder
                                     : command == "ren" ? DosItemOperation::Rename
                                                        : DosItemOperation::Delete;
        std::string name = command == "del" ? std::string() : args[3].text;
        changeImage(args[1].path,
                    [&](DiskImage image) { return modifyDosItem(std::move(image), operation, args[2].text, name); });
    } else if (command == "import") {
        // Returns at once because importCommand finishes its own output with a different message.
        return importCommand(args);
    } else if (command == "export") {
        expect(4);
        exportDosItem(MappedImageFile(args[1].path).view(), args[2].text, args[3].path);
    } else {
        throw UsageError("unknown command " + command);
    }
    finishOutput(kOutputFailed);
    return 0;
}

}  // namespace

int runDiskfsTool(const std::vector<ToolArgument>& arguments)
{
    try {
        // UsageError is also a std::exception, so its handler must come first; in the other order
        // a bad command line would return 1 without the usage text.
        return run(arguments);
    } catch (const UsageError& error) {
        std::cerr << "diskfs: " << error.what() << "\n" << kUsage;
        return 2;
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
}
