// Main Memory and ROM devices.
//
// RAM and the whole paragraphs of a ROM image are mapped with direct host pointers, so
// the processor reaches them without a call; a ROM's partial last paragraph goes
// through its read operation, and writes to a ROM are dropped.
#include "pc/memory.h"

namespace {

RamDevice* as_ram(Device* device)
{
    return static_cast<RamDevice*>(device);
}

RomDevice* as_rom(Device* device)
{
    return static_cast<RomDevice*>(device);
}

bool ram_init(Device* device)
{
    RamDevice* ram = as_ram(device);
    bus_map_mem_direct(device, 0, RAM_BYTES - 1, ram->memory, ram->memory);
    memory_fill_pattern(ram->memory, RAM_BYTES, RAM_FILL_SEED);
    return true;
}

uint8_t ram_mem_read(Device* device, uint32_t address)
{
    return address < RAM_BYTES ? as_ram(device)->memory[address] : 0xFF;
}

void ram_mem_write(Device* device, uint32_t address, uint8_t value)
{
    if (address < RAM_BYTES) {
        as_ram(device)->memory[address] = value;
    }
}

bool rom_init(Device* device)
{
    RomDevice* rom = as_rom(device);
    if (rom->data == nullptr || rom->size == 0) {
        return false;
    }
    const uint32_t last = rom->base + rom->size - 1;
    bus_map_mem(device, rom->base, last);
    // Whole paragraphs of image are read straight from it; a partial last one is not,
    // so reads can never run past the end of the image.
    const uint32_t whole_end = rom->base + (rom->size & ~0xFu);
    if ((rom->base & 0xF) == 0 && whole_end > rom->base) {
        bus_map_mem_direct(device, rom->base, whole_end - 1, rom->data, nullptr);
    }
    return true;
}

uint8_t rom_mem_read(Device* device, uint32_t address)
{
    const RomDevice* rom = as_rom(device);
    const uint32_t offset = address - rom->base;
    return address >= rom->base && offset < rom->size ? rom->data[offset] : 0xFF;
}

const DeviceOps kRamOps = {
    .init = ram_init,
    .mem_read = ram_mem_read,
    .mem_write = ram_mem_write,
};

// Writes to firmware addresses find no mem_write and vanish.
const DeviceOps kRomOps = {
    .init = rom_init,
    .mem_read = rom_mem_read,
};

}  // namespace

void memory_fill_pattern(uint8_t* buffer, size_t length, uint32_t seed)
{
    uint32_t x = seed;
    for (size_t i = 0; i < length; ++i) {
        x = x * 1103515245u + 12345u;
        buffer[i] = static_cast<uint8_t>(x >> 16);
    }
}

RamDevice* ram_create()
{
    RamDevice* ram = bus_new<RamDevice>();
    ram->flags = DeviceClass::Generic;
    ram->ops = &kRamOps;
    return ram;
}

RomDevice* rom_create(uint32_t base, const uint8_t* data, uint32_t size)
{
    RomDevice* rom = bus_new<RomDevice>();
    rom->flags = DeviceClass::Generic;
    rom->base = base;
    rom->data = data;
    rom->size = size;
    rom->ops = &kRomOps;
    return rom;
}
