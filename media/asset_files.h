// The files the program reads from its assets folder, and where a data folder keeps its
// private copies of them.
#pragma once

#include <filesystem>

inline constexpr char kSystemRomName[] = "glabios.rom";
inline constexpr char kDiskServicesRomName[] = "vxtx.bin";
inline constexpr char kPrivateFloppyName[] = "DOS.img";
inline constexpr char kPrivateHardDiskName[] = "HardDisk.img";
inline constexpr char kPrivateFirmwareFolderName[] = "Firmware";

// In the assets folder.
inline std::filesystem::path floppyTemplatePath(const std::filesystem::path& assets)
{
    return assets / "dos" / "msdos400.img";
}
inline std::filesystem::path hardDiskTemplatePath(const std::filesystem::path& assets)
{
    return assets / "dos" / "system20.img";
}
inline std::filesystem::path firmwareAssetPath(const std::filesystem::path& assets, const char* name)
{
    return assets / "firmware" / name;
}

// In a data folder.
inline std::filesystem::path privateFirmwarePath(const std::filesystem::path& data, const char* name)
{
    return data / kPrivateFirmwareFolderName / name;
}
