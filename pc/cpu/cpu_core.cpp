// 8088 processor core: the step, prefixes, the 4-byte prefetch queue, interrupt
// acceptance and entry, reset, and the run loop of the machine layer.
//
// Emulated: instruction results, execution clocks from tables, bus clocks at 2 per
// byte, a prefetch queue refilled from each instruction's idle clocks, REP iterations
// as separate steps, the single-step trap and the one-instruction interrupt shadow
// after MOV SS, POP SS and STI. A halted processor waits for an interrupt, idling up
// to the next device timer event in one step. Not emulated: the bus cycle timing
// inside an instruction, wait states, NMI.
#include "pc/cpu/cpu_decode.h"
#include "pc/cpu/cpu_queue.h"

CpuState cpu;

namespace {

constexpr uint8_t kSingleStepVector = 1;

// A run of prefix bytes longer than this ends the step; the scan then continues at the
// next step with the prefixes kept and no interrupt taken in between. No real program
// comes near it; it only keeps a step from scanning a whole segment of prefixes.
constexpr uint32_t kMaxPrefixesPerStep = 32;
// Clocks charged for such a partial step (a prefix byte takes 2 clocks to decode).
constexpr uint32_t kPrefixClocks = 2;

// A prefix byte: ES: CS: SS: DS: (26 2E 36 3E) set both segment latches, F2 and F3 the
// repeat latch, and LOCK (F0) and F1 do nothing on a single processor.
void apply_prefix(uint8_t byte)
{
    if ((byte & 0xE7) == 0x26) {
        cpu.data_segment = cpu.stack_segment = static_cast<uint8_t>((byte >> 3) & 3);  // ES CS SS DS
    } else if (byte == CPU_PREFIX_REPNE || byte == CPU_PREFIX_REP) {
        cpu.repeat = byte;
    }
}

// Continues a run of prefixes up to the opcode byte, at most count more bytes, and
// answers the opcode's table entry; null when the run was cut short (the prefixes stay
// for the next step). The bytes come straight from memory while cpu.code leaves room
// for the longest instruction after them (IP and the queue catch up with each prefix),
// else one at a time.
const CpuOpcode* scan_prefixes(uint32_t count)
{
    for (; count > 0; --count) {
        if (cpu.code > cpu.code_limit) {
            cpu.code = nullptr;
        }
        const uint8_t byte = cpu_fetch_byte();
        const CpuOpcode& entry = cpu_opcode_table[byte];
        if (!entry.prefix) {
            return &entry;
        }
        cpu_fetch_commit(cpu.code);
        apply_prefix(byte);
    }
    cpu.clocks += kMaxPrefixesPerStep * kPrefixClocks;
    cpu.next_step = CpuStep::PrefixRun;
    return nullptr;
}

// Executes the instruction of a table entry reached after prefixes. A REP or REPNE
// prefix makes a string instruction repeat, one iteration per step, and is dropped
// before any other opcode, where it only sets the negate-quotient latch of F6 and F7.
void execute_prefixed(const CpuOpcode& entry)
{
    const uint8_t opcode = entry.opcode;
    cpu.opcode = opcode;
    if (cpu.repeat != 0) {
        if (cpu_is_string_opcode(opcode)) {
            cpu_fetch_commit(cpu.code);  // the opcode byte, when read straight from memory
            cpu.code = nullptr;
            cpu.next_step = CpuStep::Repeat;
            cpu_repeat_iteration();
            return;
        }
        if (opcode == 0xF6 || opcode == 0xF7) {
            cpu.negate_quotient = 1;
        }
        cpu.repeat = 0;
    }
    entry.handler(cpu.code);
    cpu.clocks += entry.base_clocks;
    cpu_end_segment_override();
}

// The handler of a prefix byte as an instruction's first byte: the rest of the
// instruction; start_ip keeps the address of that prefix for an interrupted repetition.
template <uint8_t Prefix>
const uint8_t* run_prefixed_instruction(const uint8_t* operands)
{
    cpu.code = operands;
    cpu_fetch_commit(operands);
    cpu.start_ip = static_cast<uint16_t>(cpu.regs.ip - 1);
    apply_prefix(Prefix);
    const CpuOpcode* entry = scan_prefixes(kMaxPrefixesPerStep - 1);
    if (entry != nullptr) {
        execute_prefixed(*entry);
    }
    return cpu.code;
}

constexpr CpuOpcodeRange kPrefixes[] = {
    {0x26, 0x26, run_prefixed_instruction<0x26>}, {0x2E, 0x2E, run_prefixed_instruction<0x2E>},
    {0x36, 0x36, run_prefixed_instruction<0x36>}, {0x3E, 0x3E, run_prefixed_instruction<0x3E>},
    {0xF0, 0xF0, run_prefixed_instruction<0xF0>}, {0xF1, 0xF1, run_prefixed_instruction<0xF1>},
    {0xF2, 0xF2, run_prefixed_instruction<0xF2>}, {0xF3, 0xF3, run_prefixed_instruction<0xF3>},
};

// A step that starts an instruction (the segment latches are at DS and SS): the first
// byte straight from memory where possible, then its handler (which decodes the rest).
// Handlers add to the step's clocks (or set them, where the base clocks are 0); answers
// the base clocks, which the step adds at its end, so that the handlers' additions need
// not wait for them. code is cpu.code as the step begins, and then as the handler ends.
inline uint32_t run_instruction(const uint8_t*& code)
{
    if (!cpu_code_at_next_instruction(code)) {
        cpu_begin_direct_fetch();
        code = cpu.code;
    }
    // cpu_fetch_byte, with the table index kept in 32 bits on both paths.
    const uint8_t* operands = nullptr;
    uint32_t first_byte;
    if (code != nullptr) {
        operands = code + 1;  // the handler sets cpu.code past the bytes it decodes
        first_byte = *code;
    } else {
        first_byte = cpu_fetch_byte_queued();
    }
    const CpuOpcode& entry = cpu_opcode_table[first_byte];
    code = entry.handler(operands);
    return entry.base_clocks;
}

// A step that continues what an earlier step began: the next iteration of a repeated
// string instruction, or a long run of prefixes (no interrupt comes in between).
void continue_instruction()
{
    if (cpu.next_step == CpuStep::Repeat) {
        cpu_repeat_iteration();
        return;
    }
    cpu.next_step = CpuStep::Start;
    cpu.code = nullptr;  // the queue may hold copies since the last step
    const CpuOpcode* entry = scan_prefixes(kMaxPrefixesPerStep);
    if (entry != nullptr) {
        execute_prefixed(*entry);
    }
}

// A halted processor waits for an interrupt. With nothing pending it idles up to the
// next device timer event (or idle_limit) in one step: no interrupt can arrive before a
// timer fires, so this equals waiting clock by clock.
uint32_t halted_step(uint32_t idle_limit)
{
    if (cpu_flag(CPU_FLAG_IF) && bus_intr_asserted()) {
        const int32_t vector = bus_int_ack();
        if (vector >= 0) {
            cpu.clocks = cpu_halt_wake_clocks;
            cpu_interrupt(static_cast<uint8_t>(vector));
            return cpu_finish_step();
        }
    }
    const uint64_t until_timer = bus_clocks_to_next_timer();
    const uint64_t idle = until_timer < idle_limit ? until_timer : idle_limit;
    return idle > 0 ? static_cast<uint32_t>(idle) : 1;
}

// Ends a step that ran an instruction or an iteration. Only a trap (TF set before and
// after it), the end of an interrupt shadow or a request on INTR with IF set (bit 9 of
// FLAGS) needs the interrupt check; a cut-short run of prefixes lets nothing in.
[[gnu::noinline]] void check_interrupts_after_step(uint32_t trap_at_start)
{
    const uint32_t watched = trap_at_start | (static_cast<uint32_t>(bus_intr_line) << 9);
    if (((cpu.regs.flags & watched) | cpu.interrupt_shadow) != 0 && cpu.next_step != CpuStep::PrefixRun) {
        cpu.trap_armed = trap_at_start != 0 ? 1 : 0;
        cpu_check_interrupts();
    }
}

// code: cpu.code as the instruction ended, and then as the step ends. base_clocks: the
// step's clocks not yet in cpu.clocks.
inline uint32_t end_step(uint32_t trap_at_start, const uint8_t*& code, uint32_t base_clocks = 0)
{
    // Nearly every step has no trap, no shadow and no request: one test rules all out.
    if ((trap_at_start | bus_intr_line | cpu.interrupt_shadow) != 0) {
        check_interrupts_after_step(trap_at_start);
        code = cpu.code;
    }
    return cpu_finish_step(code, base_clocks);
}

// Whether the step continues an instruction or waits halted.
inline bool special_step()
{
    return cpu.next_step != CpuStep::Start;
}

// One step (see cpu_step). idle_limit bounds a halted step.
uint32_t run_special_step(uint32_t idle_limit)
{
    cpu.clocks = 0;
    cpu.bus_clocks = 0;
    if (cpu.next_step == CpuStep::Halted) {
        return halted_step(idle_limit);
    }
    const uint32_t trap_at_start = cpu.regs.flags & CPU_FLAG_TF;
    continue_instruction();
    const uint8_t* code = cpu.code;
    return end_step(trap_at_start, code);
}

// code: cpu.code as the step begins, and then as it ends (kept in a host register
// from one step to the next).
inline uint32_t run_instruction_step(const uint8_t*& code)
{
    cpu.clocks = 0;
    cpu.bus_clocks = 0;
    const uint32_t trap_at_start = cpu.regs.flags & CPU_FLAG_TF;
    const uint32_t base_clocks = run_instruction(code);
    return end_step(trap_at_start, code, base_clocks);
}

}  // namespace

