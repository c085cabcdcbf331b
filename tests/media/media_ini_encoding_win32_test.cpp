/*
 * Runs a media store over one hand-encoded settings text per encoding, sends one request that
 * makes it save, and reads the file back through GetPrivateProfileStringW. The bytes are built
 * here rather than by the store, so the input does not depend on its writer. Each encoding gets a
 * fresh StoreRig, and the store is later destroyed and reopened on the same folder.
 */
#ifdef _WIN32
// "media.ini" in each encoding the profile functions read: after one settings write
// the profile functions read the same values, and the next start mounts the same C:
// with the same labels.
#include "tests/media/media_store_fixture.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace fs = std::filesystem;
using namespace mediatest;

namespace {

enum class Encoding { Utf16Le, Utf16Be, Ansi };

// U+00E9 becomes E9 00 in little endian and 00 E9 in big endian, each text behind its byte order
// mark; ANSI text gets no mark.
std::vector<uint8_t> encoded(const std::wstring& text, Encoding encoding)
{
    if (encoding == Encoding::Ansi) {
        BOOL lossy = FALSE;
        // A null buffer makes this call return only the byte count; passing the text's own length
        // keeps a terminator out of it.
        int length =
            WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, &lossy);
        std::string bytes(static_cast<size_t>(length), '\0');
        WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), bytes.data(), length, nullptr,
                            &lossy);
        EXPECT_FALSE(lossy) << "the ANSI code page cannot hold the text";
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }
    const bool big = encoding == Encoding::Utf16Be;
    std::vector<uint8_t> bytes = big ? std::vector<uint8_t>{0xFE, 0xFF} : std::vector<uint8_t>{0xFF, 0xFE};
    for (wchar_t unit : text) {
        bytes.push_back(static_cast<uint8_t>(big ? unit >> 8 : unit & 0xFF));
        bytes.push_back(static_cast<uint8_t>(big ? unit & 0xFF : unit >> 8));
    }
    return bytes;
}

std::wstring profileValue(const fs::path& ini, const wchar_t* section, const wchar_t* key)
{
    wchar_t buffer[512] = {};
    // The default tells an absent key from one with an empty value.
    GetPrivateProfileStringW(section, key, L"(missing)", buffer, 512, ini.c_str());
    return buffer;
}

TEST(MediaIniEncoding, OneSettingsWriteKeepsWhatTheFileSays)
{
    const std::wstring diskName = L"disque-\u00e9t\u00e9.img";
    const std::wstring text = L"[Drives]\r\nC=Media\\" + diskName +
                              L"\r\n[Names]\r\nA=D\u00e9marrage\r\nC=Disque \u00e9t\u00e9\r\n[ReadOnly]\r\nC=0\r\n";
    const struct {
        const char* name;
        Encoding encoding;
    } cases[] = {{"UTF-16 LE", Encoding::Utf16Le}, {"UTF-16 BE", Encoding::Utf16Be}, {"ANSI", Encoding::Ansi}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        StoreRig rig;
        const fs::path ini = rig.data / "media.ini";
        fs::create_directories(rig.data / "Media");
        testsupport::writeFile(rig.data / "Media" / diskName, smallHardDisk(5));
        testsupport::writeFile(ini, encoded(text, row.encoding));
        // Shows the bytes are readable before the store touches them, so a later mismatch comes
        // from the store's write.
        ASSERT_EQ(profileValue(ini, L"Names", L"C"), L"Disque \u00e9t\u00e9");

        rig.open();
        ASSERT_EQ(fs::path(rig.status.drives[2].imagePath).filename().wstring(), diskName);
        MediaRequest request;
        // This request's key is absent from the text, so saving it has to add a section and keep
        // the others.
        request.kind = MediaRequestKind::SetRestoreRemovable;
        request.enabled = true;
        ASSERT_TRUE(rig.store->handleRequest(request).ok);

        EXPECT_EQ(profileValue(ini, L"Drives", L"C"), L"Media\\" + diskName);
        EXPECT_EQ(profileValue(ini, L"Names", L"A"), L"D\u00e9marrage");
        EXPECT_EQ(profileValue(ini, L"Names", L"C"), L"Disque \u00e9t\u00e9");
        EXPECT_EQ(profileValue(ini, L"Preferences", L"RestoreRemovable"), L"1");

        // The old store goes first so that two never share the folder; the cleared status makes
        // the labels come from disk.
        rig.store.reset();
        rig.status = MachineStatus{};
        rig.open();
        EXPECT_EQ(fs::path(rig.status.drives[2].imagePath).filename().wstring(), diskName);
        EXPECT_EQ(rig.status.drives[2].label, L"Disque \u00e9t\u00e9");
        EXPECT_EQ(rig.status.drives[0].label, L"D\u00e9marrage");
    }
}

}  // namespace
#endif
