// The ZIP import runner: its command line, what it makes of the helper's exit code and
// texts (an in-process stand-in natively), and on Windows the real process start with a
// fake helper program.
#include "media/zip_import_runner.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace {

// The tests compare whole strings, so rewording one of these messages in the runner means changing
// it here too.
const char kCouldNotStart[] = "The ZIP import helper could not start. Keep ZipImport.exe beside the app.";
const char kTimedOut[] = "ZIP processing exceeded its time limit. C: has not changed.";
const char kUnreadable[] = "The ZIP could not be read. It may be damaged, encrypted or unsupported.";

// Binary mode keeps the bytes as given. Text mode on Windows would turn \n into \r\n, which would
// spoil the exact listing comparisons and shift the 16 KiB cut. The parent folder must exist
// already, since ofstream does not create it.
void writeText(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Turns success and failure into one comparable string: the what() text of a std::exception, or
// "(no error)" when the action returns normally. A test can then check either result with a single
// EXPECT_EQ.
std::string messageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "(no error)";
}

// The += operator appends to the file name without a separator and keeps the old extension, so
// out.img becomes out.img.error.txt in the same folder.
fs::path withErrorSuffix(fs::path path)
{
    path += ".error.txt";
    return path;
}

// What a helper run does natively: the exit code, and the bytes it leaves in the output
// file and in the error file.
struct StandIn {
    HelperProcessOutcome outcome = HelperProcessOutcome::Exited;
    uint32_t exitCode = 0;
    std::string output;
    std::string errorText;
};

// The launcher copies standIn and output, so those may go away before it is called. It holds runs
// by reference, so that vector must outlive the returned options.
ZipHelperOptions standInOptions(const StandIn& standIn, fs::path output, std::vector<HelperProcessRun>& runs)
{
    ZipHelperOptions options;
    options.launch = [=, &runs](const HelperProcessRun& run) {
        runs.push_back(run);
        // An empty text writes no file at all, which is how a case describes a helper that left
        // nothing behind. Writing also depends on the runner having created the output folder
        // before it calls the launcher.
        if (!standIn.output.empty())
            writeText(output, standIn.output);
        if (!standIn.errorText.empty())
            writeText(withErrorSuffix(output), standIn.errorText);
        return HelperProcessResult{standIn.outcome, standIn.exitCode};
    };
    return options;
}

}  // namespace

TEST(ZipImportRunner, QuotesPathsAndRefusesADoubleQuote)
{
    // The forward slashes come back unchanged; only the surrounding quotes are added, and they
    // keep the space inside one argument.
    EXPECT_EQ(quoteCommandArgument(fs::path("C:/data/a b.zip")), L"\"C:/data/a b.zip\"");
    // A quote inside the path would end the quoted argument early, so the function throws instead
    // of building the text.
    EXPECT_EQ(messageOf([] { quoteCommandArgument(fs::path("a\"b.zip")); }), "Invalid archive path.");
}

TEST(ZipImportRunner, CommandLineAndFolderOfEachCommand)
{
    testsupport::TempDir dir;
    fs::path program = dir / "app" / "ZipImport.exe";
    fs::path output = dir / "ImportStaging" / "sub" / "preview-1.img";
    std::vector<HelperProcessRun> runs;
    StandIn standIn;
    standIn.output = "         6  A.TXT\n1 file(s) and 0 folder(s), 6 bytes in total.\n";
    // With false the runner issues "inspect" and returns the text of the output file as the
    // listing.
    std::wstring listing =
        runZipImportHelper(program, dir / "in.zip", output, false, standInOptions(standIn, output, runs));
    EXPECT_EQ(listing, L"         6  A.TXT\n1 file(s) and 0 folder(s), 6 bytes in total.\n");
    EXPECT_TRUE(fs::is_directory(output.parent_path()));  // made before the start
    EXPECT_EQ(runZipImportHelper(program, dir / "in.zip", output, true, standInOptions(standIn, output, runs)), L"");

    // Stops here if a launch is missing, because the lines below index runs[0] and runs[1].
    ASSERT_EQ(runs.size(), 2u);
    auto quoted = [](const fs::path& path) { return L"\"" + testsupport::widePath(path) + L"\""; };
    EXPECT_EQ(runs[0].commandLine, quoted(program) + L" inspect " + quoted(dir / "in.zip") + L" " + quoted(output));
    EXPECT_EQ(runs[1].commandLine, quoted(program) + L" extract " + quoted(dir / "in.zip") + L" " + quoted(output));
    EXPECT_EQ(runs[0].program, program);
    EXPECT_EQ(runs[0].folder, program.parent_path());
    // standInOptions leaves the time limit alone, so this is the default arriving at the launcher.
    EXPECT_EQ(runs[0].timeoutMs, 60000u);
}

