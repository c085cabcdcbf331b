// blank-fat16-disk: writes a hard disk of CYLINDERS x 16 heads x 63 sectors whose master
// boot record holds the given boot code and one active, empty FAT16 partition (no system
// on it yet), built by the same code as the firmware tests' disks.
#include "tools/guest-kit/guest_disks.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fputs("usage: blank-fat16-disk OUTPUT CYLINDERS MBR_CODE\n", stderr);
        return 2;
    }
    char* end = nullptr;
    const unsigned long cylinders = std::strtoul(argv[2], &end, 10);
    if (!end || *end != '\0' || cylinders < 2 || cylinders > 1024) {
        std::fputs("blank-fat16-disk: CYLINDERS must be 2 to 1024\n", stderr);
        return 2;
    }
    std::ifstream code(argv[3], std::ios::binary);
    if (!code) {
        std::fprintf(stderr, "blank-fat16-disk: cannot read %s\n", argv[3]);
        return 1;
    }
    try {
        const guestdisks::Image mbr{std::istreambuf_iterator<char>(code), std::istreambuf_iterator<char>()};
        const guestdisks::Image image = guestdisks::fat16HardDisk(static_cast<unsigned>(cylinders), mbr);
        std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        out.close();
        if (!out) {
            std::fprintf(stderr, "blank-fat16-disk: cannot write %s\n", argv[1]);
            return 1;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "blank-fat16-disk: %s\n", error.what());
        return 1;
    }
    return 0;
}
