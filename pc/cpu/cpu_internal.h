// Inside the 8088: the processor state with its latches, operand access, the prefetch
// queue, the stack, flag helpers, and the handlers that the group opcodes share across
// families. Only the processor's own files (and white-box tests) include this.
#pragma once

#include "pc/bus.h"
#include "pc/cpu/cpu.h"
#include "pc/cpu/cpu_tables.h"

#include <cstddef>
#include <cstdint>

using CpuHandler = void (*)();

// Segment index of the latches and of the segment forms of MOV, PUSH and POP.
constexpr int32_t CPU_SEG_ES = 0;
constexpr int32_t CPU_SEG_CS = 1;
constexpr int32_t CPU_SEG_SS = 2;
constexpr int32_t CPU_SEG_DS = 3;

constexpr uint8_t CPU_PREFIX_REPNE = 0xF2;
constexpr uint8_t CPU_PREFIX_REP = 0xF3;

constexpr uint16_t CPU_FLAGS_ARITH = CPU_FLAG_CF | CPU_FLAG_PF | CPU_FLAG_AF | CPU_FLAG_ZF | CPU_FLAG_SF | CPU_FLAG_OF;

// The first IP of an empty code window (see CpuState).
constexpr uint32_t CPU_NO_WINDOW = 0x10000;

// What the next step does.
enum class CpuStep : uint8_t {
    Start,      // starts a new instruction
    Repeat,     // the next iteration of a repeated string instruction
    PrefixRun,  // continues a long run of prefixes (no interrupt in between)
    Halted,     // HLT: waits for an interrupt
};

// What an instruction's decoding takes from the stream after the opcode: the ModRM
// fields with the memory operand's offset and segment, and the immediates. Handlers
// that take them as an argument get them in host registers; the others read the copy
// in CpuState.
struct CpuOperands {
    uint8_t mod = 0;
    uint8_t reg = 0;  // or the register that an opcode's low three bits name
    uint8_t rm = 0;
    uint8_t imm8 = 0;
    uint16_t ea = 0;  // offset of the ModRM memory operand
    uint16_t imm16 = 0;
    int32_t ea_segment = CPU_SEG_DS;  // segment of the ModRM memory operand
    uint16_t far_segment = 0;
    uint8_t shift_count = 0;
};

// Cache-line aligned, so that the fields each step reads and writes share few lines.
struct alignas(64) CpuState {
    CpuRegisters regs;
    uint16_t zero_word = 0;  // reads as 0 where an address form has no index register
    uint8_t opcode = 0;      // of the last prefixed instruction, after the alias map (REP reads it)
    uint16_t start_ip = 0;   // first byte of the instruction (its first prefix)
    CpuOperands op;
    uint8_t repeat = 0;  // 0, or the REP/REPNE prefix of a string instruction in progress
    int32_t push_pop_segment = CPU_SEG_DS;
    alignas(8) uint32_t clocks = 0;      // execution clocks of the step (one store clears both)
    uint32_t bus_clocks = 0;             // bus transfer clocks of the step
    uint8_t data_segment = CPU_SEG_DS;   // segment index of ordinary memory operands
    uint8_t stack_segment = CPU_SEG_SS;  // segment index of BP-based memory operands
    uint8_t negate_quotient = 0;         // REP/REPNE before F6/F7 (cleared when that instruction ends)
    // The prefetch queue holds the queue_length bytes at CS:IP onwards as they were when
    // fetched. While memory under it is unchanged they are read from memory; before
    // anything can change it (see cpu_queue_materialize) they are copied into
    // queue_bytes, oldest byte in the low 8 bits, queue_copied is set and code cleared.
    uint32_t queue_length = 0;  // 0 to 4
    uint32_t queue_bytes = 0;
    uint8_t queue_copied = 0;
    uint8_t flush = 0;  // control moved: the queue empties at the end of the step
    // The host byte of the next instruction byte while instruction bytes are read
    // straight from memory (see cpu_queue.h), else null. During decoding IP still points
    // at the instruction's first byte; between instructions it points at CS:IP, and
    // the next instruction may start there while it stays at or below code_limit (its
    // longest form then lies in the same directly mapped page and code segment), the
    // last byte of the code window, set only when the window opens.
    const uint8_t* code = nullptr;
    const uint8_t* code_limit = nullptr;
    // The code window: the IP offsets window_first_ip .. + window_span in code segment
    // window_cs whose longest instruction lies in one directly mapped page, the page the
    // last direct fetch after a jump looked up; window_first_code is the host byte of
    // the first. A jump inside it needs no new look-up. Empty (first above any IP)
    // outside cpu_run.
    const uint8_t* window_first_code = nullptr;
    uint32_t window_first_ip = CPU_NO_WINDOW;
    uint32_t window_span = 0;
    uint16_t window_cs = 0;
    uint16_t run_end_cs = 0;  // CS:IP when the last run ended (and cpu.code pointed there)
    uint16_t run_end_ip = 0;

