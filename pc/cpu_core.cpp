// 8088 processor core: the step, prefixes, the 4-byte prefetch queue, interrupt
// acceptance and entry, reset, and the run loop of the machine layer.
//
// Emulated: instruction results, execution clocks from tables, bus clocks at 2 per
// byte, a prefetch queue refilled from each instruction's idle clocks, REP iterations
// as separate steps, the single-step trap and the one-instruction interrupt shadow
// after MOV SS, POP SS and STI. A halted processor waits for an interrupt, idling up
// to the next device timer event in one step. Not emulated: the bus cycle timing
// inside an instruction, wait states, NMI.
#include "pc/cpu_decode.h"

CpuState cpu;

namespace {

constexpr uint8_t kSingleStepVector = 1;

// A run of prefix bytes longer than this ends the step; the scan then continues at the
// next step with the prefixes kept and no interrupt taken in between. No real program
// comes near it; it only keeps a step from scanning a whole segment of prefixes.
constexpr uint32_t kMaxPrefixesPerStep = 32;
// Clocks charged for such a partial step (a prefix byte takes 2 clocks to decode).
constexpr uint32_t kPrefixClocks = 2;

bool is_string_opcode(uint8_t opcode)
{
    return (opcode >= 0xA4 && opcode <= 0xA7) || (opcode >= 0xAA && opcode <= 0xAF);
}

bool is_compare_string(uint8_t opcode)
{
    return opcode == 0xA6 || opcode == 0xA7 || opcode == 0xAE || opcode == 0xAF;
}

void begin_instruction()
{
    cpu.start_ip = cpu.regs.ip;
    cpu.data_segment = CPU_SEG_DS;
    cpu.stack_segment = CPU_SEG_SS;
    cpu.repeat = 0;
}

// Scans prefixes up to the opcode byte and answers its table entry; null when the run
// of prefixes was cut short. Prefix bytes are the ones without a handler: ES: CS: SS:
// DS: (26 2E 36 3E) set both segment latches, F2 and F3 the repeat latch, and LOCK (F0)
// and F1 do nothing on a single processor.
inline const CpuOpcode* scan_prefixes()
{
    for (uint32_t count = 0; count < kMaxPrefixesPerStep; ++count) {
        const uint8_t byte = cpu_fetch_byte();
        const CpuOpcode& entry = cpu_opcode_table[byte];
        if (entry.handler != nullptr) {
            return &entry;
        }
        if ((byte & 0xE7) == 0x26) {
            cpu.data_segment = cpu.stack_segment = static_cast<uint8_t>((byte >> 3) & 3);  // ES CS SS DS
        } else if (byte == CPU_PREFIX_REPNE || byte == CPU_PREFIX_REP) {
            cpu.repeat = byte;
        }
    }
    cpu.clocks += kMaxPrefixesPerStep * kPrefixClocks;
    return nullptr;
}

// count queued bytes from CS:(IP + first) on, as a little-endian word.
uint32_t read_code_bytes(uint32_t first, uint32_t count)
{
    uint32_t bytes = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint16_t offset = static_cast<uint16_t>(cpu.regs.ip + first + i);
        bytes |= static_cast<uint32_t>(bus_mem_read(cpu_linear(cpu.regs.cs, offset))) << (8 * i);
    }
    return bytes;
}

// Fills the queue from the step's idle clocks (never making the step longer): each
// byte from CS:(IP + queue length), 2 bus clocks each, up to 4 queued.
inline void refill_queue()
{
    const int32_t idle = static_cast<int32_t>(cpu.clocks - cpu.bus_clocks) / 2;
    const uint32_t room = 4 - cpu.queue_length;
    if (idle <= 0 || room == 0) {
        return;
    }
    const uint32_t count = static_cast<uint32_t>(idle) < room ? static_cast<uint32_t>(idle) : room;
    if (cpu.regs.ip + cpu.queue_length + count > 0x10000) {
        cpu_queue_materialize();  // the queue wraps in its segment: keep real bytes
        cpu.queue_copied = 1;
    }
    if (cpu.queue_copied) {
        cpu.queue_bytes |= read_code_bytes(cpu.queue_length, count) << (8 * cpu.queue_length);
    }
    cpu.queue_length += count;
    cpu.bus_clocks += 2 * count;
}

