// How a self-test that could not be set up ends: no message box, its text in
// "failure.txt" in the folder given on the command line, or on standard error when that
// folder does not exist (or the file cannot be written), and exit code 1.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string_view>

inline constexpr int32_t kExitSelfTestFailed = 1;

// Reports the failure; returns kExitSelfTestFailed.
int32_t reportSetUpFailure(const std::filesystem::path& givenFolder, std::string_view text, std::FILE* errors = stderr);
