// Main Memory and ROM devices.
//
// RAM and the whole paragraphs of a ROM image are mapped with direct host pointers, so
// the processor reaches them without a call; a ROM's partial last paragraph and every
// ROM write go through the device operations.
#include "pc/memory.h"

#include "pc/util.h"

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
    bus_map_io(device, 0, 0xFFFF);
    util_fill_pattern(ram->memory, RAM_BYTES, RAM_FILL_SEED);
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

// Ports that no device claims: reads answer 0xFF, writes vanish.
void note_unclaimed_port(RamDevice* ram, uint16_t port, const char* access)
{
    uint8_t& bits = ram->logged_ports[port >> 3];
    const uint8_t mask = static_cast<uint8_t>(1u << (port & 7));
    if ((bits & mask) == 0) {
        bits |= mask;
        bus_log(BUS_LOG_DEBUG, "unclaimed port %04X %s\n", port, access);
    }
}

uint8_t ram_io_read(Device* device, uint16_t port)
{
    note_unclaimed_port(as_ram(device), port, "read");
    return 0xFF;
}

void ram_io_write(Device* device, uint16_t port, uint8_t)
{
    note_unclaimed_port(as_ram(device), port, "write");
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

}  // namespace

RamDevice* ram_create()
{
    RamDevice* ram = bus_new<RamDevice>();
    ram->flags = DeviceClass::Generic;
    ram->init = ram_init;
    ram->mem_read = ram_mem_read;
    ram->mem_write = ram_mem_write;
    ram->io_read = ram_io_read;
    ram->io_write = ram_io_write;
    return ram;
}

RomDevice* rom_create(uint32_t base, const uint8_t* data, uint32_t size)
{
    RomDevice* rom = bus_new<RomDevice>();
    rom->flags = DeviceClass::Generic;
    rom->base = base;
    rom->data = data;
    rom->size = size;
    rom->init = rom_init;
    rom->mem_read = rom_mem_read;
    rom->mem_write = [](Device*, uint32_t, uint8_t) {};
    return rom;
}
