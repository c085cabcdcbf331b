// The import flow's two choice panels: where on C: the items go, and what happens when a
// DOS name already exists. Each table is in the order the panel shows it.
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
