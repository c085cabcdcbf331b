/*
 * Drives a DOS guest through its keyboard and screen: text is typed, emulated time is run, and the
 * screen is searched for the sign that the guest has finished. Since old output would satisfy such
 * a search at once, the screen is cleared between commands that print similar text. Disk results
 * can also be read from outside the guest with mtools.
 */
#include "tests/firmware/dos_guest_fixture.h"

#include "tests/support/test_paths.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace fwtest {

std::filesystem::path DosGuestTest::guestCopy(const std::string& name)
{
    const auto copy = dir_ / name;
    std::filesystem::copy_file(testsupport::testDataDir() / "guest" / name, copy,
                               std::filesystem::copy_options::overwrite_existing);
    return copy;
}

bool DosGuestTest::command(const std::string& line, const std::string& until, double seconds)
{
    typeText(line + "\r");
    return runUntilText(until, seconds);
}

bool DosGuestTest::clearScreen(const std::string& prompt)
{
    typeText("cls\r");
    // Waits at most 600 frames, ten seconds of guest time.
    for (int i = 0; i < 600; ++i) {
        runSeconds(1.0 / 60);
        std::string text = screen();
        text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\n'; }), text.end());
        // Blanks and newlines are removed from the screen text but not from the prompt, so a
        // prompt containing either would never match.
        if (!keysPending() && text == prompt)
            return true;
    }
    return false;
}

std::string DosGuestTest::lowerScreen() const
{
    std::string text = screen();
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

#ifndef _WIN32
std::string mtype(const std::filesystem::path& image, const std::string& file)
{
    // Error output is discarded, so a failed read shows up as missing text, not as a message.
    const std::string command = "MTOOLS_SKIP_CHECK=1 mtype -i '" + image.string() + "' ::" + file + " 2>/dev/null";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}
#endif

}  // namespace fwtest