std::span<const CpuOpcodeRange> cpu_prefix_opcodes()
{
    return kPrefixes;
}

void cpu_interrupt(uint8_t vector)
{
    cpu_push16(cpu_normalize_flags(cpu.regs.flags));
    cpu_push16(cpu.regs.cs);
    // An interrupted repeated string instruction restarts at its first prefix.
    cpu_push16(cpu.repeat ? cpu.start_ip : cpu.regs.ip);
    cpu.repeat = 0;
    cpu_end_segment_override();
    cpu.regs.flags &= static_cast<uint16_t>(~(CPU_FLAG_IF | CPU_FLAG_TF));
    const uint32_t entry = static_cast<uint32_t>(vector) * 4;
    const uint16_t ip = static_cast<uint16_t>(bus_mem_read(entry) | (bus_mem_read(entry + 1) << 8));
    cpu.regs.cs = static_cast<uint16_t>(bus_mem_read(entry + 2) | (bus_mem_read(entry + 3) << 8));
    cpu_jump(ip);
    cpu.next_step = CpuStep::Start;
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
    const bool starts_instruction = !special_step();
    const uint8_t* code = cpu.code;
    const uint32_t clocks = starts_instruction ? run_instruction_step(code) : run_special_step(cpu.idle_limit);
    cpu.instructions += starts_instruction ? 1 : 0;
    cpu_queue_materialize();  // whatever runs before the next step may change memory
    cpu.code = nullptr;       // or the registers
    cpu_close_code_window();  // or the memory map
    return clocks;
}