TEST(ZipImportRunner, OutcomesBecomeTheirMessages)
{
    // The first two rows carry exit code 1 as well, but their message must come from the outcome.
    // The exit code counts only for a helper that has exited.
    struct Case {
        const char* what;
        StandIn standIn;
        bool extract;
        std::string message;
    } cases[] = {
        {"not started", {HelperProcessOutcome::NotStarted, 1, "", ""}, true, kCouldNotStart},
        {"time limit", {HelperProcessOutcome::TimedOut, 1, "", ""}, true, kTimedOut},
        {"ASCII error text",
         {HelperProcessOutcome::Exited, 2, "", "The ZIP entry \"../x\" points outside."},
         true,
         "The ZIP entry \"../x\" points outside."},
        {"accented error text",
         {HelperProcessOutcome::Exited, 2, "", "Bad name \xC3\xA9.txt."},
         false,
         "Bad name ?.txt."},
        {"no error text", {HelperProcessOutcome::Exited, 3, "", ""}, true, kUnreadable},
        {"empty listing", {HelperProcessOutcome::Exited, 0, "", ""}, false, kUnreadable},
    };
    for (const Case& c : cases) {
        // A fresh folder for each row keeps an error file written by one case from being found by
        // the next.
        testsupport::TempDir dir;
        fs::path output = dir / "ImportStaging" / "out.img";
        std::vector<HelperProcessRun> runs;
        ZipHelperOptions options = standInOptions(c.standIn, output, runs);
        EXPECT_EQ(
            messageOf([&] { runZipImportHelper(dir / "ZipImport.exe", dir / "a.zip", output, c.extract, options); }),
            c.message)
            << c.what;
    }
}

TEST(ZipImportRunner, PathWithDoubleQuoteNeverStarts)
{
    testsupport::TempDir dir;
    std::vector<HelperProcessRun> runs;
    fs::path output = dir / "out.img";
    ZipHelperOptions options = standInOptions({}, output, runs);
    EXPECT_EQ(messageOf([&] { runZipImportHelper(dir / "ZipImport.exe", dir / "a\"b.zip", output, false, options); }),
              "Invalid archive path.");
    EXPECT_TRUE(runs.empty());
}

TEST(ZipImportRunner, TextFilesAreCutAt16KiB)
{
    testsupport::TempDir dir;
    // The cut falls after the first byte of a three-byte character.
    writeText(dir / "long.txt", std::string(16383, 'a') + "\xE2\x82\xAC" + "tail");
    // 16 KiB is 16384 bytes: the 16383 letters plus the lone byte E2. That incomplete character
    // decodes to one U+FFFD, and "tail" is dropped.
    EXPECT_EQ(readUtf8TextFile(dir / "long.txt"), std::wstring(16383, L'a') + L"\uFFFD");
    writeText(dir / "short.txt", "caf\xC3\xA9\n");
    EXPECT_EQ(readUtf8TextFile(dir / "short.txt"), L"caf\u00E9\n");
    // A missing file reads as empty text instead of throwing, so a caller cannot tell it from an
    // empty file.
    EXPECT_EQ(readUtf8TextFile(dir / "missing.txt"), L"");
}

#ifdef _WIN32

