/*
 * Implements the path, attribute, new-file and identity operations with Win32 calls. Paths are
 * natively wide, so only UTF-8 input needs decoding. Path resolution and file identity both open a
 * handle that follows links, query it and close it at once, whereas a new file keeps its handle
 * until close or destruction.
 */
#include "host/host_fs.h"

#include "host/utf8.h"

#include <windows.h>

std::wstring hostWideText(const std::filesystem::path& path)
{
    return path.wstring();
}

std::filesystem::path hostPathFromWide(const std::wstring& text)
{
    return std::filesystem::path(text);
}

std::filesystem::path hostPathFromUtf8(const std::string& text)
{
    return std::filesystem::path(util_wide_from_utf8(text));
}

HostAttributes hostAttributes(const std::filesystem::path& path)
{
    DWORD bits = GetFileAttributesW(path.c_str());
    HostAttributes attributes;
    if (bits == INVALID_FILE_ATTRIBUTES)
        return attributes;
    attributes.readable = true;
    // The attributes are those of the link itself, not of its target, so the bit is visible here.
    attributes.reparsePoint = (bits & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    return attributes;
}

HostReadFile openHostFileForReading(const std::filesystem::path& path)
{
    return HostReadFile(util_file_open(path.c_str(), false));
}

HostNewFile::HostNewFile(const std::filesystem::path& path)
{
    // CREATE_NEW fails when the name is taken. Others may read the file while it is being written,
    // but not open it for writing.
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE)
        handle_ = reinterpret_cast<intptr_t>(file);
}

HostNewFile::~HostNewFile()
{
    close();
}

bool HostNewFile::write(const uint8_t* data, size_t length)
{
    if (!isOpen())
        return false;
    HANDLE file = reinterpret_cast<HANDLE>(handle_);
    while (length > 0) {
        // WriteFile takes a 32-bit count, so large buffers go out in pieces of at most 1 GiB: 2.5
        // GiB becomes 1, 1 and 0.5 when each write completes in full.
        DWORD chunk = length > 0x40000000 ? 0x40000000 : static_cast<DWORD>(length);
        DWORD put = 0;
        // A successful write of zero bytes would otherwise repeat forever.
        if (!WriteFile(file, data, chunk, &put, nullptr) || put == 0)
            return false;
        data += put;
        length -= put;
    }
    return true;
}

bool HostNewFile::close()
{
    if (!isOpen())
        return true;
    HANDLE file = reinterpret_cast<HANDLE>(handle_);
    handle_ = kClosed;
    return CloseHandle(file) != 0;
}

namespace {

// The final path of an existing file or folder, links followed; empty when it cannot be had.
std::filesystem::path finalPathOf(const std::filesystem::path& path)
{
    // Zero access is enough to query the handle, and full sharing avoids clashing with other users
    // of the file. FILE_FLAG_BACKUP_SEMANTICS is what allows a folder to be opened.
    HANDLE handle = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return {};
    std::wstring text(32768, L'\0');
    DWORD length = GetFinalPathNameByHandleW(handle, text.data(), static_cast<DWORD>(text.size()),
                                             FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    CloseHandle(handle);
    // On success the length excludes the terminator; when the buffer is too small it is the size
    // needed, so a value at or above the buffer size means the text is unusable.
    if (length == 0 || length >= text.size())
        return {};
    text.resize(length);
    // The UNC form is tested first because it also starts with the shorter prefix.
    // "\\?\UNC\srv\share" becomes "\\srv\share", and "\\?\C:\a" becomes "C:\a".
    if (text.rfind(L"\\\\?\\UNC\\", 0) == 0)
        text = L"\\\\" + text.substr(8);
    else if (text.rfind(L"\\\\?\\", 0) == 0)
        text = text.substr(4);
    return std::filesystem::path(text);
}

}  // namespace

std::optional<HostFileIdentity> hostFileIdentity(const std::filesystem::path& path)
{
    HANDLE handle = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    bool known = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    if (!known)
        return std::nullopt;
    // The two 32-bit halves form one index: high 1 and low 2 give 0x100000002.
    return HostFileIdentity{info.dwVolumeSerialNumber,
                            (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

std::filesystem::path hostResolvedPath(const std::filesystem::path& path)
{
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    // Reports the same operation name as the POSIX version, so callers see one name on both
    // platforms.
    if (error)
        throw std::filesystem::filesystem_error("weakly_canonical", path, error);
    absolute = absolute.lexically_normal();
    // The longest existing prefix is resolved by the file system; the rest is appended.
    std::filesystem::path existing = absolute;
    std::filesystem::path rest;
    // Climbs from the full path until a prefix opens. If only C:\a exists, C:\a\b\c moves "c" and
    // then "b" into rest, and the resolved C:\a gets "b\c" appended.
    while (!existing.empty()) {
        std::filesystem::path resolved = finalPathOf(existing);
        if (!resolved.empty())
            return (rest.empty() ? resolved : resolved / rest).lexically_normal();
        // The root has no parent to climb to, so the loop must end here.
        if (existing == existing.root_path() || !existing.has_relative_path())
            break;
        rest = rest.empty() ? existing.filename() : existing.filename() / rest;
        existing = existing.parent_path();
    }
    // No prefix could be opened, so the normalized absolute path is returned with no links
    // resolved.
    return absolute;
}