inline uint32_t finish_step()
{
    if (cpu.flush) {
        cpu.flush = 0;
        cpu.queue_bytes = 0;
        cpu.queue_length = 0;
        cpu.queue_copied = 0;
    } else {
        refill_queue();
    }
    return cpu.clocks > cpu.bus_clocks ? cpu.clocks : cpu.bus_clocks;
}

// A halted processor waits for an interrupt. With nothing pending it idles up to the
// next device timer event (or idle_limit) in one step: no interrupt can arrive before a
// timer fires, so this equals waiting clock by clock.
uint32_t halted_step(uint32_t idle_limit)
{
    if (cpu_flag(CPU_FLAG_IF) && bus_intr_asserted()) {
        const int32_t vector = bus_int_ack();
        if (vector >= 0) {
            cpu.clocks = 1;
            cpu_interrupt(static_cast<uint8_t>(vector));
            return finish_step();
        }
    }
    const uint64_t until_timer = bus_clocks_to_next_timer();
    const uint64_t idle = until_timer < idle_limit ? until_timer : idle_limit;
    return idle > 0 ? static_cast<uint32_t>(idle) : 1;
}

// Starts a new instruction: prefixes, then the opcode's table entry (the handler
// decodes the rest). False when a long run of prefixes ends the step first.
inline bool start_instruction()
{
    if (!cpu.prefix_run) {
        begin_instruction();
    }
    cpu.prefix_run = 0;
    const CpuOpcode* entry = scan_prefixes();
    if (entry == nullptr) {
        cpu.prefix_run = 1;
        return false;
    }
    const uint8_t opcode = entry->opcode;
    if (cpu.repeat && !is_string_opcode(opcode)) {
        if (opcode == 0xF6 || opcode == 0xF7) {
            cpu.negate_quotient = 1;
        }
        cpu.repeat = 0;
    }
    cpu.opcode = opcode;
    cpu.handler = entry->handler;
    cpu.base_clocks = entry->base_clocks;
    return true;
}

// One step (see cpu_step). idle_limit bounds a halted step.
inline uint32_t run_step(uint32_t idle_limit)
{
    cpu.clocks = 0;
    cpu.bus_clocks = 0;
    if (cpu.halted) {
        return halted_step(idle_limit);
    }
    const uint16_t flags_at_start = cpu.regs.flags;
    if (cpu.repeat == 0 || cpu.prefix_run) {
        if (!start_instruction()) {
            return finish_step();  // no interrupt between a prefix and its instruction
        }
    }

    if (cpu.repeat == 0) {
        cpu.handler();
        cpu.clocks += cpu.base_clocks;
    } else if (cpu.regs.cx == 0) {
        cpu.clocks = 1;
        cpu.repeat = 0;
    } else {
        cpu.handler();
        cpu.clocks += cpu.base_clocks;
        --cpu.regs.cx;
        if (is_compare_string(cpu.opcode)) {
            const bool zf = cpu_flag(CPU_FLAG_ZF);
            if ((cpu.repeat == CPU_PREFIX_REP && !zf) || (cpu.repeat == CPU_PREFIX_REPNE && zf)) {
                cpu.repeat = 0;
            }
        }
    }
    // Only a trap, the end of an interrupt shadow or a request on INTR needs the check.
    const uint32_t flags = cpu.regs.flags;
    if (((flags_at_start | flags) & CPU_FLAG_TF) | cpu.interrupt_shadow |
        (flags & (static_cast<uint32_t>(bus_intr_line) << 9))) {
        cpu.trap_armed = (flags_at_start & CPU_FLAG_TF) ? 1 : 0;
        cpu_check_interrupts();
    }
    return finish_step();
}

}  // namespace

