// Platform-neutral half of the host file layer; the platform files supply
// open, 64-bit seek and tell, and commit.
#include "host/host_file.h"
#include "host/host_file_stream.h"

int host_file_reposition(HostFile* file);  // platform file: seek to the current position

// C streams require a reposition between reading and writing. The first operation needs none, and
// a failed seek leaves last_op unchanged, so the next call tries again.
static bool switch_direction(HostFile* file, HostFile::LastOp next)
{
    if (file->last_op != HostFile::LastOp::None && file->last_op != next) {
        if (host_file_reposition(file) != 0)
            return false;
    }
    file->last_op = next;
    return true;
}

int32_t util_file_read(HostFile* file, void* buffer, int32_t length)
{
    // A null buffer is accepted only with length 0.
    if (!file || length < 0 || (!buffer && length > 0))
        return -1;
    if (!switch_direction(file, HostFile::LastOp::Read))
        return -1;
    size_t got = std::fread(buffer, 1, static_cast<size_t>(length), file->stream);
    // Fewer bytes at the end of the file is no error: asking for 512 with 100 left returns 100. A
    // real error is cleared so that it does not taint later reads.
    if (got < static_cast<size_t>(length) && std::ferror(file->stream)) {
        std::clearerr(file->stream);
        return -1;
    }
    return static_cast<int32_t>(got);
}

int32_t util_file_write(HostFile* file, const void* data, int32_t length)
{
    if (!file || !file->writable || length < 0 || (!data && length > 0))
        return -1;
    if (!switch_direction(file, HostFile::LastOp::Write))
        return -1;
    size_t put = std::fwrite(data, 1, static_cast<size_t>(length), file->stream);
    // Unlike a read, any shortfall is -1, even though some bytes may have been accepted.
    if (put < static_cast<size_t>(length)) {
        std::clearerr(file->stream);
        return -1;
    }
    return static_cast<int32_t>(put);
}

bool util_file_flush(HostFile* file)
{
    return file && std::fflush(file->stream) == 0;
}

bool util_file_writable(const HostFile* file)
{
    return file && file->writable;
}

// Ends the caller's ownership: the pointer is invalid afterwards.
void util_file_close(HostFile* file)
{
    if (!file)
        return;
    std::fflush(file->stream);
    std::fclose(file->stream);
    delete file;
}
