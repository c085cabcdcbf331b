/*
 * Builds the bridge's binary replies and takes apart download requests and frames. Numbers are
 * little-endian: appendU16 and appendU32 write them, readU32 reads them back. A parsed request
 * yields the offset that makeChunkFrame can take to cut one piece from a download. Malformed
 * requests and frames give nothing rather than an exception.
 */
#include "session/backend/web_service_replies.h"

#include <algorithm>

namespace {

void appendU16(std::string& out, uint32_t value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void appendU32(std::string& out, uint32_t value)
{
    appendU16(out, value & 0xFFFF);
    appendU16(out, value >> 16);
}

uint32_t readU32(std::string_view bytes, size_t at)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value |= uint32_t(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
    return value;
}

}  // namespace

std::string makeErrorPage(std::string_view message)
{
    std::string page("RM1", 3);
    page.push_back('\0');
    appendU16(page, 1);
    page.push_back('\0');
    page.append("Roamer", 6);
    page.push_back('\0');
    page.append(message);
    page.append(3, '\0');
    return page;
}

std::string makeChunkFrame(std::string_view download, uint32_t offset)
{
    // An offset past the end gives 0 instead of letting the unsigned subtraction wrap. For 50,000
    // bytes at offset 48,000 this is 2,000; at offset 0 it is 24,000, which fits the 16-bit length
    // field.
    const size_t length = offset <= download.size() ? std::min(download.size() - offset, kDownloadChunkMaxBytes) : 0;
    std::string frame("NF2", 3);
    frame.append(3, '\0');
    appendU32(frame, static_cast<uint32_t>(download.size()));
    appendU32(frame, offset);
    appendU16(frame, static_cast<uint32_t>(length));
    if (length > 0)
        frame.append(download.substr(offset, length));
    return frame;
}

bool isDownloadRequest(std::string_view request)
{
    return request.starts_with(kDownloadRequestPrefix);
}

std::optional<DownloadRequest> parseDownloadRequest(std::string_view request)
{
    if (!isDownloadRequest(request))
        return std::nullopt;
    const std::string_view rest = request.substr(kDownloadRequestPrefix.size());
    const size_t bang = rest.find('!');
    if (bang == std::string_view::npos || bang == 0)
        return std::nullopt;
    uint64_t offset = 0;
    for (char c : rest.substr(0, bang)) {
        if (c < '0' || c > '9')
            return std::nullopt;
        offset = offset * 10 + uint64_t(c - '0');
        // Checked after each digit, so the 64-bit value cannot overflow however long the number
        // is.
        if (offset > UINT32_MAX)
            return std::nullopt;
    }
    // "!GET!24000!a!b" gives offset 24000 and id "a!b": the first bang ends the number, and the id
    // may be empty.
    return DownloadRequest{static_cast<uint32_t>(offset), std::string(rest.substr(bang + 1))};
}

bool looksLikeDownloadFrame(std::string_view output)
{
    return output.size() >= 4 && output.substr(0, 3) == "NF2" && output[3] == '\0';
}

std::optional<std::string_view> downloadFramePayload(std::string_view output)
{
    if (!looksLikeDownloadFrame(output) || output.size() < kDownloadFrameHeaderBytes)
        return std::nullopt;
    // Bytes 6 to 9 hold the payload length, where makeChunkFrame puts the download's total.
    const uint32_t length = readU32(output, 6);
    if (length != output.size() - kDownloadFrameHeaderBytes || length > kDownloadMaxBytes)
        return std::nullopt;
    return output.substr(kDownloadFrameHeaderBytes);
}