void cpu_queue_materialize_slow()
{
    cpu.queue_bytes = read_code_bytes(0, cpu.queue_length);
    cpu.queue_copied = 1;
}

void cpu_interrupt(uint8_t vector)
{
    cpu_push16(cpu_normalize_flags(cpu.regs.flags));
    cpu_push16(cpu.regs.cs);
    // An interrupted repeated string instruction restarts at its first prefix.
    cpu_push16(cpu.repeat ? cpu.start_ip : cpu.regs.ip);
    cpu.repeat = 0;
    cpu.regs.flags &= static_cast<uint16_t>(~(CPU_FLAG_IF | CPU_FLAG_TF));
    const uint32_t entry = static_cast<uint32_t>(vector) * 4;
    cpu.regs.ip = static_cast<uint16_t>(bus_mem_read(entry) | (bus_mem_read(entry + 1) << 8));
    cpu.regs.cs = static_cast<uint16_t>(bus_mem_read(entry + 2) | (bus_mem_read(entry + 3) << 8));
    cpu.flush = 1;
    cpu.halted = 0;
}

// End of a step. The single-step trap follows an instruction that began with TF set; a
// maskable interrupt waits while the interrupt shadow holds.
void cpu_check_interrupts()
{
    const bool shadow = cpu.interrupt_shadow != 0;
    cpu.interrupt_shadow = 0;
    if (cpu.trap_armed && cpu_flag(CPU_FLAG_TF)) {
        cpu_interrupt(kSingleStepVector);
        return;
    }
    if (cpu_flag(CPU_FLAG_IF) && !shadow && bus_intr_asserted()) {
        const int32_t vector = bus_int_ack();
        if (vector >= 0) {
            cpu_interrupt(static_cast<uint8_t>(vector));
        }
    }
}

uint32_t cpu_step()
{
    const uint32_t clocks = run_step(cpu.idle_limit);
    cpu_queue_materialize();  // whatever runs before the next step may change memory
    return clocks;
}

uint32_t cpu_run(uint32_t cycles)
{
    uint32_t total = 0;
    while (total < cycles) {
        const uint32_t clocks = run_step(cycles - total);
        total += clocks;
        bus_timer_pending_clocks += clocks;
        if (bus_timer_pending_clocks >= bus_timer_deadline_clocks) {
            cpu_queue_materialize();  // device timers may change memory
            bus_run_timers();
        }
    }
    cpu_queue_materialize();
    return total;
}

void cpu_set_model(int)
{
    cpu.fixed_flags = CPU_FLAGS_FIXED;
}

void cpu_reset()
{
    cpu.regs = CpuRegisters{};
    cpu.regs.cs = 0xFFFF;
    cpu.regs.ip = 0;
    cpu.regs.flags = cpu.fixed_flags;
    cpu.repeat = 0;
    cpu.negate_quotient = 0;
    cpu.flush = 0;
    cpu.halted = 0;
    cpu.interrupt_shadow = 0;
    cpu.trap_armed = 0;
    cpu.prefix_run = 0;
    cpu.queue_bytes = 0;
    cpu.queue_length = 0;
    cpu.queue_copied = 0;
}

CpuRegisters* cpu_registers()
{
    return &cpu.regs;
}

void cpu_add_clocks(int32_t count)
{
    // Unsigned arithmetic: a negative count subtracts, and nothing can overflow.
    cpu.clocks += static_cast<uint32_t>(count);
}

void cpu_set_idle_limit(uint32_t clocks)
{
    cpu.idle_limit = clocks > 0 ? clocks : 1;
}

bool cpu_halted()
{
    return cpu.halted != 0;
}

bool cpu_repeat_active()
{
    return cpu.repeat != 0;
}
