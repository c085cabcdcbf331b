// Win32 side of the host file layer: wide paths opened with full sharing,
// _fseeki64/_ftelli64, _commit.
#include "host/host_file.h"
#include "host/host_file_stream.h"

#include <io.h>
#include <share.h>
#include <stdio.h>

#include <new>

// Leaves the position unchanged, but satisfies the C rule that a positioning call separates reads
// from writes on the same stream.
int host_file_reposition(HostFile* file)
{
    return _fseeki64(file->stream, 0, SEEK_CUR);
}

HostFile* util_file_open(const wchar_t* path, bool writable)
{
    if (!path)
        return nullptr;
    // _SH_DENYNO lets others keep the file open for reading and writing. Neither mode creates a
    // missing file.
    FILE* stream = _wfsopen(path, writable ? L"r+b" : L"rb", _SH_DENYNO);
    if (!stream)
        return nullptr;
    HostFile* file = new (std::nothrow) HostFile{stream, writable};
    if (!file)
        fclose(stream);
    return file;
}

int util_file_seek(HostFile* file, int64_t offset, int origin)
{
    if (!file || (origin != UTIL_SEEK_SET && origin != UTIL_SEEK_END))
        return -1;
    // The seek below is itself a positioning call, so the next operation may be a read or a write.
    file->last_op = HostFile::LastOp::None;
    return _fseeki64(file->stream, offset, origin == UTIL_SEEK_END ? SEEK_END : SEEK_SET) == 0 ? 0 : -1;
}

int64_t util_file_tell(HostFile* file)
{
    return file ? _ftelli64(file->stream) : -1;
}

bool util_file_commit(HostFile* file)
{
    // Flushing comes first because _commit works on the descriptor and cannot see data still in
    // the stream's buffer.
    if (!file || !file->writable || fflush(file->stream) != 0)
        return false;
    return _commit(_fileno(file->stream)) == 0;
}
