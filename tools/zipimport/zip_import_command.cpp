/*
 * Runs one command from its arguments and turns the outcome into an exit code. runZipImportCommand
 * checks the arguments and calls runCommand, which opens the archive, reads the catalog and then
 * extracts or lists it. Failures arrive as exceptions; the handlers choose the sentence and the
 * code, and writeErrorText stores the sentence beside the output.
 */
#include "tools/zipimport/zip_import_command.h"

#include "host/host_fs.h"
#include "tools/zipimport/zip_archive_file.h"
#include "tools/zipimport/zip_extract.h"
#include "tools/zipimport/zip_listing.h"

#include <fstream>
#include <new>
#include <stdexcept>
#include <string>

namespace zipimport {

namespace fs = std::filesystem;

namespace {

void writeListing(const fs::path& output, const std::string& listing)
{
    HostNewFile file(output);
    bool written = file.isOpen() && file.write(reinterpret_cast<const uint8_t*>(listing.data()), listing.size());
    // close stands first in the condition so that it runs even when the write has failed.
    if (!file.close() || !written) {
        if (file.isOpen() || written) {
            std::error_code ignored;
            fs::remove(output, ignored);
        }
        throw std::runtime_error("The ZIP listing could not be written.");
    }
}

void writeErrorText(const fs::path& output, const std::string& message)
{
    fs::path errorPath = output;
    // += appends to the file name itself: "list.txt" becomes "list.txt.error.txt".
    errorPath += ".error.txt";
    std::ofstream file(errorPath, std::ios::binary | std::ios::trunc);
    file << message;
}

int runCommand(const std::vector<fs::path>& arguments, const ZipLimits& limits)
{
    const fs::path& command = arguments[0];
    const fs::path& output = arguments[2];
    ZipArchiveFile archive(arguments[1]);
    ZipCatalog catalog = readZipCatalog(archive.bytes(), limits);
    if (command == "extract") {
        extractZipCatalog(archive.bytes(), catalog, output);
    } else {
        // Every file is unpacked before the listing is written, so a damaged entry leaves no
        // listing behind.
        verifyZipCatalog(archive.bytes(), catalog);
        writeListing(output, formatZipListing(catalog));
    }
    return kZipImportDone;
}

}  // namespace

int runZipImportCommand(const std::vector<fs::path>& arguments, const ZipLimits& limits)
{
    // Without three arguments there may be no output path, so this failure writes no error text.
    if (arguments.size() != 3 || (arguments[0] != "inspect" && arguments[0] != "extract"))
        return kZipImportFailed;
    const fs::path& output = arguments[2];
    int exitCode = kZipImportFailed;
    std::string message;
    try {
        return runCommand(arguments, limits);
    } catch (const ZipRefused& refusal) {
        exitCode = kZipImportRefused;
        message = refusal.what();
    } catch (const std::bad_alloc&) {
        message = "There is not enough memory to read the ZIP.";
    } catch (const fs::filesystem_error&) {
        message = "The ZIP could not be extracted because of a file system error.";
    } catch (const std::exception& error) {
        message = error.what();
    }
    writeErrorText(output, message);
    return exitCode;
}

}  // namespace zipimport
