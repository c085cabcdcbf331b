#include "session/session_platform.h"

#include "host/utf8.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

bool ExclusiveFile::open(const fs::path& path)
{
    close();
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    handle_ = fd;
    return true;
}

void ExclusiveFile::close()
{
    if (handle_ != kClosed)
        ::close(static_cast<int>(handle_));
    handle_ = kClosed;
}

bool AppendTextFile::open(const fs::path& path)
{
    close();
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    handle_ = fd;
    return true;
}

void AppendTextFile::writeLine(std::string_view line)
{
    if (handle_ == kClosed)
        return;
    std::string text(line);
    text += '\n';
    ssize_t ignored = ::write(static_cast<int>(handle_), text.data(), text.size());
    (void)ignored;
}

void AppendTextFile::close()
{
    if (handle_ != kClosed)
        ::close(static_cast<int>(handle_));
    handle_ = kClosed;
}

bool copyFileCreateNew(const fs::path& source, const fs::path& target)
{
    std::error_code error;
    if (fs::exists(fs::symlink_status(target, error)))
        return false;
    if (fs::copy_file(source, target, fs::copy_options::none, error) && !error)
        return true;
    // What the failed copy created goes; a file made meanwhile by another copier stays.
    if (error != std::errc::file_exists)
        fs::remove(target, error);
    return false;
}

MoveOutcome moveFileNoReplace(const fs::path& source, const fs::path& target)
{
    // A hard link fails with EEXIST rather than replacing; then the source goes.
    if (::link(source.c_str(), target.c_str()) != 0)
        return errno == EEXIST ? MoveOutcome::TargetExists : MoveOutcome::Failed;
    ::unlink(source.c_str());
    return MoveOutcome::Moved;
}

bool moveFileReplacing(const fs::path& source, const fs::path& target)
{
    return std::rename(source.c_str(), target.c_str()) == 0;
}

void removeFileQuietly(const fs::path& path)
{
    std::error_code error;
    fs::remove(path, error);
}

void clearReadOnlyAttribute(const fs::path& path)
{
    std::error_code error;
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, error);
}

namespace {

std::wstring trimmed(const std::wstring& text)
{
    size_t first = 0;
    size_t last = text.size();
    while (first < last && std::iswspace(text[first]))
        ++first;
    while (last > first && std::iswspace(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

bool sameName(const std::wstring& a, const std::wstring& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::towlower(a[i]) != std::towlower(b[i]))
            return false;
    return true;
}

std::vector<std::wstring> readLines(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<std::wstring> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(util_wide_from_utf8(line));
    }
    return lines;
}

// The section's header line, or -1.
long findSection(const std::vector<std::wstring>& lines, const std::wstring& section)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        std::wstring line = trimmed(lines[i]);
        if (line.size() >= 2 && line.front() == L'[' && line.back() == L']' &&
            sameName(trimmed(line.substr(1, line.size() - 2)), section))
            return static_cast<long>(i);
    }
    return -1;
}

// The key's line inside the section starting after `header`, or -1.
long findKey(const std::vector<std::wstring>& lines, long header, const std::wstring& key, std::wstring* value)
{
    for (size_t i = static_cast<size_t>(header) + 1; i < lines.size(); ++i) {
        std::wstring line = trimmed(lines[i]);
        if (!line.empty() && line.front() == L'[')
            break;
        size_t equals = line.find(L'=');
        if (equals != std::wstring::npos && sameName(trimmed(line.substr(0, equals)), key)) {
            if (value)
                *value = trimmed(line.substr(equals + 1));
            return static_cast<long>(i);
        }
    }
    return -1;
}

}  // namespace

std::optional<std::wstring> readProfileString(const fs::path& file, const std::wstring& section,
                                              const std::wstring& key)
{
    std::vector<std::wstring> lines = readLines(file);
    long header = findSection(lines, section);
    std::wstring value;
    if (header < 0 || findKey(lines, header, key, &value) < 0)
        return std::nullopt;
    return value;
}

bool writeProfileString(const fs::path& file, const std::wstring& section, const std::wstring& key,
                        const std::wstring& value)
{
    std::vector<std::wstring> lines = readLines(file);
    long header = findSection(lines, section);
    if (header < 0) {
        lines.push_back(L"[" + section + L"]");
        header = static_cast<long>(lines.size()) - 1;
    }
    long at = findKey(lines, header, key, nullptr);
    if (at >= 0)
        lines[static_cast<size_t>(at)] = key + L"=" + value;
    else
        lines.insert(lines.begin() + header + 1, key + L"=" + value);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (const std::wstring& line : lines)
        out << util_utf8_from_wide(line) << "\n";
    out.flush();
    return static_cast<bool>(out);
}

void setProcessEnvironment(const std::wstring& name, const std::wstring& value)
{
    ::setenv(util_utf8_from_wide(name).c_str(), util_utf8_from_wide(value).c_str(), 1);
}

uint32_t currentProcessId() { return static_cast<uint32_t>(::getpid()); }

bool beginFineTimerResolution() { return false; }
void endFineTimerResolution() {}
