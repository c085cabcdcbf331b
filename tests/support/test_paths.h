// Where tests find the source tree, the build tree and the shared test data.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

std::filesystem::path sourceDir();
std::filesystem::path binaryDir();

// A NASM test program assembled by the build: <build>/testasm/NAME.bin
std::filesystem::path testAsm(const std::string& name);
// Our firmware images as the build assembles them: <build>/assets/firmware
std::filesystem::path firmwareDir();

// The shared test data folder, or an empty path when it is absent. Tests that need it
// call requireTestData(), which fails under CI=true and skips elsewhere.
std::filesystem::path testDataDir();

// The assets folder that the build makes from the shared test data (<build>/guestkit/assets),
// or an empty path when it was not built. Tests that need it call OXB_REQUIRE_GUEST_KIT().
std::filesystem::path guestKitDir();

}  // namespace testsupport

// Inside a test body: skips (or fails in CI) when the shared test data is missing.
#define OXB_REQUIRE_TESTDATA()                                                                 \
    do {                                                                                       \
        if (::testsupport::testDataDir().empty()) {                                            \
            if (::testsupport::runningInCi())                                                  \
                FAIL() << "shared test data not found (set OXB_TESTDATA_DIR); required in CI"; \
            GTEST_SKIP() << "shared test data not found (set OXB_TESTDATA_DIR); skipping";     \
        }                                                                                      \
    } while (0)

// Inside a test body: skips (or fails in CI) when the guest kit was not built.
#define OXB_REQUIRE_GUEST_KIT()                                                                  \
    do {                                                                                         \
        if (::testsupport::guestKitDir().empty()) {                                              \
            if (::testsupport::runningInCi())                                                    \
                FAIL() << "guest kit not built (it needs the shared test data); required in CI"; \
            GTEST_SKIP() << "guest kit not built (it needs the shared test data); skipping";     \
        }                                                                                        \
    } while (0)

namespace testsupport {
bool runningInCi();

// The wide form of a path for the machine's file functions (UTF-8 decoded on POSIX).
std::wstring widePath(const std::filesystem::path& path);
}  // namespace testsupport