    uint32_t interrupt_shadow = 0;  // MOV SS, POP SS, STI: no interrupt at this step's end
    uint8_t trap_armed = 0;         // TF was set when the step began
    CpuStep next_step = CpuStep::Start;
    uint32_t idle_limit = 1;    // longest halted step
    uint64_t instructions = 0;  // instructions begun (cpu_instruction_count)
    uint8_t fast_paths = 1;     // cpu_set_fast_paths
};

extern CpuState cpu;

// Ends a segment override: ordinary memory operands in DS again, BP-based ones in SS.
// The latches hold their defaults between instructions; a prefixed instruction sets
// them and clears them when it ends (or is interrupted, or its repetition ends).
inline void cpu_end_segment_override()
{
    cpu.data_segment = CPU_SEG_DS;
    cpu.stack_segment = CPU_SEG_SS;
}

// Copies the queued bytes out of memory, so that they keep their fetched values.
[[gnu::cold]] void cpu_queue_materialize_slow();

// ---- Registers ----

// Byte offsets inside CpuRegisters, by register number.
inline constexpr uint8_t cpu_reg8_offsets[8] = {0, 4, 6, 2, 1, 5, 7, 3};  // AL CL DL BL AH CH DH BH
inline constexpr uint8_t cpu_reg16_offsets[8] = {
    offsetof(CpuRegisters, ax), offsetof(CpuRegisters, cx), offsetof(CpuRegisters, dx), offsetof(CpuRegisters, bx),
    offsetof(CpuRegisters, sp), offsetof(CpuRegisters, bp), offsetof(CpuRegisters, si), offsetof(CpuRegisters, di)};
inline constexpr uint8_t cpu_sreg_offsets[4] = {offsetof(CpuRegisters, es), offsetof(CpuRegisters, cs),
                                                offsetof(CpuRegisters, ss), offsetof(CpuRegisters, ds)};

inline uint8_t* cpu_reg8_ptr(uint32_t number)
{
    return reinterpret_cast<uint8_t*>(&cpu.regs) + cpu_reg8_offsets[number & 7];
}

inline uint16_t* cpu_reg16_ptr(uint32_t number)
{
    return reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(&cpu.regs) + cpu_reg16_offsets[number & 7]);
}

inline uint16_t& cpu_sreg(int32_t index)
{
    return *reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(&cpu.regs) + cpu_sreg_offsets[index & 3]);
}

// Loads ES, CS, SS or DS; nothing else happens (no flush, no interrupt shadow). Bytes
// queued from the old code segment stay queued.
inline void cpu_write_sreg(int32_t index, uint16_t value)
{
    if ((index & 3) == CPU_SEG_CS) {
        if (cpu.queue_length != 0 && !cpu.queue_copied) {
            cpu_queue_materialize_slow();
        }
        cpu.code = nullptr;  // CS:IP is elsewhere in memory now
    }
    cpu_sreg(index) = value;
}

// ---- Flags ----

inline bool cpu_flag(uint16_t mask)
{
    return (cpu.regs.flags & mask) != 0;
}

