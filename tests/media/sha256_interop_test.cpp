// The portable SHA-256 agrees with coreutils' sha256sum on random files.
#include <gtest/gtest.h>

#ifdef _WIN32

TEST(Sha256Interop, RunsOnLinuxOnly)
{
    GTEST_SKIP() << "sha256sum is a Linux program";
}

#else

#include "media/sha256.h"
#include "tests/support/temp_dir.h"

#include <cstdio>
#include <random>
#include <string>

namespace {

// Returns the 64 hex digits that sha256sum prints before the file name. If the pipe cannot be
// opened the result is empty, which matches no digest and so fails the comparison.
std::string sha256sumOf(const std::filesystem::path& file)
{
    std::string command = "sha256sum -b '" + file.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return {};
    char buffer[256] = {};
    size_t got = fread(buffer, 1, sizeof buffer - 1, pipe);
    pclose(pipe);
    return std::string(buffer, got).substr(0, 64);
}

TEST(Sha256Interop, MatchesSha256sum)
{
    testsupport::TempDir dir;
    // A fixed seed gives the same bytes on every run, so a failing length can be repeated.
    std::mt19937 random(33);
    // Padding needs at least 9 bytes: 55 fill one 64-byte block exactly, 56 spill into a second,
    // and 119 and 120 do the same one block later.
    for (size_t n : {0u, 1u, 55u, 56u, 63u, 64u, 119u, 120u, 511u, 70001u, 3000000u}) {
        std::vector<unsigned char> data(n);
        for (unsigned char& byte : data)
            byte = static_cast<unsigned char>(random());
        std::filesystem::path file = dir / ("r" + std::to_string(n) + ".bin");
        testsupport::writeFile(file, data);
        EXPECT_EQ(sha256Hex(sha256Portable(data)), sha256sumOf(file)) << n;
    }
}

}  // namespace

#endif
