// DOS names and paths from arbitrary text: validation gives either a well-formed
// 11-byte name that survives its own display form, or one of the four sentences;
// aliases use only their alphabet and are free in their folder; path resolution on a
// valid image fails only with sentences.
#include "diskfs/dos_name.h"
#include "diskfs/fat16_volume.h"
#include "host/host_fs.h"
#include "host/utf8.h"
#include "tests/fuzz/fuzz_disk.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

bool isKnownNameSentence(const char* message)
{
    for (const char* known : {dosname_messages::kEmpty, dosname_messages::kBadCharacter, dosname_messages::kBadLength,
                              dosname_messages::kReserved}) {
        if (std::strcmp(message, known) == 0)
            return true;
    }
    return false;
}

void checkName(const std::string& text)
{
    DosName name;
    try {
        name = normalizeDosName(text);
    } catch (const std::runtime_error& error) {
        require(isKnownNameSentence(error.what()));
        return;
    }
    require(name[0] != ' ');
    for (char c : name)
        require(c == ' ' || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                std::strchr("_$~!#%&-{}()@'`", c) != nullptr);
    require(normalizeDosName(formatEntryName(name)) == name);
}

void checkAlias(const std::wstring& text)
{
    std::string stem = sanitizeAliasStem(text);
    require(!stem.empty());
    for (char c : stem)
        require(c == '_' || c == '-' || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
}

void checkPaths(const std::string& text, bool isFolder)
{
    static const DiskImage& image = fuzzdisk::baseDisk();
    static const Fat16Volume volume{DiskImageView(image)};
    uint32_t folder = 0;
    try {
        folder = volume.resolveFolder(text);
    } catch (const std::runtime_error&) {
    }
    try {
        volume.resolveItem(text);
    } catch (const std::runtime_error&) {
    }
    DosName unique = volume.uniqueDosName(folder, hostPathFromUtf8(text), isFolder);
    require(normalizeDosName(formatEntryName(unique)) == unique);
    require(!volume.nameExists(folder, unique));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    checkName(text);
    checkAlias(util_wide_from_utf8(text));
    if (text.find('\0') == std::string::npos)
        checkPaths(text, data[0] & 1);
    return 0;
}