inline void cpu_set_flag(uint16_t mask, bool on)
{
    cpu.regs.flags = on ? static_cast<uint16_t>(cpu.regs.flags | mask) : static_cast<uint16_t>(cpu.regs.flags & ~mask);
}

// SF, ZF and PF of a byte result.
inline uint16_t cpu_szp8_bits(uint32_t value)
{
    return cpu_szp8_table[value & 0xFF];
}

// SF, ZF and PF of a word result (PF from the low byte). An x86 host tests the word
// itself: its low flag byte (LAHF) has the 8088's layout.
inline uint16_t cpu_szp16_bits(uint32_t value)
{
    const uint16_t word = static_cast<uint16_t>(value);
#if defined(__x86_64__) || defined(__i386__)
    uint16_t ax;
    asm("testw %w[w], %w[w]\n\tlahf" : "=a"(ax) : [w] "r"(word) : "cc");
    return static_cast<uint16_t>((ax >> 8) & (CPU_FLAG_SF | CPU_FLAG_ZF | CPU_FLAG_PF));
#else
    return static_cast<uint16_t>(((word >> 8) & CPU_FLAG_SF) | (word == 0 ? CPU_FLAG_ZF : 0) |
                                 (cpu_szp8_table[word & 0xFF] & CPU_FLAG_PF));
#endif
}

inline void cpu_set_szp8(uint32_t value)
{
    cpu.regs.flags =
        static_cast<uint16_t>((cpu.regs.flags & ~(CPU_FLAG_SF | CPU_FLAG_ZF | CPU_FLAG_PF)) | cpu_szp8_bits(value));
}

inline void cpu_set_szp16(uint32_t value)
{
    cpu.regs.flags =
        static_cast<uint16_t>((cpu.regs.flags & ~(CPU_FLAG_SF | CPU_FLAG_ZF | CPU_FLAG_PF)) | cpu_szp16_bits(value));
}

// FLAGS as stored or loaded whole: bits 3 and 5 clear, bit 1 and 12-15 set.
inline uint16_t cpu_normalize_flags(uint16_t value)
{
    return static_cast<uint16_t>((value & CPU_FLAGS_WRITABLE) | CPU_FLAGS_FIXED);
}

// ---- Memory and instruction stream ----

inline uint32_t cpu_linear(uint16_t segment, uint16_t offset)
{
    return (static_cast<uint32_t>(segment) << 4) + offset;
}

inline uint8_t cpu_mem_read8(int32_t segment, uint16_t offset)
{
    cpu.bus_clocks += cpu_bus_clocks_per_byte;
    const uint32_t linear = cpu_linear(cpu_sreg(segment), offset);
    return linear < bus_low_memory_bytes ? bus_low_memory[linear] : bus_mem_read(linear);
}

// Whether a word at this offset and linear address has both bytes in one 4 KB page
// (not at offset 0xFFFF, whose high byte wraps to offset 0 of the segment).
inline bool cpu_word_in_page(uint16_t offset, uint32_t linear)
{
    return offset != 0xFFFF && (linear & 0xFFF) != 0xFFF;
}

// A word access that is not within one directly mapped page, byte by byte
// (cpu_queue.cpp); base is the segment's value.
[[gnu::cold]] uint16_t cpu_mem_read16_split(uint16_t base, uint16_t offset);
[[gnu::cold]] void cpu_mem_write16_split(uint16_t base, uint16_t offset, uint16_t value);

// Whether a word at this offset and linear address lies in low memory (and does not
// wrap in its segment).
inline bool cpu_word_in_low_memory(uint16_t offset, uint32_t linear)
{
    return offset != 0xFFFF && linear + 1 < bus_low_memory_bytes;
}

