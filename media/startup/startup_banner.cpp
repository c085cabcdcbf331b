/*
 * Rewrites the start-up banner in an AUTOEXEC.BAT text and recognises an outdated README. The
 * batch text is matched with LF line ends against fixed blocks, changed, and turned back to CR LF
 * at the end. A text that matches no block is reported as nothing, so the caller can leave the
 * file alone.
 */
#include "media/startup/startup_banner.h"

#include "media/startup/guest_text.h"

const std::string_view kCurrentBanner =
    "echo Oxbrin Personal Computer 5150\n"
    "echo Oxbrin DOS\n"
    "echo Made by the Oxbrin 5150 project\n"
    "echo.\n";

const std::string_view kCurrentReadme =
    "Oxbrin Personal Computer 5150\r\n"
    "Oxbrin DOS-compatible environment\r\n"
    "\r\n"
    "C: retains saved files between sessions.\r\n"
    "Use GAMES, UTILS, DEV and NET for your software.\r\n"
    "Type DIR to list files. Try MD, CD, COPY and TYPE.\r\n"
    "Separate guest components retain their licenses; see LICENSE.TXT.\r\n"
    "Independent software, not endorsed by original system vendors.\r\n";

namespace {

constexpr std::string_view kBannerA =
    "echo Oxbrin DOS environment\n"
    "ver\n"
    "echo.\n"
    "dir\n";

constexpr std::string_view kBannerB =
    "echo Oxbrin Personal Computer 5150\n"
    "echo Oxbrin DOS\n"
    "echo.\n";

constexpr std::string_view kClosingBlock =
    "@echo off\n"
    "prompt $p$g\n"
    "path C:\\;C:\\DEV\\GWBASIC;C:\\UTILS\\EDITOR;C:\\UTILS\\CALC;C:\\NET\\ROAMER\n"
    "C:\n"
    "cd \\\n"
    "cls\n";

constexpr std::string_view kEchoOffLine = "@echo off\n";

constexpr std::string_view kReadmeFirstLine = "Oxbrin Personal Computer 5150\r\n";
constexpr std::string_view kReadmeOldMarker = "MS-DOS 4.00 is built from MIT-licensed source;";

bool replaceFirst(std::string& text, std::string_view pattern)
{
    size_t at = text.find(pattern);
    if (at == std::string::npos)
        return false;
    text.replace(at, pattern.size(), kCurrentBanner);
    return true;
}

}  // namespace

std::optional<std::string> updateStartupBanner(std::string_view autoexecText)
{
    std::string t = stripCarriageReturns(autoexecText);
    // The current banner has a further line between the second line and the "echo." of kBannerB,
    // so a text already updated does not match again. Without an old banner, the closing block
    // must be the very end of the text.
    if (!replaceFirst(t, kBannerA) && !replaceFirst(t, kBannerB)) {
        if (!std::string_view(t).ends_with(kClosingBlock))
            return std::nullopt;
        t += kCurrentBanner;
    }
    // Compared in lower case, so an "@ECHO OFF" line is not doubled.
    if (!toLowerCase(t).starts_with(kEchoOffLine))
        t.insert(0, kEchoOffLine);
    std::string out;
    out.reserve(t.size() + t.size() / 8);
    for (char c : t) {
        // All CR bytes were stripped above, so no line ends up with two.
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

bool isReplaceableReadme(std::string_view readmeText)
{
    // The current README has the same first line; the old marker tells them apart.
    return readmeText.starts_with(kReadmeFirstLine) && readmeText.find(kReadmeOldMarker) != std::string_view::npos;
}
