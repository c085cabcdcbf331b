/*
 * Keeps one open host file per drive slot, null when the slot is empty, and closes whatever
 * remains on destruction.
 */
#include "tools/media-run/file_backend.h"

FileBackend::~FileBackend()
{
    for (HostFile* file : files_)
        util_file_close(file);
}

bool FileBackend::mountDrive(const std::wstring& path, DriveNumber drive, bool writable)
{
    // The old image is released first; if its flush fails, the new one is not opened and the slot
    // stays empty.
    if (!unmountDrive(drive))
        return false;
    files_[drive.slot()] = util_file_open(path.c_str(), writable);
    if (drive == kDriveC)
        ++hardDiskGeneration_;
    return files_[drive.slot()] != nullptr;
}

bool FileBackend::unmountDrive(DriveNumber drive)
{
    if (drive == kDriveC)
        ++hardDiskGeneration_;
    HostFile*& file = files_[drive.slot()];
    // Only writable files need a commit, and it must come before the close.
    bool flushed = !file || !util_file_writable(file) || util_file_commit(file);
    util_file_close(file);
    file = nullptr;
    return flushed;
}

bool FileBackend::flushDrive(DriveNumber drive)
{
    HostFile* file = files_[drive.slot()];
    return !file || !util_file_writable(file) || util_file_commit(file);
}
