/*
 * Replaces a file under a named mutex derived from its volume and file index. The constructor
 * resolves the path, waits for the mutex and checks that the path still names the same file;
 * commit then writes and flushes a temporary file in the same folder and moves it over the target.
 * The mutex is held from construction to destruction, so contents read from target() in between
 * cannot be outdated by another holder of this lock.
 */
#include "host/file_replacement.h"

#include "host/file_moves.h"
#include "host/process_id.h"

#include <windows.h>

#include <cwchar>
#include <random>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;
using namespace hostreplace;

namespace {

[[noreturn]] void fail(const char* sentence)
{
    throw std::runtime_error(sentence);
}

// The attributes travel along but are left out of the comparison: changing them does not make it
// another file.
struct FileIdentity {
    DWORD volume = 0;
    DWORD indexHigh = 0;
    DWORD indexLow = 0;
    DWORD attributes = 0;
    bool operator==(const FileIdentity& other) const
    {
        return volume == other.volume && indexHigh == other.indexHigh && indexLow == other.indexLow;
    }
};

// Opens the file a path names (links followed) without keeping others from it.
HANDLE openShared(const fs::path& path)
{
    return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool identify(HANDLE file, FileIdentity& identity)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file, &info))
        return false;
    identity = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow, info.dwFileAttributes};
    return true;
}

// The file's final path (links resolved) and identity.
fs::path resolve(const fs::path& path, FileIdentity& identity)
{
    HANDLE file = openShared(path);
    if (file == INVALID_HANDLE_VALUE)
        fail(kCannotRead);
    std::wstring text(32'768, L'\0');
    // On success the length excludes the terminator; a buffer that is too small yields the size
    // needed, hence the length >= size test below.
    DWORD length = GetFinalPathNameByHandleW(file, text.data(), static_cast<DWORD>(text.size()), FILE_NAME_NORMALIZED);
    // Uses the same handle as the path, so both describe one file.
    bool known = identify(file, identity);
    CloseHandle(file);
    if (length == 0 || length >= text.size() || !known)
        fail(kCannotRead);
    if (identity.attributes & FILE_ATTRIBUTE_DIRECTORY)
        fail(kNotAFile);
    text.resize(length);
    // The plain form where there is one: not every library call accepts "\\?\".
    if (text.rfind(L"\\\\?\\UNC\\", 0) == 0)
        text = L"\\\\" + text.substr(8);
    else if (text.rfind(L"\\\\?\\", 0) == 0 && text.size() > 6 && text[5] == L':')
        text = text.substr(4);
    // \\?\C:\a.img has become C:\a.img, and \\?\UNC\srv\share has become \\srv\share. Other forms
    // keep their prefix.
    return fs::path(text);
}

// Gives names such as .disk.img.4312-1-52.tmp: process id, sequence number, random part.
std::wstring temporaryName(const fs::path& target)
{
    static uint64_t sequence = 0;
    static std::mt19937_64 random{std::random_device{}()};
    return L"." + target.filename().wstring() + L"." + std::to_wstring(hostProcessId()) + L"-" +
           std::to_wstring(++sequence) + L"-" + std::to_wstring(random() % 1'000'000'000) + L".tmp";
}

}  // namespace

HostFileReplacement::HostFileReplacement(const fs::path& path)
{
    // One named mutex per file (volume and file index); a waiter that wakes after the
    // file was replaced holds the old file's mutex: it then takes the new file's.
    for (;;) {
        // Resolved afresh on each pass, because a replaced file has a new identity and so another
        // mutex.
        FileIdentity identity;
        target_ = resolve(path, identity);
        wchar_t name[80];
        std::swprintf(name, 80, L"Local\\OxbrinFileReplacement-%08lX-%08lX%08lX", identity.volume, identity.indexHigh,
                      identity.indexLow);
        HANDLE mutex = CreateMutexW(nullptr, FALSE, name);
        if (!mutex)
            fail(kCannotLock);
        DWORD waited = WaitForSingleObject(mutex, INFINITE);
        // An abandoned mutex is owned by this waiter all the same. Its last holder ended early,
        // but the target changes only by the final move, so the lock can be used.
        if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
            CloseHandle(mutex);
            fail(kCannotLock);
        }
        FileIdentity now;
        HANDLE file = openShared(target_);
        bool same = file != INVALID_HANDLE_VALUE && identify(file, now) && now == identity;
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        if (same) {
            lock_ = reinterpret_cast<intptr_t>(mutex);
            // Taken after the wait, so attributes changed by an earlier holder are seen.
            permissions_ = now.attributes;
            break;
        }
        ReleaseMutex(mutex);
        CloseHandle(mutex);
    }
    // A constructor that throws gets no destructor call, so the mutex must be released here.
    if (permissions_ & FILE_ATTRIBUTE_READONLY) {
        HANDLE mutex = reinterpret_cast<HANDLE>(lock_);
        ReleaseMutex(mutex);
        CloseHandle(mutex);
        lock_ = -1;
        fail(kReadOnly);
    }
}

HostFileReplacement::~HostFileReplacement()
{
    if (lock_ == -1)
        return;
    HANDLE mutex = reinterpret_cast<HANDLE>(lock_);
    // A mutex belongs to the thread that waited for it, so the object must be destroyed on the
    // thread that constructed it.
    ReleaseMutex(mutex);
    CloseHandle(mutex);
}

void HostFileReplacement::commit(const std::vector<uint8_t>& bytes)
{
    constexpr DWORD kKeptAttributes =
        FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    // The new file takes the old one's place, so these attributes must be set on it at creation or
    // they would be lost.
    DWORD attributes = permissions_ & kKeptAttributes;
    fs::path temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = target_.parent_path() / temporaryName(target_);
        // CREATE_NEW fails on anything already at the name, a link included.
        file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           attributes ? attributes : FILE_ATTRIBUTE_NORMAL, nullptr);
        // Only a name clash is worth another try; other errors would just repeat.
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (file == INVALID_HANDLE_VALUE)
        fail(kCannotWrite);
    bool written = true;
    const uint8_t* data = bytes.data();
    size_t length = bytes.size();
    while (written && length > 0) {
        // WriteFile takes a 32-bit length, so 2.5 GiB goes out as 1, 1 and 0.5 GiB. Empty input
        // skips the loop and gives an empty file.
        DWORD chunk = length > 0x40000000 ? 0x40000000 : static_cast<DWORD>(length);
        DWORD put = 0;
        // Success with zero bytes counts as failure, or the loop might never end.
        written = WriteFile(file, data, chunk, &put, nullptr) && put > 0;
        data += put;
        length -= put;
    }
    // Flushed before the move, so the name never passes to data still unwritten. Both calls stand
    // on the left to run even after a failed write, and the handle, which shares nothing, must be
    // closed before the move.
    written = FlushFileBuffers(file) && written;
    written = CloseHandle(file) && written;
    if (!written || !hostMoveFileReplacing(temporary, target_)) {
        DeleteFileW(temporary.c_str());
        fail(kCannotWrite);
    }
}
