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
    attributes.reparsePoint = (bits & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    return attributes;
}

HostReadFile openHostFileForReading(const std::filesystem::path& path)
{
    return HostReadFile(util_file_open(path.c_str(), false));
}

HostNewFile::HostNewFile(const std::filesystem::path& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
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
        DWORD chunk = length > 0x40000000 ? 0x40000000 : static_cast<DWORD>(length);
        DWORD put = 0;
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
