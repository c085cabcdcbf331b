// Classifications of offered files kept by path, size and last-write time, so that a file
// is read through once (a hard-disk candidate is read whole) until it changes.
#pragma once

#include "diskfs/media_classification.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

// A file's size and last-write time; a change of either means another file.
struct FileStamp {
    uint64_t bytes = 0;
    std::filesystem::file_time_type written{};
    bool operator==(const FileStamp&) const = default;
};

// Nothing for a folder, a missing path or one whose status cannot be read.
std::optional<FileStamp> fileStamp(const std::filesystem::path& path);

// Files of a hard-disk candidate's size are read whole when classified.
bool readWholeToClassify(uint64_t bytes);

using MediaClassifier = std::function<MediaClassification(const std::filesystem::path&)>;

// What classifying a file ended in: the classification, or the text of its error.
struct ClassificationOutcome {
    std::optional<MediaClassification> classification;
    std::string error;
    // False after an error on a file that cannot be opened now (held by another
    // program, say): its next offer reads it again.
    bool keepable = true;
    // The classification, or the error thrown again.
    MediaClassification take() const;
};

// Runs the classifier and catches its error; safe on any thread.
ClassificationOutcome classifyCatching(const std::filesystem::path& path, const MediaClassifier& classify);

class ClassificationCache {
public:
    const ClassificationOutcome* find(const std::wstring& path, const FileStamp& stamp) const;
    // Replaces whatever was kept for the path.
    void keep(const std::wstring& path, const FileStamp& stamp, ClassificationOutcome outcome);

private:
    struct Entry {
        FileStamp stamp;
        ClassificationOutcome outcome;
    };
    std::map<std::wstring, Entry> entries_;
};