inline uint16_t cpu_mem_read16(int32_t segment, uint16_t offset)
{
    const uint16_t base = cpu_sreg(segment);
    const uint32_t linear = cpu_linear(base, offset);
    cpu.bus_clocks += 2 * cpu_bus_clocks_per_byte;
    if (cpu_word_in_low_memory(offset, linear)) {
        const uint8_t* bytes = bus_low_memory + linear;
        return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
    }
    if (cpu_word_in_page(offset, linear)) {
        const uint32_t address = linear & BUS_ADDRESS_MASK;
        const uint8_t* page = bus_page_read[address >> 12];
        if (page != nullptr) {
            const uint8_t* bytes = page + (address & 0xFFF);
            return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
        }
    }
    return cpu_mem_read16_split(base, offset);
}

// Called before anything other than a processor write may change memory or CS: port
// accesses (a device may move data into memory), a CS load that does not flush the
// queue, device timers and the end of a run.
inline void cpu_queue_materialize()
{
    if (cpu.queue_length != 0 && !cpu.queue_copied) {
        cpu_queue_materialize_slow();
    }
}

// A processor write at this linear address: if it lands on queued bytes they are
// copied first, so the queue keeps what was fetched.
inline void cpu_queue_note_write(uint32_t linear)
{
    if (cpu.queue_length != 0 && !cpu.queue_copied &&
        ((linear - cpu_linear(cpu.regs.cs, cpu.regs.ip)) & BUS_ADDRESS_MASK) < 4) {
        cpu_queue_materialize_slow();
    }
}

inline void cpu_mem_write8(int32_t segment, uint16_t offset, uint8_t value)
{
    const uint32_t linear = cpu_linear(cpu_sreg(segment), offset);
    cpu.bus_clocks += cpu_bus_clocks_per_byte;
    cpu_queue_note_write(linear);
    if (linear < bus_low_memory_bytes) {
        bus_low_memory[linear] = value;
    } else {
        bus_mem_write(linear, value);
    }
}

// A word write at linear address low: the queued bytes are copied first when the two
// bytes touch them (the high one on the first of them, or the low one on any).
inline void cpu_queue_note_write16(uint32_t low)
{
    if (cpu.queue_length != 0 && !cpu.queue_copied &&
        ((low + 1 - cpu_linear(cpu.regs.cs, cpu.regs.ip)) & BUS_ADDRESS_MASK) < 5) {
        cpu_queue_materialize_slow();
    }
}

inline void cpu_mem_write16(int32_t segment, uint16_t offset, uint16_t value)
{
    const uint16_t base = cpu_sreg(segment);
    const uint32_t low = cpu_linear(base, offset);
    cpu.bus_clocks += 2 * cpu_bus_clocks_per_byte;
    uint8_t* bytes = nullptr;
    if (cpu_word_in_low_memory(offset, low)) {
        bytes = bus_low_memory + low;
    } else if (cpu_word_in_page(offset, low)) {
        const uint32_t address = low & BUS_ADDRESS_MASK;
        uint8_t* page = bus_page_write[address >> 12];
        if (page != nullptr) {
            bytes = page + (address & 0xFFF);
        }
    }
    if (bytes == nullptr) {
        cpu_mem_write16_split(base, offset, value);
        return;
    }
    cpu_queue_note_write16(low);
    bytes[0] = static_cast<uint8_t>(value);
    bytes[1] = static_cast<uint8_t>(value >> 8);
}

// Longest instruction after its prefixes: opcode, ModRM, 16-bit displacement and
// 16-bit immediate.
constexpr uint32_t CPU_MAX_INSTRUCTION_BYTES = 6;

// Next instruction byte, one at a time: the oldest byte of the prefetch queue when it
// holds one, else the byte at CS:IP from memory (2 bus clocks); IP moves past it.
uint8_t cpu_fetch_byte_queued();

// Next instruction byte. While an instruction's bytes are read straight from memory
// (cpu.code is set) this is a plain load, and IP and the queue catch up once decoding
// ends (cpu_fetch_commit); otherwise the byte goes through the queue at once.
inline uint8_t cpu_fetch_byte()
{
    if (cpu.code != nullptr) {
        return *cpu.code++;
    }
    return cpu_fetch_byte_queued();
}

