/*
 * Starts a helper program through options.launch to list or extract an archive, and reads its
 * answer back from files. The output path serves twice: after a successful inspect the listing is
 * read from it, and after a non-zero exit code the reason is read from the same path with a
 * suffix. Both texts pass through the size-limited UTF-8 reader, and helper failures leave as
 * exceptions.
 */
#include "media/zip_import_runner.h"

#include "host/host_fs.h"
#include "host/utf8_text.h"

#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr int32_t kMaxTextBytes = 16384;

const char kCouldNotStart[] = "The ZIP import helper could not start. Keep ZipImport.exe beside the app.";
const char kTimedOut[] = "ZIP processing exceeded its time limit. C: has not changed.";
const char kUnreadable[] = "The ZIP could not be read. It may be damaged, encrypted or unsupported.";

// Exception text is a narrow string, so each unit from 128 up becomes one question mark; a UTF-16
// surrogate pair gives two.
std::string asciiOnly(const std::wstring& text)
{
    std::string ascii;
    ascii.reserve(text.size());
    for (wchar_t ch : text)
        ascii += static_cast<uint32_t>(ch) < 128 ? static_cast<char>(ch) : '?';
    return ascii;
}

}  // namespace

std::wstring quoteCommandArgument(const fs::path& path)
{
    std::wstring text = hostWideText(path);
    // A quote inside the path would end the quoted argument early and shift the ones after it.
    if (text.find(L'"') != std::wstring::npos)
        throw std::runtime_error("Invalid archive path.");
    return L"\"" + text + L"\"";
}

std::wstring readUtf8TextFile(const fs::path& path)
{
    HostReadFile file = openHostFileForReading(path);
    if (!file)
        return {};
    std::string bytes(kMaxTextBytes, '\0');
    int32_t got = util_file_read(file.get(), bytes.data(), kMaxTextBytes);
    // A count of zero or below ends as empty text, which runZipImportHelper turns into
    // kUnreadable.
    bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return wideFromUtf8Text(bytes);
}

std::wstring runZipImportHelper(const fs::path& program, const fs::path& archive, const fs::path& output, bool extract,
                                const ZipHelperOptions& options)
{
    std::error_code error;
    fs::create_directories(output.parent_path(), error);
    if (error)
        throw fs::filesystem_error("create_directories", output.parent_path(), error);

    std::wstring quotedOutput = quoteCommandArgument(output);
    std::wstring quotedArchive = quoteCommandArgument(archive);
    std::wstring quotedProgram = quoteCommandArgument(program);
    HelperProcessRun run;
    run.program = program;
    run.commandLine = quotedProgram + (extract ? L" extract " : L" inspect ") + quotedArchive + L" " + quotedOutput;
    run.folder = program.parent_path();
    run.timeoutMs = options.timeoutMs;

    HelperProcessResult result = options.launch(run);
    // The outcome comes first: exitCode is consulted only for a run that neither failed to start
    // nor timed out.
    if (result.outcome == HelperProcessOutcome::NotStarted)
        throw std::runtime_error(kCouldNotStart);
    if (result.outcome == HelperProcessOutcome::TimedOut)
        throw std::runtime_error(kTimedOut);
    if (result.exitCode != 0) {
        fs::path errorPath = output;
        // Appended to the full name, extension included: list.txt gives list.txt.error.txt.
        errorPath += ".error.txt";
        std::string message = asciiOnly(readUtf8TextFile(errorPath));
        throw std::runtime_error(message.empty() ? kUnreadable : message);
    }
    if (extract)
        return {};
    // A listing always holds its summary line: an empty one means the listing was lost.
    std::wstring listing = readUtf8TextFile(output);
    if (listing.empty())
        throw std::runtime_error(kUnreadable);
    return listing;
}
