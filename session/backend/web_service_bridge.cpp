/*
 * Answers the guest's web requests through a small state machine advanced by one poll per slice. A
 * new sequence is first recorded, taken on the next poll and then collected until the process
 * ends, times out or sends too much; handled_ and serial_ keep a request from being answered
 * twice. A finished download stays in download_ across sequences, so requests for later offsets
 * are served without a new process.
 */
#include "session/backend/web_service_bridge.h"

#include "session/backend/web_service_replies.h"

#include <array>

namespace {

constexpr uint32_t kStateSubmitted = 1;
constexpr size_t kReadBlockBytes = 65536;

}  // namespace

// Resetting serial_ to -1 makes a request that is still submitted count as new at the next poll.
// fail and finish therefore set serial_ and handled_ again afterwards; otherwise the same request
// would be launched once more.
void WebServiceBridge::stopService(bool dropDownload)
{
    process_.reset();
    reply_.clear();
    handled_ = false;
    serial_ = -1;
    if (dropDownload) {
        download_.clear();
        downloadId_.clear();
    }
}

std::string WebServiceBridge::fail(int32_t sequence, std::string_view message)
{
    stopService(true);
    serial_ = sequence;
    handled_ = true;
    return makeErrorPage(message);
}

std::string WebServiceBridge::poll(uint32_t status, std::string_view request, const std::wstring& baseFolder)
{
    // Status 0x501 is sequence 5 in state 1. The shifted value has at most 24 bits, so it never
    // equals the idle serial_ of -1.
    const auto sequence = static_cast<int32_t>(status >> 8);
    // Also taken when the state leaves submitted, which drops a running process. The cached
    // download is kept, because its next piece is asked for under another sequence.
    if (sequence != serial_ || (status & 0xFF) != kStateSubmitted) {
        process_.reset();
        reply_.clear();
        handled_ = false;
        serial_ = sequence;
        return {};
    }
    if (!handled_)
        return takeRequest(sequence, request, baseFolder);
    return collect(sequence);
}

std::string WebServiceBridge::takeRequest(int32_t sequence, std::string_view request, const std::wstring& baseFolder)
{
    handled_ = true;
    downloading_ = isDownloadRequest(request);
    if (downloading_) {
        const std::optional<DownloadRequest> download = parseDownloadRequest(request);
        if (!download)
            return makeErrorPage(kInvalidDownloadOffset);
        // A later piece comes from the cache alone and must carry the id of the cached download.
        // Offset 0 fetches afresh, even for the same id.
        if (download->offset > 0) {
            if (download->id == downloadId_ && host_.nowMs() <= downloadExpiryMs_)
                return chunkReply(download->offset);
            return makeErrorPage(kDownloadExpired);
        }
        download_.clear();
        downloadId_ = download->id;
    } else {
        download_.clear();
        downloadId_.clear();
    }
    // process_ is null here, so an empty or oversized request gets the same answer as a failed
    // launch.
    if (!request.empty() && request.size() <= kWebRequestMaxBytes)
        process_ = host_.launch(baseFolder, request);
    if (!process_)
        return fail(sequence, kServiceCouldNotStart);
    deadlineMs_ = host_.nowMs() + kServiceTimeLimitMs;
    return collect(sequence);
}

// The end is checked before the pipe: once the process has ended, everything it wrote
// is already in the pipe, so draining the pipe afterwards never cuts the reply short.
// Until it has ended there is no answer yet, even when its pipe is already broken (an
// ending process closes its handles before it shows as ended), so its exit code is
// read only once it has.
std::string WebServiceBridge::collect(int32_t sequence)
{
    if (!process_)
        return {};
    const bool ended = process_->exited();
    for (;;) {
        const std::optional<size_t> waiting = process_->waitingBytes();
        const size_t before = reply_.size();
        if (waiting && *waiting > 0) {
            // A page here comes from fail, which has already released process_, so the loop must
            // not go on.
            if (std::string page = readWaiting(sequence, *waiting); !page.empty())
                return page;
        }
        // A running process gets one pass per poll, so the slice is not held up. The deadline is
        // not applied to one that has ended: its reply counts even when late.
        if (!ended) {
            if (host_.nowMs() > deadlineMs_)
                return fail(sequence, kRequestTimedOut);
            return {};
        }
        // The size comparison ends the loop when bytes are reported waiting but the read yields
        // none.
        if (!waiting || *waiting == 0 || reply_.size() == before)
            break;
    }
    return finish(sequence);
}

std::string WebServiceBridge::readWaiting(int32_t sequence, size_t waiting)
{
    const size_t limit = downloading_ ? kDownloadMaxBytes + kDownloadFrameHeaderBytes : kWebPageMaxBytes;
    // Checked before reading, so reply_ never grows past the limit; a reply of exactly the limit
    // passes.
    if (reply_.size() + waiting > limit)
        return fail(sequence, kResponseTooLarge);
    std::array<char, kReadBlockBytes> block;
    while (waiting > 0) {
        const size_t got = process_->read(block.data(), std::min(waiting, block.size()));
        if (got == 0)
            break;
        reply_.append(block.data(), got);
        waiting -= std::min(waiting, got);
    }
    return {};
}

std::string WebServiceBridge::finish(int32_t sequence)
{
    // The exit code and the reply are taken out before stopService destroys the process and clears
    // reply_. An unknown exit code counts as failure.
    const uint32_t exitCode = process_->exitCode().value_or(1);
    std::string output = std::move(reply_);
    stopService(false);
    serial_ = sequence;
    handled_ = true;
    if (exitCode != 0 || output.size() < kWebReplyMinBytes)
        return makeErrorPage(kFetchFailed);
    if (looksLikeDownloadFrame(output)) {
        const std::optional<std::string_view> payload = downloadFramePayload(output);
        if (!payload)
            return makeErrorPage(kInvalidDownloadLength);
        download_.assign(*payload);
        return chunkReply(0);
    }
    // Needed although readWaiting has a limit: a download request is read under the larger one,
    // yet may bring back an ordinary page.
    if (output.size() > kWebPageMaxBytes)
        return makeErrorPage(kResponseTooLarge);
    return output;
}

std::string WebServiceBridge::chunkReply(uint32_t offset)
{
    if (offset > download_.size())
        return makeErrorPage(kDownloadOffsetOutOfRange);
    // Each piece served renews the lifetime: one sent at 10,000 ms keeps the cache usable up to
    // and including 70,000 ms.
    downloadExpiryMs_ = host_.nowMs() + kDownloadLifetimeMs;
    return makeChunkFrame(download_, offset);
}

WebServiceBridge& processWebServiceBridge()
{
    static WebServiceBridge bridge(platformWebServiceHost());
    return bridge;
}