// An instruction's count bytes read straight from memory: the queue gives up as many
// as it holds and each other byte costs 2 bus clocks. Most often the queue holds them
// all.
inline void cpu_take_from_queue(uint32_t count)
{
    const uint32_t length = cpu.queue_length;
    if (count <= length) [[likely]] {
        cpu.queue_length = length - count;
        return;
    }
    cpu.queue_length = 0;
    cpu.bus_clocks += cpu_bus_clocks_per_byte * (count - length);
}

// Ends decoding from memory, given where cpu.code stood right after the instruction's
// first byte: IP moves past the bytes read (cpu.code then points at CS:IP again), the
// queue gives up as many of them as it held and each other byte costs 2 bus clocks,
// exactly as if they had been fetched one at a time. Nothing to do when they were.
inline void cpu_fetch_commit(const uint8_t* after_first_byte)
{
    if (after_first_byte == nullptr) {
        return;
    }
    const uint32_t count = static_cast<uint32_t>(cpu.code - after_first_byte) + 1;
    cpu.regs.ip = static_cast<uint16_t>(cpu.regs.ip + count);
    cpu_take_from_queue(count);
}

inline uint16_t cpu_fetch_word()
{
    const uint8_t low = cpu_fetch_byte();
    return static_cast<uint16_t>(low | (cpu_fetch_byte() << 8));
}

// ---- Stack ----

inline void cpu_push16(uint16_t value)
{
    cpu.regs.sp = static_cast<uint16_t>(cpu.regs.sp - 2);
    cpu_mem_write16(CPU_SEG_SS, cpu.regs.sp, value);
}

inline uint16_t cpu_pop16()
{
    const uint16_t value = cpu_mem_read16(CPU_SEG_SS, cpu.regs.sp);
    cpu.regs.sp = static_cast<uint16_t>(cpu.regs.sp + 2);
    return value;
}

// ---- ModRM operands ----

inline uint8_t cpu_read_rm8(const CpuOperands& op = cpu.op)
{
    return op.mod == 3 ? *cpu_reg8_ptr(op.rm) : cpu_mem_read8(op.ea_segment, op.ea);
}

inline uint16_t cpu_read_rm16(const CpuOperands& op = cpu.op)
{
    return op.mod == 3 ? *cpu_reg16_ptr(op.rm) : cpu_mem_read16(op.ea_segment, op.ea);
}

inline void cpu_write_rm8(uint8_t value, const CpuOperands& op = cpu.op)
{
    if (op.mod == 3) {
        *cpu_reg8_ptr(op.rm) = value;
    } else {
        cpu_mem_write8(op.ea_segment, op.ea, value);
    }
}

inline void cpu_write_rm16(uint16_t value, const CpuOperands& op = cpu.op)
{
    if (op.mod == 3) {
        *cpu_reg16_ptr(op.rm) = value;
    } else {
        cpu_mem_write16(op.ea_segment, op.ea, value);
    }
}

// Read-modify-write of the ModRM operand: change maps the old value to the new one, and a
// memory operand adds extra_clocks. A memory operand in low memory is reached once; the
// bus clocks, the queue's copy of bytes it overwrites and the result are those of a
// read followed by a write.
template <class Change>
inline void cpu_modify_rm8(uint32_t extra_clocks, Change change, const CpuOperands& op = cpu.op)
{
    if (op.mod == 3) {
        uint8_t* reg = cpu_reg8_ptr(op.rm);
        *reg = change(*reg);
        return;
    }
    cpu.clocks += extra_clocks;
    const int32_t segment = op.ea_segment;
    const uint16_t offset = op.ea;
    const uint32_t linear = cpu_linear(cpu_sreg(segment), offset);
    if (linear < bus_low_memory_bytes) {
        cpu.bus_clocks += 2 * cpu_bus_clocks_per_byte;
        uint8_t* byte = bus_low_memory + linear;
        const uint8_t value = change(*byte);
        cpu_queue_note_write(linear);
        *byte = value;
        return;
    }
    cpu_mem_write8(segment, offset, change(cpu_mem_read8(segment, offset)));
}

