// POSIX side of the host file layer: UTF-8 paths, fseeko/ftello, fsync.
#include "host/host_file.h"
#include "host/host_file_stream.h"
#include "host/utf8.h"

#include <sys/types.h>
#include <unistd.h>
#include <new>
#include <string>

// A zero-offset seek from the current position moves nothing, yet it counts as the positioning
// call that C requires when one stream switches between reading and writing.
int host_file_reposition(HostFile* file)
{
    return fseeko(file->stream, 0, SEEK_CUR);
}

HostFile* util_file_open(const wchar_t* path, bool writable)
{
    if (!path)
        return nullptr;
    // Both modes need an existing file: "r+b" neither creates nor truncates.
    FILE* stream = std::fopen(util_utf8_from_wide(path).c_str(), writable ? "r+b" : "rb");
    if (!stream)
        return nullptr;
    HostFile* file = new (std::nothrow) HostFile{stream, writable};
    // The nothrow new yields null on failure, so the stream can still be closed here instead of
    // leaking.
    if (!file)
        std::fclose(stream);
    return file;
}

int util_file_seek(HostFile* file, int64_t offset, int origin)
{
    if (!file || (origin != UTIL_SEEK_SET && origin != UTIL_SEEK_END))
        return -1;
    file->last_op = HostFile::LastOp::None;
    return fseeko(file->stream, static_cast<off_t>(offset), origin == UTIL_SEEK_END ? SEEK_END : SEEK_SET) == 0 ? 0
                                                                                                                : -1;
}

int64_t util_file_tell(HostFile* file)
{
    return file ? static_cast<int64_t>(ftello(file->stream)) : -1;
}

bool util_file_commit(HostFile* file)
{
    // stdio's own buffer must reach the kernel first, since fsync covers only what the kernel
    // already holds.
    if (!file || !file->writable || std::fflush(file->stream) != 0)
        return false;
    return fsync(fileno(file->stream)) == 0;
}
