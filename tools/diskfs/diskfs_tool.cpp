#include "tools/diskfs/diskfs_tool.h"

#include "diskfs/dos_export.h"
#include "diskfs/dos_import.h"
#include "diskfs/dos_items.h"
#include "diskfs/fat16_volume.h"
#include "host/mapped_image_file.h"
#include "diskfs/media_classification.h"
#include "host/utf8.h"

#include <cstdio>
#include <exception>
#include <fstream>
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

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

const char* kindName(MediaKind kind)
{
    switch (kind) {
    case MediaKind::WindowsFolder: return "WindowsFolder";
    case MediaKind::FloppyImage: return "FloppyImage";
    case MediaKind::HardDiskImage: return "HardDiskImage";
    case MediaKind::ZipArchive: return "ZipArchive";
    case MediaKind::OpticalImage: return "OpticalImage";
    case MediaKind::Unsupported: return "Unsupported";
    case MediaKind::DosFile: return "DosFile";
    }
    return "?";
}

// Read-only commands look at the image file through a mapped view; changing ones
// load it whole, change the copy, and write it back.
// The image is written to a new file beside it, then renamed over it, so a failure
// never leaves a half-written image.
void replaceImage(const fs::path& path, const DiskImage& image)
{
    fs::path fresh = path;
    fresh += ".new";
    {
        std::ofstream out(fresh, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        out.close();
        if (!out) {
            std::error_code ignored;
            fs::remove(fresh, ignored);
            throw std::runtime_error("Could not write the changed image.");
        }
    }
    fs::rename(fresh, path);
}

// A Windows path as typed, without trailing separators ("dir/" is the folder "dir").
fs::path itemPath(const ToolArgument& argument)
{
    fs::path::string_type text = argument.path.native();
    while (text.size() > 1 && (text.back() == '/' || text.back() == '\\'))
        text.pop_back();
    return fs::path(text);
}

ConflictPolicy parsePolicy(const std::string& text)
{
    static const std::map<std::string, ConflictPolicy> policies = {
        {"keepboth", ConflictPolicy::KeepBoth}, {"merge", ConflictPolicy::Merge},   {"replace", ConflictPolicy::Replace},
        {"skip", ConflictPolicy::Skip},         {"cancel", ConflictPolicy::Cancel},
    };
    auto found = policies.find(text);
    if (found == policies.end())
        throw UsageError("unknown policy " + text);
    return found->second;
}

int importCommand(const std::vector<ToolArgument>& args)
{
    if (args.size() < 3)
        throw UsageError("import needs IMG and DEST");
    ImportRequest request;
    request.destination = args[2].text;
    std::vector<fs::path> paths;
    for (size_t i = 3; i < args.size(); ++i) {
        const std::string& option = args[i].text;
        if (option == "--folder" && i + 1 < args.size()) {
            request.folderName = args[++i].text;
        } else if (option == "--make-folder") {
            request.makeFolder = true;
        } else if (option == "--policy" && i + 1 < args.size()) {
            request.policy = parsePolicy(args[++i].text);
        } else if (option.rfind("--", 0) == 0) {
            throw UsageError("unknown option " + option);
        } else {
            paths.push_back(itemPath(args[i]));
        }
    }
    ImportResult result = importIntoC(readImageFile(args[1].path), paths, request);
    replaceImage(args[1].path, result.image);
    std::cout << "Imported " << result.filesImported << " file(s) into " << result.dosPath << "\n";
    return 0;
}

int run(const std::vector<ToolArgument>& args)
{
    if (args.empty())
        throw UsageError("no command");
    const std::string& command = args[0].text;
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
        writeStandardOutput(readDosFile(MappedImageFile(args[1].path).view(), args[2].text));
    } else if (command == "mkdir" || command == "ren" || command == "del") {
        expect(command == "del" ? 3 : 4);
        DosItemOperation operation = command == "mkdir"  ? DosItemOperation::NewFolder
                                     : command == "ren" ? DosItemOperation::Rename
                                                        : DosItemOperation::Delete;
        std::string name = command == "del" ? std::string() : args[3].text;
        replaceImage(args[1].path, modifyDosItem(readImageFile(args[1].path), operation, args[2].text, name));
    } else if (command == "import") {
        return importCommand(args);
    } else if (command == "export") {
        expect(4);
        exportDosItem(MappedImageFile(args[1].path).view(), args[2].text, args[3].path);
    } else {
        throw UsageError("unknown command " + command);
    }
    return 0;
}

}  // namespace

int runDiskfsTool(const std::vector<ToolArgument>& arguments)
{
    try {
        return run(arguments);
    } catch (const UsageError& error) {
        std::cerr << "diskfs: " << error.what() << "\n" << kUsage;
        return 2;
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
}