template <class Change>
inline void cpu_modify_rm16(uint32_t extra_clocks, Change change, const CpuOperands& op = cpu.op)
{
    if (op.mod == 3) {
        uint16_t* reg = cpu_reg16_ptr(op.rm);
        *reg = change(*reg);
        return;
    }
    cpu.clocks += extra_clocks;
    const int32_t segment = op.ea_segment;
    const uint16_t offset = op.ea;
    const uint32_t low = cpu_linear(cpu_sreg(segment), offset);
    if (cpu_word_in_low_memory(offset, low)) {
        cpu.bus_clocks += 4 * cpu_bus_clocks_per_byte;
        uint8_t* bytes = bus_low_memory + low;
        const uint16_t value = change(static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)));
        cpu_queue_note_write16(low);
        bytes[0] = static_cast<uint8_t>(value);
        bytes[1] = static_cast<uint8_t>(value >> 8);
        return;
    }
    cpu_mem_write16(segment, offset, change(cpu_mem_read16(segment, offset)));
}

// Adds the handler's extra clocks for a memory operand.
inline void cpu_add_memory_extra(uint32_t clocks, const CpuOperands& op = cpu.op)
{
    if (op.mod != 3) {
        cpu.clocks += clocks;
    }
}

// The host byte of offset ip in the code segment when it lies in the code window (see
// CpuState), else null.
inline const uint8_t* cpu_code_window_at(uint16_t ip)
{
    const uint32_t from_first = static_cast<uint32_t>(ip) - cpu.window_first_ip;
    return from_first <= cpu.window_span && cpu.regs.cs == cpu.window_cs ? cpu.window_first_code + from_first : nullptr;
}

// Transfers control (CS already loaded): loads IP, marks the queue for flushing and
// points cpu.code at the target when it lies in the code window (else null: the next
// step looks it up).
inline void cpu_jump(uint16_t ip)
{
    cpu.regs.ip = ip;
    cpu.flush = 1;
    cpu.code = cpu_code_window_at(ip);
}

// ---- Core operations (cpu_core.cpp; the decoder is cpu_decode.h) ----

void cpu_interrupt(uint8_t vector);
void cpu_check_interrupts();

// ---- Repetition of string instructions (cpu_string.cpp) ----

bool cpu_is_string_opcode(uint8_t opcode);  // MOVS, CMPS, STOS, LODS, SCAS
// One iteration of the repeated string instruction in progress (cpu.opcode), as the
// body of a step.
void cpu_repeat_iteration();
// Whether iterations may run in a burst: no trap and no interrupt shadow can end them
// (string instructions change neither TF nor IF).
bool cpu_repeat_burst_possible();
// Runs iterations, each exactly a step (interrupt check and queue refill included), at
// least one, while their clocks stay below limit (the run loop's budget and the next
// timer event); returns their clocks.
uint32_t cpu_repeat_burst(uint32_t limit);

// ---- Members of the F6, F7, FE and FF groups (the families' other handlers are
// private to their files and reach the decoder through their opcode lists) ----

// cpu_arith.cpp
void cpu_op_test_rm_imm8(const CpuOperands& op);
void cpu_op_test_rm_imm16(const CpuOperands& op);
void cpu_op_not8();
void cpu_op_not16();
void cpu_op_neg8();
void cpu_op_neg16();
// (INC and DEC of the ModRM operand: cpu_alu.h)

// cpu_muldiv.cpp
void cpu_op_mul8();
void cpu_op_imul8();
void cpu_op_div8();
void cpu_op_idiv8();
void cpu_op_mul16();
void cpu_op_imul16();
void cpu_op_div16();
void cpu_op_idiv16();

// cpu_transfer.cpp
void cpu_op_push_rm16();

// cpu_control.cpp
void cpu_op_jmp_near_rm();
void cpu_op_jmp_far_mem();
void cpu_op_call_near_rm();
void cpu_op_call_far_mem();
