#include "tools/media-run/file_backend.h"

FileBackend::~FileBackend()
{
    for (HostFile* file : files_)
        util_file_close(file);
}

bool FileBackend::mountDrive(const std::wstring& path, int drive, bool writable)
{
    if (!unmountDrive(drive))
        return false;
    files_[slot(drive)] = util_file_open(path.c_str(), writable);
    if (drive == 0x80)
        ++hardDiskGeneration_;
    return files_[slot(drive)] != nullptr;
}

bool FileBackend::unmountDrive(int drive)
{
    if (drive == 0x80)
        ++hardDiskGeneration_;
    HostFile*& file = files_[slot(drive)];
    bool flushed = !file || !util_file_writable(file) || util_file_commit(file);
    util_file_close(file);
    file = nullptr;
    return flushed;
}

bool FileBackend::flushDrive(int drive)
{
    HostFile* file = files_[slot(drive)];
    return !file || !util_file_writable(file) || util_file_commit(file);
}
