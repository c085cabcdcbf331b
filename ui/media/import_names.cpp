/*
 * Turns Windows paths and typed text into what the import flow needs for DOS names.
 * programFolderSource picks the name to start from, suggestProgramFolder reduces a name to a short
 * DOS form, and toAsciiDosPath narrows typed text without changing it.
 */
#include "ui/media/import_names.h"

#include "host/host_fs.h"

#include <filesystem>
#include <stdexcept>

namespace {

constexpr size_t kProgramFolderChars = 8;

}  // namespace

std::string toAsciiDosPath(const std::wstring& text)
{
    std::string narrow;
    narrow.reserve(text.size());
    for (wchar_t character : text) {
        // 0x7F is the last code accepted; the check comes before the cast, which could otherwise
        // turn a wider character into a different byte.
        if (static_cast<uint32_t>(character) >= 0x80)
            throw std::runtime_error(kAsciiDosPathError);
        narrow.push_back(static_cast<char>(character));
    }
    return narrow;
}

std::wstring suggestProgramFolder(const std::wstring& pathOrName)
{
    std::wstring kept;
    for (wchar_t character : lastPathComponent(pathOrName)) {
        // The limit counts kept characters, not those read: "my-game 2.0a" gives MYGAME20.
        if (kept.size() == kProgramFolderChars)
            break;
        if (character >= L'a' && character <= L'z')
            kept.push_back(static_cast<wchar_t>(character - L'a' + L'A'));
        else if ((character >= L'A' && character <= L'Z') || (character >= L'0' && character <= L'9') ||
                 character == L'_')
            kept.push_back(character);
    }
    return kept.empty() ? L"PROGRAM" : kept;
}

std::optional<std::wstring> programFolderSource(const std::vector<std::wstring>& paths, bool zip)
{
    // hostStatus is reached only for a single item that is not a ZIP import.
    return programFolderSource(paths, zip, [](const std::filesystem::path& path) { return hostStatus(path).type(); });
}

std::optional<std::wstring> programFolderSource(const std::vector<std::wstring>& paths, bool zip,
                                                const PathTypeCheck& typeOf)
{
    if (paths.empty())
        return std::nullopt;
    std::wstring path = paths.front();
    // "D:\Games\" names the folder Games; a drive's root has no name.
    while (path.size() > 1 && (path.back() == L'\\' || path.back() == L'/') && path[path.size() - 2] != L':')
        path.pop_back();
    std::wstring name = lastPathComponent(path);
    if (zip) {
        const size_t dot = name.rfind(L'.');
        // "TOOLS.V2.ZIP" becomes "TOOLS.V2"; a name whose only dot comes first stays whole.
        if (dot != std::wstring::npos && dot > 0)
            name.resize(dot);
        return name;
    }
    // The count is tested first, so typeOf never runs for several items. It gets the path as
    // given, before trailing separators were trimmed.
    if (paths.size() != 1 || typeOf(hostPathFromWide(paths.front())) != std::filesystem::file_type::directory)
        return std::nullopt;
    return name;
}

bool isBlankText(const std::wstring& text)
{
    // Empty text finds no character either and so counts as blank; a tab does not.
    return text.find_first_not_of(L' ') == std::wstring::npos;
}
