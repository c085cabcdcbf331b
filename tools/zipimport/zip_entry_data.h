// Unpacks one entry's data (stored or deflate) piece by piece. Unpacking stops with
// ZipRefused the moment the output grows past the size the header gives, so no entry
// can produce more than the catalog's limits allowed; a short output, bad compressed
// data and a CRC mismatch are refused at the end.
#pragma once

#include "tools/zipimport/zip_catalog.h"

#include <functional>

namespace zipimport {

using ZipDataSink = std::function<void(const uint8_t* data, size_t length)>;

void unpackZipEntry(ArchiveBytes archive, const ZipEntry& entry, const ZipDataSink& sink);

}  // namespace zipimport