uint32_t cpu_run(uint32_t cycles)
{
    if (cpu.regs.cs != cpu.run_end_cs || cpu.regs.ip != cpu.run_end_ip) {
        cpu.code = nullptr;  // CS:IP changed since the last run
    }
    cpu_close_code_window();  // the memory map may have changed since
    uint32_t total = 0;
    uint64_t instructions = 0;       // counted here, stored once
    const uint8_t* code = cpu.code;  // cpu.code, kept in a register between instruction steps
    while (total < cycles) {
        uint32_t clocks;
        if (!special_step()) [[likely]] {
            clocks = run_instruction_step(code);
            ++instructions;
        } else if (cpu_repeat_burst_possible()) {
            const uint64_t pending = bus_timer_pending_clocks;
            const uint64_t deadline = bus_timer_deadline_clocks;
            const uint64_t to_timer = deadline > pending ? deadline - pending : 0;
            const uint32_t left = cycles - total;
            clocks = cpu_repeat_burst(to_timer < left ? static_cast<uint32_t>(to_timer) : left);
            code = cpu.code;
        } else {
            clocks = run_special_step(cycles - total);
            code = cpu.code;
        }
        total += clocks;
        bus_timer_pending_clocks += clocks;
        if (bus_timer_pending_clocks >= bus_timer_deadline_clocks) [[unlikely]] {
            cpu_queue_materialize();  // device timers may change memory
            bus_run_timers();
            code = cpu.code;
        }
    }
    cpu_queue_materialize();
    cpu.instructions += instructions;
    cpu.run_end_cs = cpu.regs.cs;
    cpu.run_end_ip = cpu.regs.ip;
    return total;
}

void cpu_reset()
{
    cpu.regs = CpuRegisters{};
    cpu.regs.cs = 0xFFFF;
    cpu.regs.ip = 0;
    cpu.regs.flags = CPU_FLAGS_FIXED;
    cpu.repeat = 0;
    cpu_end_segment_override();
    cpu.negate_quotient = 0;
    cpu.flush = 0;
    cpu.next_step = CpuStep::Start;
    cpu.interrupt_shadow = 0;
    cpu.trap_armed = 0;
    cpu.queue_bytes = 0;
    cpu.queue_length = 0;
    cpu.queue_copied = 0;
    cpu.code = nullptr;
    cpu_close_code_window();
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
    return cpu.next_step == CpuStep::Halted;
}

bool cpu_repeat_active()
{
    return cpu.repeat != 0;
}

uint64_t cpu_instruction_count()
{
    return cpu.instructions;
}

void cpu_set_fast_paths(bool enabled)
{
    cpu.fast_paths = enabled ? 1 : 0;
    cpu.code = nullptr;
    cpu_close_code_window();
}
