// 8088 processor core: the step, prefixes, the 4-byte prefetch queue, interrupt
// acceptance and entry, reset.
//
// Emulated: instruction results, execution clocks from tables, bus clocks at 2 per
// byte, a prefetch queue refilled from each instruction's idle clocks, REP iterations
// as separate steps, the single-step trap and the one-instruction interrupt shadow
// after MOV SS, POP SS and STI. Not emulated: the bus cycle timing inside an
// instruction, wait states, NMI.
#include "pc/cpu_internal.h"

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

// Next prefix or opcode byte, from the queue or at CS:IP; IP moves past it.
uint8_t take_opcode_byte()
{
    uint8_t value;
    if (cpu.queue_length > 0) {
        value = cpu.queue[cpu.queue_head];
        cpu.queue_head = (cpu.queue_head + 1) & 3;
        --cpu.queue_length;
    } else {
        cpu.bus_clocks += 2;
        value = bus_mem_read(cpu_linear(cpu.regs.cs, cpu.regs.ip));
    }
    cpu.regs.ip = static_cast<uint16_t>(cpu.regs.ip + 1);
    return value;
}

void begin_instruction()
{
    cpu.start_ip = cpu.regs.ip;
    cpu.negate_quotient = 0;
    cpu.data_segment = CPU_SEG_DS;
    cpu.stack_segment = CPU_SEG_SS;
    cpu.push_pop_segment = CPU_SEG_DS;
    cpu.repeat = 0;
}

// Scans prefixes up to the opcode. False when the run of prefixes was cut short.
bool scan_prefixes()
{
    for (uint32_t count = 0; count < kMaxPrefixesPerStep; ++count) {
        const uint8_t byte = take_opcode_byte();
        switch (byte) {
        case 0x26:
            cpu.data_segment = cpu.stack_segment = CPU_SEG_ES;
            break;
        case 0x2E:
            cpu.data_segment = cpu.stack_segment = CPU_SEG_CS;
            break;
        case 0x36:
            cpu.data_segment = cpu.stack_segment = CPU_SEG_SS;
            break;
        case 0x3E:
            cpu.data_segment = cpu.stack_segment = CPU_SEG_DS;
            break;
        case 0xF0:  // LOCK: no effect on a single processor
        case 0xF1:
            break;
        case CPU_PREFIX_REPNE:
        case CPU_PREFIX_REP:
            cpu.repeat = byte;
            break;
        default:
            cpu.opcode = byte;
            return true;
        }
    }
    cpu.clocks += kMaxPrefixesPerStep * kPrefixClocks;
    return false;
}

// Fills the queue from the step's idle clocks (never making the step longer).
void refill_queue()
{
    const int32_t idle = static_cast<int32_t>(cpu.clocks - cpu.bus_clocks) / 2;
    for (int32_t n = 0; n < idle && cpu.queue_length < 4; ++n) {
        const uint16_t offset = static_cast<uint16_t>(cpu.regs.ip + cpu.queue_length);
        cpu.queue[(cpu.queue_head + cpu.queue_length) & 3] = bus_mem_read(cpu_linear(cpu.regs.cs, offset));
        ++cpu.queue_length;
        cpu.bus_clocks += 2;
    }
}

uint32_t finish_step()
{
    if (cpu.flush) {
        cpu.flush = 0;
        cpu.queue_head = 0;
        cpu.queue_length = 0;
    } else {
        refill_queue();
    }
    return cpu.clocks > cpu.bus_clocks ? cpu.clocks : cpu.bus_clocks;
}

// A halted processor waits for an interrupt. With nothing pending it idles up to the
// next device timer event (or the run loop's budget) in one step: no interrupt can
// arrive before a timer fires, so this equals waiting clock by clock.
uint32_t halted_step()
{
    if (cpu_flag(CPU_FLAG_IF)) {
        const int32_t vector = bus_int_ack();
        if (vector >= 0) {
            cpu.clocks = 1;
            cpu_interrupt(static_cast<uint8_t>(vector));
            return finish_step();
        }
    }
    uint64_t idle = bus_clocks_to_next_timer();
    if (idle > cpu.idle_limit) {
        idle = cpu.idle_limit;
    }
    return idle > 0 ? static_cast<uint32_t>(idle) : 1;
}

}  // namespace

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

// End of every step. The single-step trap follows an instruction that began with TF
// set; a maskable interrupt waits while the interrupt shadow holds.
void cpu_check_interrupts()
{
    const bool shadow = cpu.interrupt_shadow != 0;
    cpu.interrupt_shadow = 0;
    if (cpu.trap_armed && cpu_flag(CPU_FLAG_TF)) {
        cpu_interrupt(kSingleStepVector);
        return;
    }
    if (cpu_flag(CPU_FLAG_IF) && !shadow) {
        const int32_t vector = bus_int_ack();
        if (vector >= 0) {
            cpu_interrupt(static_cast<uint8_t>(vector));
        }
    }
}

uint32_t cpu_step()
{
    cpu.clocks = 0;
    cpu.bus_clocks = 0;
    if (cpu.halted) {
        return halted_step();
    }
    cpu.trap_armed = cpu_flag(CPU_FLAG_TF) ? 1 : 0;
    if (cpu.repeat == 0 || cpu.prefix_run) {
        if (!cpu.prefix_run) {
            begin_instruction();
        }
        cpu.prefix_run = 0;
        if (!scan_prefixes()) {
            cpu.prefix_run = 1;
            return finish_step();  // no interrupt between a prefix and its instruction
        }
        cpu.ea_clocks = 0;
        cpu.consumed = 0;
        if (cpu.repeat && !is_string_opcode(cpu.opcode)) {
            if (cpu.opcode == 0xF6 || cpu.opcode == 0xF7) {
                cpu.negate_quotient = 1;
            }
            cpu.repeat = 0;
        }
        cpu.opcode = cpu_alias_map[cpu.opcode];
        cpu_decode();
        cpu.regs.ip = static_cast<uint16_t>(cpu.regs.ip + cpu.consumed);
    }

    if (cpu.repeat && cpu.regs.cx == 0) {
        cpu.clocks = 1;
        cpu.repeat = 0;
    } else {
        cpu.handler();
        cpu.clocks += cpu.base_clocks;
        if (cpu.repeat) {
            --cpu.regs.cx;
            if (is_compare_string(cpu.opcode)) {
                const bool zf = cpu_flag(CPU_FLAG_ZF);
                if ((cpu.repeat == CPU_PREFIX_REP && !zf) || (cpu.repeat == CPU_PREFIX_REPNE && zf)) {
                    cpu.repeat = 0;
                }
            }
        }
    }
    cpu_check_interrupts();
    return finish_step();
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
    cpu.flush = 0;
    cpu.halted = 0;
    cpu.interrupt_shadow = 0;
    cpu.trap_armed = 0;
    cpu.prefix_run = 0;
    cpu.queue_head = 0;
    cpu.queue_length = 0;
}

CpuRegisters* cpu_registers()
{
    return &cpu.regs;
}

void cpu_add_clocks(int32_t count)
{
    cpu.clocks = static_cast<uint32_t>(static_cast<int32_t>(cpu.clocks) + count);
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
