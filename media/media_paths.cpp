#include "media/media_paths.h"

#include "host/host_fs.h"
#include "media/utf8_text.h"

#include <cwctype>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr wchar_t kSeparator = static_cast<wchar_t>(fs::path::preferred_separator);

bool isSeparator(wchar_t ch)
{
    return ch == L'\\' || ch == L'/';
}

std::wstring canonicalLowerText(const fs::path& path)
{
    std::error_code error;
    fs::path canonical = fs::weakly_canonical(path, error);
    if (error)
        throw fs::filesystem_error("weakly_canonical", path, error);
    std::wstring text = hostWideText(canonical);
    // A trailing separator names the same folder, except at a root.
    std::wstring root = hostWideText(canonical.root_path());
    while (text.size() > root.size() && isSeparator(text.back()))
        text.pop_back();
    for (wchar_t& ch : text)
        ch = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(ch)));
    return text;
}

}  // namespace

bool isPathWithinFolder(const fs::path& path, const fs::path& folder)
{
    std::wstring pathText = canonicalLowerText(path);
    std::wstring folderText = canonicalLowerText(folder);
    if (pathText == folderText)
        return true;
    std::wstring prefix = folderText;
    if (prefix.empty() || !isSeparator(prefix.back()))
        prefix += kSeparator;
    return pathText.size() > prefix.size() && pathText.compare(0, prefix.size(), prefix) == 0;
}

bool isPlainRelativePath(const std::wstring& value)
{
    if (value.empty() || isSeparator(value.front()))
        return false;
    if (value.size() >= 2 && value[1] == L':')
        return false;
    if (hostPathFromWide(value).has_root_name() || hostPathFromWide(value).has_root_directory())
        return false;
    size_t begin = 0;
    while (begin <= value.size()) {
        size_t end = begin;
        while (end < value.size() && !isSeparator(value[end]))
            ++end;
        if (value.compare(begin, end - begin, L"..") == 0)
            return false;
        begin = end + 1;
    }
    return true;
}

fs::path joinSavedPath(const fs::path& folder, const std::wstring& value)
{
    fs::path joined = folder;
    size_t begin = 0;
    while (begin <= value.size()) {
        size_t end = begin;
        while (end < value.size() && !isSeparator(value[end]))
            ++end;
        if (end > begin)
            joined /= hostPathFromWide(value.substr(begin, end - begin));
        begin = end + 1;
    }
    return joined;
}

bool sameRecentPath(const std::wstring& a, const std::wstring& b)
{
    auto folded = [](const std::wstring& text) {
        std::wstring out;
        // A network prefix's two leading separators are its root name, not a run.
        size_t kept = text.size() >= 2 && isSeparator(text[0]) && isSeparator(text[1]) ? 2 : 0;
        for (wchar_t ch : text) {
            if (isSeparator(ch)) {
                if (out.size() >= kept && !out.empty() && out.back() == L'\\')
                    continue;
                ch = L'\\';
            }
            out += ch;
        }
        return out;
    };
    return folded(a) == folded(b);
}

std::wstring lastPathComponent(const std::wstring& path)
{
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring widenMessage(const char* text)
{
    return wideFromUtf8Text(text ? text : "");
}
