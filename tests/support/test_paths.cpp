#include "tests/support/test_paths.h"

#include "host/utf8.h"

#include <cstdlib>
#include <string>

namespace testsupport {

// The environment wins; the build's own folders are the fallback, so a test program
// also runs on its own (and one test case at a time under CTest).
static std::filesystem::path fromEnv(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return std::filesystem::path(value && *value ? value : fallback);
}

std::filesystem::path sourceDir()
{
    return fromEnv("OXB_SOURCE_DIR", OXB_DEFAULT_SOURCE_DIR);
}
std::filesystem::path binaryDir()
{
    return fromEnv("OXB_BINARY_DIR", OXB_DEFAULT_BINARY_DIR);
}

std::filesystem::path testAsm(const std::string& name)
{
    return binaryDir() / "testasm" / (name + ".bin");
}
std::filesystem::path firmwareDir()
{
    return binaryDir() / "assets" / "firmware";
}

std::filesystem::path testDataDir()
{
    std::filesystem::path dir = fromEnv("OXB_TESTDATA_DIR", OXB_DEFAULT_TESTDATA_DIR);
    std::error_code ec;
    if (dir.empty() || !std::filesystem::is_directory(dir, ec))
        return {};
    return dir;
}

std::filesystem::path guestKitDir()
{
    const std::filesystem::path dir = binaryDir() / "guestkit" / "assets";
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec))
        return {};
    return dir;
}

bool runningInCi()
{
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

std::wstring widePath(const std::filesystem::path& path)
{
#ifdef _WIN32
    return path.wstring();
#else
    return util_wide_from_utf8(path.string());
#endif
}

}  // namespace testsupport
