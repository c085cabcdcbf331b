// Main Memory, ROM devices and the machine layer around them.
#include "pc/memory.h"
#include "pc/bus.h"
#include "pc/pc.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// The step of 7 is odd, so the bytes repeat only after 256 and a read that is off by a few
// addresses gives a different value.
std::vector<uint8_t> numbered_image(size_t size)
{
    std::vector<uint8_t> image(size);
    for (size_t i = 0; i < size; ++i) {
        image[i] = static_cast<uint8_t>(i * 7 + 1);
    }
    return image;
}

TEST(FillPattern, FirstBytesOfTheMemorySeed)
{
    std::array<uint8_t, 4> bytes{};
    memory_fill_pattern(bytes.data(), bytes.size(), RAM_FILL_SEED);
    // The next test expects these same four bytes at addresses 0 to 3 of a fresh machine.
    EXPECT_EQ(bytes, (std::array<uint8_t, 4>{0x01, 0x39, 0xC6, 0x41}));
}

TEST(MainMemory, FreshMachineHoldsThePatternAndResetKeepsMemory)
{
    ASSERT_TRUE(pc_create());
    ASSERT_TRUE(pc_init());
    EXPECT_EQ(bus_mem_read(0), 0x01);
    EXPECT_EQ(bus_mem_read(1), 0x39);
    EXPECT_EQ(bus_mem_read(2), 0xC6);
    EXPECT_EQ(bus_mem_read(3), 0x41);
    // A value written by the guest side tells a reset that keeps memory from one that fills it
    // again; the processor does go back to FFFF:0000.
    bus_mem_write(0x12345, 0x77);
    ASSERT_TRUE(pc_reset());
    EXPECT_EQ(bus_mem_read(0x12345), 0x77);
    EXPECT_EQ(bus_mem_read(0), 0x01);
    EXPECT_EQ(cpu_registers()->cs, 0xFFFF);
    EXPECT_EQ(cpu_registers()->ip, 0);
    EXPECT_EQ(bus_clock_hz(), PC_CLOCK_HZ);
    pc_destroy();
    EXPECT_EQ(bus_device_count(), 0);
}

TEST(MainMemory, DeviceOperationsMatchDirectAccess)
{
    ASSERT_TRUE(pc_create());
    ASSERT_TRUE(pc_init());
    // Main memory is the first device on the bus, so it has index 0 and a ROM added after
    // pc_create gets index 1.
    Device* ram = bus_device_at(0);
    ASSERT_NE(ram, nullptr);
    ram->ops->mem_write(ram, 0x40000, 0x99);
    EXPECT_EQ(bus_mem_read(0x40000), 0x99);
    // 0x100000 is the first address past 1 MB, where reads give all ones.
    EXPECT_EQ(ram->ops->mem_read(ram, 0x100000), 0xFF);
    ram->ops->mem_write(ram, 0x100000, 0x12);  // beyond 1 MB: ignored
    EXPECT_EQ(bus_io_read(0x3FF), 0xFF);
}

TEST(Rom, WritesAreIgnoredAndReadsShowTheImage)
{
    const auto image = numbered_image(8192);
    ASSERT_TRUE(pc_create());
    ASSERT_EQ(bus_register(rom_create(0xFE000, image.data(), 8192), "bios"), 1);
    ASSERT_TRUE(pc_init());
    const uint8_t first = image[0];
    // Writes a value that is sure to differ from the image, so an accepted write would show in the
    // next read.
    bus_mem_write(0xFE000, static_cast<uint8_t>(first + 1));
    EXPECT_EQ(bus_mem_read(0xFE000), first);
    // 0xFFFF0 is where the processor starts after a reset; it lies 0x1FF0 bytes into a ROM based
    // at 0xFE000.
    EXPECT_EQ(bus_mem_read(0xFFFF0), image[0x1FF0]);
    EXPECT_EQ(bus_mem_read(0xFFFFF), image[0x1FFF]);
    EXPECT_EQ(image[0], first);  // the caller's buffer is never written
    // Below the ROM is still RAM.
    bus_mem_write(0xFDFFF, 0x42);
    EXPECT_EQ(bus_mem_read(0xFDFFF), 0x42);
    pc_destroy();
}

