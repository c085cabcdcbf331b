// The prefetch queue's memory side: code bytes read as one word, the byte-by-byte
// fetch, copying the queued bytes out of memory, the code window, and word accesses
// split into bytes.
#include "pc/cpu/cpu_queue.h"

#include <algorithm>

uint32_t cpu_read_code_bytes(uint32_t first, uint32_t count)
{
    const uint16_t offset = static_cast<uint16_t>(cpu.regs.ip + first);
    const uint32_t linear = cpu_linear(cpu.regs.cs, offset) & BUS_ADDRESS_MASK;
    const uint8_t* page = bus_page_read[linear >> 12];
    const uint32_t in_page = linear & 0xFFF;
    if (page != nullptr && in_page <= 0x1000 - 4 && offset <= 0x10000 - 4) {
        const uint8_t* p = page + in_page;
        const uint32_t word = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
        return count >= 4 ? word : word & ((1u << (8 * count)) - 1);
    }
    uint32_t bytes = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint16_t byte_offset = static_cast<uint16_t>(offset + i);
        bytes |= static_cast<uint32_t>(bus_mem_read(cpu_linear(cpu.regs.cs, byte_offset))) << (8 * i);
    }
    return bytes;
}

void cpu_open_code_window()
{
    const uint32_t ip = cpu.regs.ip;
    const uint32_t linear = cpu_linear(cpu.regs.cs, static_cast<uint16_t>(ip)) & BUS_ADDRESS_MASK;
    const uint8_t* page = bus_page_read[linear >> 12];
    const uint32_t in_page = linear & 0xFFF;
    constexpr uint32_t kLastInPage = 0x1000 - CPU_MAX_INSTRUCTION_BYTES;
    constexpr uint32_t kLastIp = 0x10000 - CPU_MAX_INSTRUCTION_BYTES;
    if (page == nullptr || in_page > kLastInPage || ip > kLastIp || !cpu.fast_paths) {
        cpu.code = nullptr;
        return;
    }
    // The offsets around IP whose instruction stays in this page, and in the segment.
    const uint32_t first_ip = ip >= in_page ? ip - in_page : 0;
    const uint32_t last_ip = std::min(ip + (kLastInPage - in_page), kLastIp);
    cpu.window_cs = cpu.regs.cs;
    cpu.window_first_ip = first_ip;
    cpu.window_span = last_ip - first_ip;
    cpu.code = page + in_page;
    cpu.window_first_code = cpu.code - (ip - first_ip);
    cpu.code_limit = cpu.window_first_code + cpu.window_span;
}

uint16_t cpu_mem_read16_split(uint16_t base, uint16_t offset)
{
    const uint8_t low = bus_mem_read(cpu_linear(base, offset));
    const uint8_t high = bus_mem_read(cpu_linear(base, static_cast<uint16_t>(offset + 1)));
    return static_cast<uint16_t>(low | (high << 8));
}

void cpu_mem_write16_split(uint16_t base, uint16_t offset, uint16_t value)
{
    const uint32_t low = cpu_linear(base, offset);
    const uint32_t high = cpu_linear(base, static_cast<uint16_t>(offset + 1));
    cpu_queue_note_write(low);
    cpu_queue_note_write(high);
    bus_mem_write(low, static_cast<uint8_t>(value));
    bus_mem_write(high, static_cast<uint8_t>(value >> 8));
}

uint8_t cpu_fetch_byte_queued()
{
    uint8_t value;
    if (cpu.queue_copied) {
        value = static_cast<uint8_t>(cpu.queue_bytes);
        cpu.queue_bytes >>= 8;
        if (--cpu.queue_length == 0) {
            cpu.queue_copied = 0;
        }
    } else {
        // From the queue (no bus cycle) or from memory (2 bus clocks): the same byte.
        value = bus_mem_read(cpu_linear(cpu.regs.cs, cpu.regs.ip));
        if (cpu.queue_length > 0) {
            --cpu.queue_length;
        } else {
            cpu.bus_clocks += cpu_bus_clocks_per_byte;
        }
    }
    cpu.regs.ip = static_cast<uint16_t>(cpu.regs.ip + 1);
    return value;
}

namespace {

// The queued bytes as memory holds them now (oldest in the low 8 bits), through
// cpu.code when it points at CS:IP with room for the whole queue in its page.
uint32_t queued_bytes_in_memory()
{
    if (cpu.code == nullptr || cpu.code > cpu.code_limit) {
        return cpu_read_code_bytes(0, cpu.queue_length);
    }
    const uint8_t* p = cpu.code;
    const uint32_t word = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
    return cpu.queue_length >= 4 ? word : word & ((1u << (8 * cpu.queue_length)) - 1);
}

}  // namespace

bool cpu_queue_uncopy()
{
    if (cpu.queue_bytes != queued_bytes_in_memory()) {
        return false;
    }
    cpu.queue_copied = 0;
    return true;
}

void cpu_queue_materialize_slow()
{
    cpu.queue_bytes = queued_bytes_in_memory();
    cpu.queue_copied = 1;
    cpu.code = nullptr;  // the next instruction's start checks the copies
}
