/*
 * Gives MediaHost's non-abstract methods their default behaviour by forwarding to the host
 * functions, so platform classes need not repeat them.
 */
#include "media/media_host.h"

#include "host/file_moves.h"
#include "host/process_id.h"
#include "host/profile_file.h"

bool MediaHost::moveFileReplacing(const std::filesystem::path& from, const std::filesystem::path& to)
{
    return hostMoveFileReplacing(from, to);
}

bool MediaHost::copyFileNew(const std::filesystem::path& from, const std::filesystem::path& to)
{
    // The reason for a failure is lost here: callers see false for each outcome other than Done.
    return hostCopyFileNew(from, to) == FileMoveOutcome::Done;
}

bool MediaHost::setNormalAttributes(const std::filesystem::path& path)
{
    return hostSetNormalAttributes(path);
}

std::wstring MediaHost::readProfileString(const std::filesystem::path& iniPath, const std::wstring& section,
                                          const std::wstring& key, const std::wstring& fallback)
{
    // The fallback replaces only a missing value; an empty string that was found is returned as it
    // is.
    return hostReadProfileString(iniPath, section, key).value_or(fallback);
}

uint32_t MediaHost::processId()
{
    return hostProcessId();
}
