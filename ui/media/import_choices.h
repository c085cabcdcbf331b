// The import flow's choice panels: where on C: the items go, what happens when a DOS name
// already exists, and the question about one such name while the import runs. Each table
// pairs the panel's answer ids with their meaning, in the order the panel shows them.
#pragma once

#include "diskfs/dos_import.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ImportDestinationChoice {
    int32_t id = 0;
    const wchar_t* label = L"";
    const char* destination = nullptr;  // none: the user types it
};

struct ImportPolicyChoice {
    int32_t id = 0;
    const wchar_t* label = L"";
    ConflictPolicy policy = ConflictPolicy::KeepBoth;
};

inline constexpr int32_t kTypedDestinationChoice = 105;

const std::vector<ImportDestinationChoice>& importDestinationChoices();
const std::vector<ImportPolicyChoice>& importPolicyChoices();
// The folder of a fixed destination choice; nothing for the typed one or a cancel.
std::optional<std::string> importDestinationForChoice(int32_t choice);
// The policy of a choice; nothing for a cancel.
std::optional<ConflictPolicy> importPolicyForChoice(int32_t choice);

// The question about one conflicting name: every policy but Ask.
const std::vector<ImportPolicyChoice>& conflictChoices();
// The policy of a conflict choice; anything else (Cancel, closed) cancels.
ConflictPolicy conflictPolicyForChoice(int32_t choice);
