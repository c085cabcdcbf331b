/*
 * Wraps std::filesystem queries and folder creation so that failures surface as exceptions
 * carrying the operation's name and the path. Each wrapper calls the error_code overload, then
 * hands a set error to one shared helper that throws. No state is kept between calls, so an answer
 * describes the file system only at the moment of asking.
 */
#include "host/host_fs.h"

#include <system_error>

namespace fs = std::filesystem;

namespace {

[[noreturn]] void failFileSystem(const char* operation, const fs::path& path, const std::error_code& error)
{
    throw fs::filesystem_error(operation, path, error);
}

}  // namespace

std::wstring lastPathComponent(const std::wstring& path)
{
    // Either separator counts, whichever comes last: "a\b/c.txt" gives "c.txt", text without a
    // separator comes back whole, and "a\b\" gives an empty string.
    const size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

fs::file_status hostStatus(const fs::path& path)
{
    std::error_code error;
    fs::file_status status = fs::status(path, error);
    // Tested before the error, because a library may also set the error code for a missing path,
    // which callers must receive as a plain status.
    if (status.type() == fs::file_type::not_found)
        return status;
    if (error)
        failFileSystem("status", path, error);
    return status;
}

uint64_t hostFileSize(const fs::path& path)
{
    std::error_code error;
    uintmax_t size = fs::file_size(path, error);
    if (error)
        failFileSystem("file_size", path, error);
    return static_cast<uint64_t>(size);
}

bool hostExists(const fs::path& path)
{
    std::error_code error;
    bool present = fs::exists(path, error);
    if (error)
        failFileSystem("exists", path, error);
    return present;
}

bool hostCreateDirectory(const fs::path& path)
{
    std::error_code error;
    bool created = fs::create_directory(path, error);
    if (error)
        failFileSystem("create_directory", path, error);
    return created;
}

void hostCreateDirectories(const fs::path& path)
{
    std::error_code error;
    fs::create_directories(path, error);
    if (error)
        failFileSystem("create_directories", path, error);
}

fs::path hostAbsolutePath(const fs::path& path)
{
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    if (error)
        failFileSystem("absolute", path, error);
    return absolute;
}

std::vector<fs::path> hostFolderChildren(const fs::path& path)
{
    std::error_code error;
    std::vector<fs::path> children;
    fs::directory_iterator it(path, error);
    // A failed increment sets error and ends the loop, so a listing cut short throws below instead
    // of being returned as complete.
    for (; !error && it != fs::directory_iterator(); it.increment(error))
        children.push_back(it->path());
    if (error)
        failFileSystem("directory_iterator", path, error);
    return children;
}
