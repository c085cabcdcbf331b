// The listing that "inspect" writes (UTF-8): one line per entry with its size (or
// <DIR>) and its DOS-style path, then one summary line.
#pragma once

#include "tools/zipimport/zip_catalog.h"

#include <string>

namespace zipimport {

std::string formatZipListing(const ZipCatalog& catalog);

}  // namespace zipimport
