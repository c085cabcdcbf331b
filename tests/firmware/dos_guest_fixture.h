// Real DOS on our firmware: private copies of the shared FreeDOS floppies, typing
// commands at the prompt and waiting for what they print.
#pragma once

#include "tests/firmware/firmware_fixture.h"

#include <filesystem>
#include <string>

namespace fwtest {

constexpr double kBootSeconds = 60;
constexpr double kCommandSeconds = 30;
inline const char* const kPrompt = "A:\\>";
inline const char* const kPromptOnNewLine = "\nA:\\>";

class DosGuestTest : public FirmwareTest {
protected:
    // A private copy of one of the shared guest images.
    std::filesystem::path guestCopy(const std::string& name);

    // Types a command and waits for the text that shows it finished.
    bool command(const std::string& line, const std::string& until, double seconds = kCommandSeconds);

    // Clears the screen so that the next wait sees only new output.
    bool clearScreen(const std::string& prompt = kPrompt);

    std::string lowerScreen() const;
};

#ifndef _WIN32
// The file's contents as mtools reads them from the image.
std::string mtype(const std::filesystem::path& image, const std::string& file);
#endif

}  // namespace fwtest
