/*
 * Classifies host files and remembers how each attempt ended, failures included. fileStamp gives
 * the key that tells whether a file changed, classifyCatching turns the classifier's result or
 * exception into a storable outcome, and take turns that outcome back into a value or a throw. The
 * cache does no locking of its own.
 */
#include "ui/media/classification_cache.h"

#include "diskfs/fat16_volume.h"
#include "host/host_fs.h"

#include <stdexcept>
#include <system_error>
#include <utility>

std::optional<FileStamp> fileStamp(const std::filesystem::path& path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error) || error)
        return std::nullopt;
    FileStamp stamp;
    stamp.bytes = std::filesystem::file_size(path, error);
    if (error)
        return std::nullopt;
    stamp.written = std::filesystem::last_write_time(path, error);
    if (error)
        return std::nullopt;
    return stamp;
}

bool readWholeToClassify(uint64_t bytes)
{
    // Both limits are inclusive.
    return bytes >= fat16::kMinImageBytes && bytes <= fat16::kMaxImageBytes;
}

MediaClassification ClassificationOutcome::take() const
{
    if (!classification)
        throw std::runtime_error(error);
    return *classification;
}

ClassificationOutcome classifyCatching(const std::filesystem::path& path, const MediaClassifier& classify)
{
    ClassificationOutcome outcome;
    try {
        outcome.classification = classify(path);
    } catch (const std::filesystem::filesystem_error& error) {
        // A file-system error says nothing lasting about the contents, so it is marked not to be
        // kept.
        outcome.error = error.what();
        outcome.keepable = false;
    } catch (const std::exception& error) {
        outcome.error = error.what();
        // Opening the file again tells bad contents, worth remembering, from a file that cannot be
        // read now.
        outcome.keepable = openHostFileForReading(path) != nullptr;
    }
    return outcome;
}

const ClassificationOutcome* ClassificationCache::find(const std::wstring& path, const FileStamp& stamp) const
{
    const auto entry = entries_.find(path);
    // An entry with another stamp counts as a miss but stays until keep overwrites it.
    if (entry == entries_.end() || !(entry->second.stamp == stamp))
        return nullptr;
    // Points into the map, so a later keep for the same path changes what the caller sees.
    return &entry->second.outcome;
}

void ClassificationCache::keep(const std::wstring& path, const FileStamp& stamp, ClassificationOutcome outcome)
{
    entries_[path] = Entry{stamp, std::move(outcome)};
}
