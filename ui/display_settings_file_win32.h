// "display.ini" in the data folder through the host's profile files.
#pragma once

#include "ui/display_settings.h"

#include <string>
#include <vector>

std::wstring displaySettingsPath(const std::wstring& dataFolder);
// Every key with its default and clamp; a missing file gives the defaults.
DisplaySettings readDisplaySettingsFile(const std::wstring& dataFolder);
// Write failures are ignored: the caller's values stand for the rest of the run.
void writeDisplaySettingsEntries(const std::wstring& dataFolder, const std::vector<ProfileEntry>& entries);
// [Media] HintSeen = "1": the first-run media hint is not shown for this folder.
void markMediaHintSeen(const std::wstring& dataFolder);
