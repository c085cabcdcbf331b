/*
 * Holds the tables behind three choice panels and turns an answer id back into its meaning by
 * searching the matching table. An id has meaning only within its own panel: 105 is the typed
 * folder among destinations, Ask among import policies, and in no row of the conflict table.
 * Labels and results share a row, so they can be reordered together without touching the lookups.
 */
#include "ui/media/import_choices.h"

const std::vector<ImportDestinationChoice>& importDestinationChoices()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<ImportDestinationChoice> choices{
        {101, L"C:\\GAMES", "C:\\GAMES"}, {102, L"C:\\DEV", "C:\\DEV"},
        {106, L"C:\\NET", "C:\\NET"},     {103, L"C:\\UTILS", "C:\\UTILS"},
        {104, L"C:\\ (root)", "C:\\"},    {kTypedDestinationChoice, L"Current / another DOS folder...", nullptr},
    };
    return choices;
}

const std::vector<ImportPolicyChoice>& importPolicyChoices()
{
    static const std::vector<ImportPolicyChoice> choices{
        {105, L"Ask me for each conflicting item", ConflictPolicy::Ask},
        {101, L"Keep both (use a new DOS name)", ConflictPolicy::KeepBoth},
        {102, L"Merge folders; skip existing files", ConflictPolicy::Merge},
        {103, L"Replace existing items (backup kept)", ConflictPolicy::Replace},
        {104, L"Skip existing items", ConflictPolicy::Skip},
    };
    return choices;
}

std::optional<std::string> importDestinationForChoice(int32_t choice)
{
    for (const ImportDestinationChoice& entry : importDestinationChoices()) {
        // The typed row has a null destination, which must not be made into a std::string;
        // skipping it gives the same empty result as an unknown id.
        if (entry.id == choice && entry.destination != nullptr)
            return entry.destination;
    }
    return std::nullopt;
}

std::optional<ConflictPolicy> importPolicyForChoice(int32_t choice)
{
    for (const ImportPolicyChoice& entry : importPolicyChoices()) {
        if (entry.id == choice)
            return entry.policy;
    }
    return std::nullopt;
}

const std::vector<ImportPolicyChoice>& conflictChoices()
{
    static const std::vector<ImportPolicyChoice> choices{
        {101, L"Keep both with a new DOS name", ConflictPolicy::KeepBoth},
        {102, L"Merge folder / skip existing file", ConflictPolicy::Merge},
        {103, L"Replace this item", ConflictPolicy::Replace},
        {104, L"Skip this item", ConflictPolicy::Skip},
    };
    return choices;
}

ConflictPolicy conflictPolicyForChoice(int32_t choice)
{
    for (const ImportPolicyChoice& entry : conflictChoices()) {
        if (entry.id == choice)
            return entry.policy;
    }
    // Unlike importPolicyForChoice, an unknown id gives a real policy here: 103 gives Replace, 105
    // gives Cancel.
    return ConflictPolicy::Cancel;
}
