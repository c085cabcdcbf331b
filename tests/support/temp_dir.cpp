/*
 * Gives a test its own folder under the system's temporary directory, removed with the object, and
 * reads and writes whole files as bytes, throwing when one cannot be opened or written.
 */
#include "tests/support/temp_dir.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <stdexcept>

namespace testsupport {

TempDir::TempDir()
{
    static std::atomic<unsigned> sequence{0};
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = std::filesystem::temp_directory_path() /
                         ("oxb-test-" + std::to_string(stamp) + "-" + std::to_string(++sequence));
        // False means the folder already exists, perhaps from another process with the same stamp,
        // so the next sequence number is tried.
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("create_directory: no fresh temporary folder");
}

TempDir::~TempDir()
{
    std::error_code ec;
    // The error_code form reports no exception, so a file that cannot be deleted does not end the
    // test program from a destructor.
    std::filesystem::remove_all(path_, ec);
}

std::vector<unsigned char> readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("open: " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::filesystem::path& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("write: " + path.string());
}

}  // namespace testsupport