// A ROM claims whole paragraphs of 16 bytes. The 1-byte image takes 0xFD800 to 0xFD80F, and the
// 21-byte image takes 0xE0000 to 0xE001F, with its last byte at 0xE0014 and all ones from 0xE0015.
TEST(Rom, PartialLastParagraphReadsAllOnesPastTheImage)
{
    const auto system = numbered_image(8192);
    const std::vector<uint8_t> disk_rom = {0xC3};
    const auto odd = numbered_image(21);
    ASSERT_TRUE(pc_create());
    bus_register(rom_create(0xFE000, system.data(), 8192), "bios");
    bus_register(rom_create(0xFD800, disk_rom.data(), 1), "diskrom");
    bus_register(rom_create(0xE0000, odd.data(), 21), "odd");
    ASSERT_TRUE(pc_init());
    EXPECT_EQ(bus_mem_read(0xFD800), 0xC3);
    for (uint32_t address = 0xFD801; address <= 0xFD80F; ++address) {
        // Writing 0 first shows that no RAM answers here: it would read back as 0 and not 0xFF.
        bus_mem_write(address, 0x00);
        EXPECT_EQ(bus_mem_read(address), 0xFF) << std::hex << address;
    }
    // The next paragraph is RAM again.
    bus_mem_write(0xFD810, 0x5E);
    EXPECT_EQ(bus_mem_read(0xFD810), 0x5E);
    EXPECT_EQ(bus_mem_read(0xE000F), odd[15]);
    EXPECT_EQ(bus_mem_read(0xE0014), odd[20]);
    EXPECT_EQ(bus_mem_read(0xE0015), 0xFF);
    EXPECT_EQ(bus_mem_read(0xE001F), 0xFF);
    pc_destroy();
}

TEST(Rom, InitFailsWithoutAnImage)
{
    const std::vector<uint8_t> image(16, 0x90);
    // A null pointer with a size and a valid pointer with size 0. Creating and registering the ROM
    // passes in both cases, and the failure appears in pc_init.
    for (const auto& [data, size] : {std::pair<const uint8_t*, uint32_t>{nullptr, 16}, {image.data(), 0}}) {
        ASSERT_TRUE(pc_create());
        bus_register(rom_create(0xF0000, data, size), "rom");
        EXPECT_FALSE(pc_init());
        pc_destroy();
    }
}

TEST(PcRun, ZeroCyclesRunNothingAndOneCycleRunsOneStep)
{
    std::vector<uint8_t> image(8192, 0x90);  // NOPs
    ASSERT_TRUE(pc_create());
    bus_register(rom_create(0xFE000, image.data(), 8192), "bios");
    ASSERT_TRUE(pc_init());
    // The budget is checked before an instruction starts, and a started instruction always
    // finishes. A budget of 0 therefore runs nothing, while a budget of 1 runs a whole NOP and
    // reports its 3 clocks.
    EXPECT_EQ(cpu_run(0), 0u);
    EXPECT_EQ(cpu_registers()->ip, 0);
    // One NOP fetched from the ROM at FFFF:0000.
    EXPECT_EQ(cpu_run(1), 3u);
    EXPECT_EQ(cpu_registers()->ip, 1);
    EXPECT_EQ(bus_clock_count(), 3u);
    pc_destroy();
}

TEST(PcReset, FailingDeviceResetLeavesTheProcessorAlone)
{
    ASSERT_TRUE(pc_create());
    auto* failing = bus_new<Device>();
    // Static because the device keeps only a pointer to the table, which has to outlive this
    // statement.
    static const DeviceOps failing_ops = {.reset = [](Device*) { return false; }};
    failing->ops = &failing_ops;
    bus_register(failing, "failing");
    EXPECT_FALSE(pc_init());
    // A marker that a processor reset would replace with 0. It survives only if pc_reset gives up
    // on the failing device before it touches the processor.
    cpu_registers()->ip = 0x1234;
    EXPECT_FALSE(pc_reset());
    EXPECT_EQ(cpu_registers()->ip, 0x1234);
    pc_destroy();
}

}  // namespace
