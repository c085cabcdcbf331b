// Answers a Windows open-file dialog of another process as a person would: the file name
// typed into its name box, then Open. Several files must share one folder: the dialog is
// first taken into that folder, then given the quoted names.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace uidriver {

// True once the dialog took the paths and closed. `error` says what went wrong otherwise.
bool answerOpenDialog(HWND dialog, const std::vector<std::wstring>& paths, std::wstring& error);

}  // namespace uidriver
