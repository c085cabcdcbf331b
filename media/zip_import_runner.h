// Runs the ZIP import program "ZipImport.exe" for one listing ("inspect") or one
// extraction ("extract") and turns its outcome into a listing or one sentence.
#pragma once

#include "media/helper_process.h"

#include <filesystem>
#include <string>

struct ZipHelperOptions {
    HelperProcessLauncher launch = runHelperProcess;
    uint32_t timeoutMs = 60000;
};

// The listing for inspect, an empty text for extract. Failures raise std::runtime_error
// with one sentence (a folder that cannot be made: std::filesystem::filesystem_error
// naming "create_directories"). A failed inspect is always an error, never an empty listing.
std::wstring runZipImportHelper(const std::filesystem::path& program, const std::filesystem::path& archive,
                                const std::filesystem::path& output, bool extract,
                                const ZipHelperOptions& options = {});

// The path in double quotes; a path holding a double quote raises "Invalid archive path.".
std::wstring quoteCommandArgument(const std::filesystem::path& path);

// At most the first 16,384 bytes of the file, decoded from UTF-8; empty when the file
// cannot be opened.
std::wstring readUtf8TextFile(const std::filesystem::path& path);
