// The bytes the web-service bridge hands the guest browser besides the service's own
// pages: error pages, download chunk frames, and the parsing of "!GET!" requests and
// of the service's download frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

inline constexpr size_t kWebPageMaxBytes = 30000;        // the most the guest's device accepts
inline constexpr size_t kWebReplyMinBytes = 10;          // the least it accepts
inline constexpr size_t kWebRequestMaxBytes = 1023;      // the device's request buffer
inline constexpr size_t kDownloadMaxBytes = 4194304;     // one cached download
inline constexpr size_t kDownloadFrameHeaderBytes = 16;  // "NF2" frames, both directions
inline constexpr size_t kDownloadChunkMaxBytes = 24000;  // payload of one chunk frame
inline constexpr std::string_view kDownloadRequestPrefix = "!GET!";

inline constexpr char kInvalidDownloadOffset[] = "Invalid download offset.";
inline constexpr char kDownloadExpired[] = "Download session expired. Retry the download.";
inline constexpr char kServiceCouldNotStart[] = "Host web service could not start.";
inline constexpr char kResponseTooLarge[] = "Host response exceeded its limit.";
inline constexpr char kRequestTimedOut[] = "Request timed out. Check the Internet connection.";
inline constexpr char kFetchFailed[] = "Fetch failed. Try another site or check the connection.";
inline constexpr char kInvalidDownloadLength[] = "Invalid download length.";
inline constexpr char kDownloadOffsetOutOfRange[] = "Download offset is out of range.";

// "RM1" page with the title "Roamer" and `message` as its one line.
std::string makeErrorPage(std::string_view message);

// Chunk frame: total length, offset and the bytes of `download` from `offset` on, at
// most 24,000 of them. The caller checks offset <= download's length.
std::string makeChunkFrame(std::string_view download, uint32_t offset);

struct DownloadRequest {
    uint32_t offset = 0;
    std::string id;
};
bool isDownloadRequest(std::string_view request);
// "!GET!<decimal offset>!<id>"; nothing when the offset is missing or not a 32-bit
// unsigned decimal number.
std::optional<DownloadRequest> parseDownloadRequest(std::string_view request);

// Whether the service's output starts like a download frame ("NF2" and a zero byte).
bool looksLikeDownloadFrame(std::string_view output);
// The payload of a whole download frame, or nothing when its length field does not
// match the output or exceeds the download limit.
std::optional<std::string_view> downloadFramePayload(std::string_view output);
