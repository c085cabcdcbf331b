// Oxbrin486.exe ASSETS_FOLDER: starts the processor engine for the 80486 profile,
// node.exe running engine.mjs from this program's folder, on this program's own
// standard handles, and ends with its exit code. The job that holds this program also
// holds the engine, so closing it ends both.
#include <windows.h>

#include <string>
#include <vector>

namespace {

void report(const wchar_t* message)
{
    const std::wstring line = std::wstring(L"Oxbrin486: ") + message + L"\n";
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::vector<char> text(bytes > 0 ? bytes : 1);
    WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, text.data(), bytes, nullptr, nullptr);
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(bytes > 0 ? bytes - 1 : 0), &written,
              nullptr);
}

std::wstring ownFolder()
{
    std::vector<wchar_t> path(32768);
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    std::wstring full(path.data(), n);
    const size_t cut = full.find_last_of(L"\\/");
    return cut == std::wstring::npos ? L"." : full.substr(0, cut);
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        report(L"usage: Oxbrin486.exe ASSETS_FOLDER");
        return 2;
    }
    const std::wstring folder = ownFolder();
    const std::wstring node = folder + L"\\node.exe";
    std::wstring commandLine =
        L"\"" + node + L"\" --no-warnings \"" + folder + L"\\engine.mjs\" 80486 \"" + argv[1] + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(node.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                        folder.c_str(), &startup, &info)) {
        report(L"node.exe could not start");
        return 1;
    }
    CloseHandle(info.hThread);
    WaitForSingleObject(info.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(info.hProcess, &code);
    CloseHandle(info.hProcess);
    return static_cast<int>(code);
}
