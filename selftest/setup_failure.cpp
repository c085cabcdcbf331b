/*
 * Tries the file first and the stream second, and returns the same exit code either way.
 */
#include "selftest/setup_failure.h"

#include <fstream>
#include <system_error>

int32_t reportSetUpFailure(const std::filesystem::path& givenFolder, std::string_view text, std::FILE* errors)
{
    std::error_code error;
    if (std::filesystem::is_directory(givenFolder, error)) {
        std::ofstream failure(givenFolder / "failure.txt", std::ios::binary | std::ios::trunc);
        failure << text << '\n';
        // Flushing now reveals a write error while the stream can still be used.
        if (failure.flush())
            return kExitSelfTestFailed;
    }
    // The explicit length is needed because a string_view may lack a terminator.
    std::fprintf(errors, "%.*s\n", static_cast<int>(text.size()), text.data());
    std::fflush(errors);
    return kExitSelfTestFailed;
}
