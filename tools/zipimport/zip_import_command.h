// The ZIP import program's two commands:
//   inspect ARCHIVE OUTFILE     writes the listing (UTF-8) to OUTFILE
//   extract ARCHIVE OUTFOLDER   extracts the whole archive into the new folder OUTFOLDER
// Exit codes: 0 done, 2 the archive was refused, 1 anything else (arguments, files,
// memory). On failure one sentence (UTF-8) goes to the output path plus ".error.txt".
#pragma once

#include "tools/zipimport/zip_catalog.h"

#include <filesystem>
#include <vector>

namespace zipimport {

enum ZipImportExit : int { kZipImportDone = 0, kZipImportFailed = 1, kZipImportRefused = 2 };

// arguments: the command line after the program name.
int runZipImportCommand(const std::vector<std::filesystem::path>& arguments, const ZipLimits& limits = {});

}  // namespace zipimport
