/*
 * Reads and writes INI values by loading the whole file and passing its bytes through
 * SettingsText. Nothing is cached, so each call sees the file as it is on disk. Integer reads
 * build on string reads, and a write parses the old content, changes one key and rewrites
 * everything.
 */
#include "host/profile_file.h"

#include "host/settings_text.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace {

std::optional<std::vector<uint8_t>> readBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::optional<std::wstring> hostReadProfileString(const std::filesystem::path& file, const std::wstring& section,
                                                  const std::wstring& key)
{
    std::optional<std::vector<uint8_t>> bytes = readBytes(file);
    if (!bytes)
        return std::nullopt;
    std::optional<std::wstring> found = SettingsText::fromBytes(*bytes).value(section, key);
    // The profile functions cut a value at their buffer's end.
    if (found && found->size() > 32'767)
        found->resize(32'767);
    return found;
}

uint32_t hostReadProfileInt(const std::filesystem::path& file, const std::wstring& section, const std::wstring& key,
                            uint32_t fallback)
{
    std::optional<std::wstring> text = hostReadProfileString(file, section, key);
    // The fallback passes through int and back unchanged: 0xFFFFFFFF becomes -1 and returns as
    // 0xFFFFFFFF.
    return text ? static_cast<uint32_t>(profileInteger(*text, static_cast<int>(fallback))) : fallback;
}

bool hostWriteProfileString(const std::filesystem::path& file, const std::wstring& section, const std::wstring& key,
                            const std::wstring& value)
{
    // A missing file starts as empty text, so the first write creates it.
    SettingsText text = SettingsText::fromBytes(readBytes(file).value_or(std::vector<uint8_t>{}));
    text.set(section, key, value);
    std::vector<uint8_t> bytes = text.toBytes();
    // Opening truncates the file, so the old content must have been read before this point.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Flushing pushes buffered bytes out now, so a failed write shows in the stream state returned
    // below.
    out.flush();
    return static_cast<bool>(out);
}
