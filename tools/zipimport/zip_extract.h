// Extraction of a checked catalog into a folder that this call creates. Every file is
// written through a path whose real (resolved) folder lies inside that folder, and only
// into newly created files. On any failure the folder is removed with everything in it,
// so the caller sees either the whole archive or nothing.
#pragma once

#include "tools/zipimport/zip_catalog.h"

#include <filesystem>

namespace zipimport {

// Throws ZipRefused for the archive's faults, std::runtime_error for the file system's.
void extractZipCatalog(ArchiveBytes archive, const ZipCatalog& catalog, const std::filesystem::path& folder);

// Unpacks every file without writing it, so that every check of extraction has run.
void verifyZipCatalog(ArchiveBytes archive, const ZipCatalog& catalog);

}  // namespace zipimport
