/*
 * Formats a catalog as text, one pass over the entries building the lines and the counts, with the
 * byte total taken from the catalog.
 */
#include "tools/zipimport/zip_listing.h"

#include "tools/zipimport/zip_text.h"

namespace zipimport {

namespace {

constexpr size_t kSizeColumn = 11;  // "536,870,912", the largest size the limits allow

// Text already as wide as the column is returned whole, not cut.
std::string padLeft(std::string text, size_t width)
{
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

}  // namespace

std::string formatZipListing(const ZipCatalog& catalog)
{
    std::string listing;
    size_t files = 0, folders = 0;
    for (const ZipEntry& entry : catalog.entries) {
        std::u32string path;
        for (const std::u32string& component : entry.components) {
            if (!path.empty())
                path += U'\\';
            path += component;
        }
        // Folders end in a backslash: components "a" and "b" give "a\b\".
        if (entry.folder)
            path += U'\\';
        (entry.folder ? folders : files) += 1;
        listing += padLeft(entry.folder ? "<DIR>" : groupedNumber(entry.size), kSizeColumn);
        // printableText replaces line breaks and other controls, so an entry cannot spread over
        // two lines.
        listing += "  " + printableText(path) + "\n";
    }
    listing += std::to_string(files) + " file(s) and " + std::to_string(folders) + " folder(s), " +
               groupedNumber(catalog.totalBytes) + " bytes in total.\n";
    return listing;
}

}  // namespace zipimport
