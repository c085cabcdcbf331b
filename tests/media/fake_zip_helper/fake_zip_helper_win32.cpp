// Control file "fake-helper.txt" beside the program: the first line is the mode, the
// second the value of a handle the test made inheritable. The program writes
// "fake-helper-report.txt" beside itself: its command line, its current folder and
// whether that handle reached it, one per line (UTF-8). Modes:
//   listing   copies "payload.bin" to the output path (the last argument), exit 0
//   fail2     copies "payload.bin" to the output path plus ".error.txt", exit 2
//   fail3     writes nothing, exit 3
//   hang      never ends
#include "host/utf8.h"

#include <windows.h>

#include <shellapi.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

static fs::path ownFolder()
{
    wchar_t buffer[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    return fs::path(std::wstring(buffer, length)).parent_path();
}

static bool copyFile(const fs::path& from, const fs::path& to)
{
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
    return static_cast<bool>(out);
}

int wmain(int, wchar_t**)
{
    fs::path folder = ownFolder();
    std::ifstream control(folder / "fake-helper.txt");
    std::string mode;
    unsigned long long handleValue = 0;
    control >> mode >> handleValue;

    HANDLE probe = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(handleValue));
    DWORD handleFlags = 0;
    bool inherited =
        handleValue != 0 && GetHandleInformation(probe, &handleFlags) && WaitForSingleObject(probe, 0) == WAIT_OBJECT_0;
    wchar_t current[MAX_PATH];
    DWORD currentLength = GetCurrentDirectoryW(MAX_PATH, current);
    {
        std::ofstream report(folder / "fake-helper-report.txt", std::ios::binary | std::ios::trunc);
        report << util_utf8_from_wide(GetCommandLineW()) << "\n"
               << util_utf8_from_wide(std::wstring(current, currentLength)) << "\n"
               << (inherited ? "inherited" : "not inherited") << "\n";
    }

    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    fs::path output = argc > 0 ? fs::path(argv[argc - 1]) : fs::path();
    LocalFree(argv);
    if (mode == "listing")
        return copyFile(folder / "payload.bin", output) ? 0 : 9;
    if (mode == "fail2") {
        fs::path errorPath = output;
        errorPath += ".error.txt";
        copyFile(folder / "payload.bin", errorPath);
        return 2;
    }
    if (mode == "fail3")
        return 3;
    if (mode == "hang")
        Sleep(INFINITE);
    return 8;
}
