/*
 * Makes distinct file names and writes new files through a MediaHost, reporting failure by
 * exception.
 */
#include "media/durable_files.h"

#include <atomic>
#include <stdexcept>

namespace {

std::atomic<uint32_t> uniqueSequence{0};

}  // namespace

std::wstring makeUniqueName(MediaHost& host, const std::wstring& prefix)
{
    // The atomic increment gives concurrent callers different numbers even within the same tick.
    uint32_t sequence = ++uniqueSequence;
    return prefix + std::to_wstring(host.tickCount()) + L"-" + std::to_wstring(host.processId()) + L"-" +
           std::to_wstring(sequence) + L".img";
}

void writeNewFileFlushed(MediaHost& host, const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    MediaHost::Handle file = host.createNewFile(path);
    // Nothing is deleted here, since the path may hold someone else's file.
    if (file == MediaHost::kNoFile)
        throw std::runtime_error(mediatext::kUpdateNotCreated);
    size_t written = 0;
    bool saved =
        host.writeFile(file, bytes.data(), bytes.size(), written) && written == bytes.size() && host.flushFile(file);
    // A failed close may have lost buffered bytes: the file counts as unsaved then.
    saved = host.closeFile(file) && saved;
    if (!saved) {
        host.deleteFile(path);
        throw std::runtime_error(mediatext::kUpdateNotSaved);
    }
}
