/*
 * Sorts a path into a media kind by a fixed sequence of tests in which the first match returns.
 * Leading bytes and program extensions come first, then exact and ranged sizes, and the remaining
 * extensions come last, because by then the contents have failed to prove what the name promises.
 * A hard-disk candidate is reopened and validated whole before it gets its kind. The same code
 * builds the open-dialog filter and loads a whole image into memory.
 */
#include "diskfs/media_classification.h"

#include "diskfs/fat16_volume.h"
#include "diskfs/mapped_image_file.h"
#include "host/host_fs.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace {

// Whole multiples of 1,024, from 160 x 1,024 = 163,840 to 1,440 x 1,024 = 1,474,560. Only an exact
// match counts.
constexpr std::array<uint64_t, 5> kFloppyImageBytes = {163'840, 368'640, 737'280, 1'228'800, 1'474'560};

// An ISO 9660 volume descriptor starts at 32,768 with a type byte and "CD001".
constexpr uint64_t kIsoMagicOffset = 32'769;
// The magic fills offsets 32,769 to 32,773, so a file of this size holds all five bytes.
constexpr uint64_t kIsoMinimumBytes = 32'775;

MediaClassification classified(MediaKind kind, uint64_t size, const wchar_t* description)
{
    MediaClassification result;
    result.kind = kind;
    result.byteSize = size;
    result.description = description;
    return result;
}

// Compares exactly, so the extension must already be in lower case and include its dot.
bool isOneOf(const std::wstring& extension, std::initializer_list<std::wstring_view> list)
{
    return std::find(list.begin(), list.end(), extension) != list.end();
}

// From the final component's last dot; none for a name whose only dot comes first.
std::wstring lowerCaseExtension(const std::filesystem::path& path)
{
    std::wstring extension = hostWideText(path.filename().extension());
    for (wchar_t& c : extension) {
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    return extension;
}

// Moves the file position. A failed seek or a read shorter than five bytes counts as no magic.
bool hasIsoMagic(HostFile* file)
{
    char magic[5] = {};
    return util_file_seek(file, static_cast<int64_t>(kIsoMagicOffset), UTIL_SEEK_SET) == 0 &&
           util_file_read(file, magic, 5) == 5 && std::memcmp(magic, "CD001", 5) == 0;
}

}  // namespace

MediaClassification classifyMediaFile(const std::filesystem::path& path, ImageAccess access)
{
    if (std::filesystem::is_directory(hostStatus(path)))
        return classified(MediaKind::WindowsFolder, 0, L"Windows folder");

    uint64_t size = hostFileSize(path);
    HostReadFile file = openHostFileForReading(path);
    if (!file)
        throw std::runtime_error("The selected file cannot be read.");
    // Zero-filled, so the tests on fixed offsets below stay defined for a file shorter than 512
    // bytes. A short read is accepted; only a negative result is an error.
    std::array<uint8_t, 512> head{};
    if (util_file_read(file.get(), head.data(), static_cast<int32_t>(head.size())) < 0)
        throw std::runtime_error("The selected file cannot be read.");

    const std::wstring extension = lowerCaseExtension(path);
    constexpr const wchar_t* kProgram = L"Program file - copy into C:";
    // The extension alone is enough here: a 1,474,560-byte file named X.COM is a program, not a
    // floppy.
    if (isOneOf(extension, {L".exe", L".com", L".bat"}) || (head[0] == 'M' && head[1] == 'Z'))
        return classified(MediaKind::DosFile, size, kProgram);
    // 03 04 follows PK in an archive with entries; 05 06 is the end record with which an empty
    // archive starts.
    if (head[0] == 'P' && head[1] == 'K' &&
        ((head[2] == 0x03 && head[3] == 0x04) || (head[2] == 0x05 && head[3] == 0x06)))
        return classified(MediaKind::ZipArchive, size, L"ZIP archive - import its contents into C:");
    // Tested before the hard-disk check, since a hybrid ISO can also carry 55 AA at offset 510.
    if (size >= kIsoMinimumBytes && hasIsoMagic(file.get()))
        return classified(MediaKind::OpticalImage, size,
                          L"ISO CD-ROM image - this PC/XT backend has no CD-ROM device or guest driver");
    if (std::find(kFloppyImageBytes.begin(), kFloppyImageBytes.end(), size) != kFloppyImageBytes.end()) {
        if (head[0] == 'Q' && head[1] == 'F' && head[2] == 'I')
            throw std::runtime_error("QCOW images are not raw floppy disks.");
        return classified(MediaKind::FloppyImage, size, L"Raw floppy sector image");
    }
    // Both limits are inclusive, and 55 AA closes the first 512-byte sector. From here a failed
    // validation throws instead of trying the later tests.
    if (size >= fat16::kMinImageBytes && size <= fat16::kMaxImageBytes && head[510] == 0x55 && head[511] == 0xAA) {
        // Closes this handle before the path is opened again for validation.
        file.reset();
        // The temporary mapping or copy lives until the validation call returns, so its bytes stay
        // valid throughout.
        if (access == ImageAccess::Mapped)
            validateHardDiskImage(MappedImageFile(path).view());
        else
            validateHardDiskImage(readImageFile(path));
        return classified(MediaKind::HardDiskImage, size, L"Raw partitioned FAT16 hard disk");
    }
    if (isOneOf(extension, {L".iso", L".cue", L".ccd", L".mdf", L".mds", L".nrg"}))
        return classified(MediaKind::OpticalImage, size,
                          L"Optical images are unavailable: this PC/XT backend has no CD-ROM device or guest driver");
    // Reached only when the contents matched nothing above: a .zip without a PK signature, or a
    // 1,000,000-byte .img without 55 AA.
    if (isOneOf(extension, {L".7z", L".rar", L".vhd", L".vhdx", L".qcow", L".qcow2", L".zip", L".img", L".ima", L".dsk",
                            L".hdd", L".raw", L".vfd", L".flp"}))
        return classified(
            MediaKind::Unsupported, size,
            L"Unsupported or malformed image/archive. Use a raw floppy, partitioned FAT16 disk, or ZIP archive");
    return classified(MediaKind::DosFile, size, L"Ordinary file - copy into C:");
}

std::wstring imageDialogFilter(int kind)
{
    using namespace std::string_literals;
    // The s suffix keeps the embedded NULs; a plain literal would be appended only up to its first
    // one.
    std::wstring filter;
    if (kind == 0)
        filter = L"Raw floppy images (*.img;*.ima;*.dsk;*.vfd;*.flp)\0*.img;*.ima;*.dsk;*.vfd;*.flp\0"s;
    else if (kind == 1)
        filter = L"Raw FAT16 hard disks (*.img;*.hdd;*.raw)\0*.img;*.hdd;*.raw\0"s;
    filter += L"All files (*.*)\0*.*\0\0"s;
    return filter;
}

DiskImage readImageFile(const std::filesystem::path& path)
{
    uint64_t size = hostFileSize(path);
    // Checked before allocating, so an oversized file costs no memory and the length still fits
    // the int32_t that the read takes.
    if (size > fat16::kMaxImageBytes)
        throw std::runtime_error("Images larger than 512 MB are not supported by this PC/XT configuration.");
    HostReadFile file = openHostFileForReading(path);
    if (!file)
        throw std::runtime_error(
            "The image cannot be read. Check permissions and whether another application is using it.");
    DiskImage image(static_cast<size_t>(size));
    // A short count is a failure too, so a partly filled image is never returned.
    if (util_file_read(file.get(), image.data(), static_cast<int32_t>(size)) != static_cast<int32_t>(size))
        throw std::runtime_error("The image changed or could not be fully read.");
    return image;
}