// The real process start, with the fake helper copied in as ZipImport.exe.
class ZipImportRunnerProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The space here and the one in "my archive.zip" put the quoting to the test with a real
        // process.
        appFolder_ = dir_ / "app folder";
        fs::create_directories(appFolder_);
        program_ = appFolder_ / "ZipImport.exe";
        fs::copy_file(testsupport::binaryDir() / "testhelpers" / "fake_zip_helper.exe", program_);
        // The TRUE makes the event inheritable, so a start that passes handles on would give the
        // helper a working handle with the same value. The event is created signalled, with manual
        // reset.
        SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
        event_ = CreateEventW(&inheritable, TRUE, TRUE, nullptr);
        ASSERT_NE(event_, nullptr);
        // The folders above the output are not created here; that is left to the runner.
        output_ = dir_ / "data" / "ImportStaging" / "preview-1.img";
    }
    void TearDown() override { CloseHandle(event_); }

    // Leaves the helper's instructions beside the program, because the command line is itself
    // under test. The first line is the mode and the second the event handle's value in decimal;
    // the payload has its own file, so it may contain line breaks. Call it before run().
    void control(const std::string& mode, const std::string& payload = "")
    {
        writeText(appFolder_ / "fake-helper.txt",
                  mode + "\n" + std::to_string(reinterpret_cast<uintptr_t>(event_)) + "\n");
        writeText(appFolder_ / "payload.bin", payload);
    }
    // Sets no launcher, so the runner starts the real process. The result is the error text or
    // "(no error)"; listing is written only when the runner returns without throwing.
    std::string run(bool extract, std::wstring* listing = nullptr, uint32_t timeoutMs = 60000)
    {
        ZipHelperOptions options;
        options.timeoutMs = timeoutMs;
        return messageOf([&] {
            std::wstring text = runZipImportHelper(program_, dir_ / "my archive.zip", output_, extract, options);
            if (listing)
                *listing = text;
        });
    }
    // Returns no lines when the report does not exist, so check the size before indexing.
    std::vector<std::string> report()
    {
        std::ifstream in(appFolder_ / "fake-helper-report.txt", std::ios::binary);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    testsupport::TempDir dir_;
    fs::path appFolder_, program_, output_;
    HANDLE event_ = nullptr;
};

TEST_F(ZipImportRunnerProcess, StartsWithItsCommandLineInItsFolderWithoutHandles)
{
    control("listing", "        12  GAME\\README.TXT\n");
    std::wstring listing;
    EXPECT_EQ(run(false, &listing), "(no error)");
    EXPECT_EQ(listing, L"        12  GAME\\README.TXT\n");
    std::vector<std::string> lines = report();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "\"" + program_.string() + "\" inspect \"" + (dir_ / "my archive.zip").string() + "\" \"" +
                            output_.string() + "\"");
    // Compared as paths, not strings, so a different kind of slash does not matter.
    EXPECT_EQ(fs::path(lines[1]), appFolder_);
    EXPECT_EQ(lines[2], "not inherited");
}

TEST_F(ZipImportRunnerProcess, ExitCodesAndErrorTexts)
{
    control("fail2", "The ZIP entry \"CON\" is a reserved DOS device name.");
    EXPECT_EQ(run(true), "The ZIP entry \"CON\" is a reserved DOS device name.");
    control("fail2", "Bad name \xC3\xA9.txt.");
    EXPECT_EQ(run(true), "Bad name ?.txt.");
    // Removes the error file of the previous run, so that the fail3 run with its empty payload is
    // judged without leftover text.
    fs::remove(withErrorSuffix(output_));
    control("fail3");
    EXPECT_EQ(run(true), kUnreadable);
}

TEST_F(ZipImportRunnerProcess, ListingOver16KiBIsCut)
{
    // The payload is 16383 + 3 + 5000 = 21386 bytes. Reading stops at 16384, inside the three-byte
    // character, and a cut listing still counts as success.
    control("listing", std::string(16383, 'a') + "\xE2\x82\xAC" + std::string(5000, 'b'));
    std::wstring listing;
    EXPECT_EQ(run(false, &listing), "(no error)");
    EXPECT_EQ(listing, std::wstring(16383, L'a') + L"\uFFFD");
}

TEST_F(ZipImportRunnerProcess, NeverEndingHelperIsTerminated)
{
    control("hang");
    // Two seconds replace the default of sixty, so the test does not wait a full minute for the
    // helper to be ended.
    EXPECT_EQ(run(true, nullptr, 2000), kTimedOut);
}

TEST_F(ZipImportRunnerProcess, MissingProgramOrQuotedPathNeverStarts)
{
    // In this mode a started helper would succeed and leave a report, so the absence of the report
    // proves that none ran.
    control("listing", "x\n");
    fs::path archiveWithQuote = dir_ / "a\"b.zip";
    // Called directly because run() has its archive name built in.
    EXPECT_EQ(messageOf([&] { runZipImportHelper(program_, archiveWithQuote, output_, false); }),
              "Invalid archive path.");
    EXPECT_FALSE(fs::exists(appFolder_ / "fake-helper-report.txt"));
    // Removed only now: the first half needs the program in place, so that its refusal can come
    // from the quote alone.
    fs::remove(program_);
    EXPECT_EQ(run(false), kCouldNotStart);
}

#endif
