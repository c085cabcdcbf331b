#include "media/media_paths.h"

#include "host/host_fs.h"
#include "host/utf8_text.h"

#include <cwctype>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr wchar_t kSeparator = static_cast<wchar_t>(fs::path::preferred_separator);

bool isSeparator(wchar_t ch)
{
    return ch == L'\\' || ch == L'/';
}

std::wstring lowerText(const fs::path& path)
{
    std::wstring text = hostWideText(path);
    // A trailing separator names the same folder, except at a root.
    std::wstring root = hostWideText(path.root_path());
    while (text.size() > root.size() && isSeparator(text.back()))
        text.pop_back();
    for (wchar_t& ch : text)
        ch = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(ch)));
    return text;
}

std::wstring canonicalLowerText(const fs::path& path)
{
    return lowerText(hostResolvedPath(path));
}

// A link or junction below the folder may lead anywhere (and not every platform's path
// resolution follows it), so a path through one is not taken as inside.
bool passesThroughLink(const fs::path& path, const fs::path& folder)
{
    size_t folderLength = lowerText(fs::absolute(folder).lexically_normal()).size();
    for (fs::path current = fs::absolute(path).lexically_normal();; current = current.parent_path()) {
        if (lowerText(current).size() <= folderLength)
            return false;
        if (hostAttributes(current).reparsePoint)
            return true;
        if (current == current.parent_path())
            return false;
    }
}

// Whether the path's text is below the folder's, both canonical and lower case (the
// folder itself excluded).
bool textBelow(const std::wstring& pathText, const std::wstring& folderText)
{
    std::wstring prefix = folderText;
    if (prefix.empty() || !isSeparator(prefix.back()))
        prefix += kSeparator;
    return pathText.size() > prefix.size() && pathText.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

bool isPathWithinFolder(const fs::path& path, const fs::path& folder)
{
    std::wstring pathText = canonicalLowerText(path);
    std::wstring folderText = canonicalLowerText(folder);
    if (pathText == folderText)
        return true;
    return textBelow(pathText, folderText) && !passesThroughLink(path, folder);
}

bool isDestinationWithinFolder(const fs::path& path, const fs::path& folder)
{
    std::wstring pathText = canonicalLowerText(path);
    std::wstring folderText = canonicalLowerText(folder);
    if (pathText == folderText || textBelow(pathText, folderText))
        return true;
    // The file system's own answer, whatever the path's text: the path or a folder on
    // its way (each reached as the system reaches it, links and ".." included) is the folder.
    std::optional<HostFileIdentity> folderIdentity = hostFileIdentity(folder);
    if (!folderIdentity)
        return false;
    std::error_code error;
    fs::path current = fs::absolute(path, error);
    if (error)
        throw fs::filesystem_error("absolute", path, error);
    for (;;) {
        if (hostFileIdentity(current) == folderIdentity)
            return true;
        fs::path parent = current.parent_path();
        if (parent.empty() || parent == current)
            return false;
        current = parent;
    }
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

std::wstring widenMessage(const char* text)
{
    return wideFromUtf8Text(text ? text : "");
}
