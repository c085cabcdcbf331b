// The banner AUTOEXEC.BAT prints at start and the README.TXT in the root of C:,
// brought up to date where they still hold texts an earlier set-up wrote.
#pragma once

#include <optional>
#include <string>
#include <string_view>

extern const std::string_view kCurrentBanner;  // LF line ends
extern const std::string_view kCurrentReadme;  // CR LF line ends

// AUTOEXEC.BAT with an old banner replaced by the current one, or the current banner
// added after a known closing block; CR LF line ends throughout. Nothing when the
// file matches no known form.
std::optional<std::string> updateStartupBanner(std::string_view autoexecText);

// Whether README.TXT is the old one this system wrote.
bool isReplaceableReadme(std::string_view readmeText);
