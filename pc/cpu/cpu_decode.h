// Instruction decoder: the opcode table (what follows each opcode in the instruction
// stream, which handler runs it, its base clocks) and the ModRM byte with its
// effective address.
//
// Each table entry's handler is an instantiation of cpu_instruction for the opcode's
// operand form: it decodes the operands (CpuOperands), then runs the family's execute
// function, which the compiler inlines into it with the operands as its argument (or in
// cpu.op, where it reads them there). A step so makes one indirect
// call per instruction. Each instruction family lists its opcodes (CpuOpcodeRange) next
// to its handlers; cpu_decode.cpp assembles the 256 entries from those lists.
#pragma once

#include "pc/cpu/cpu_internal.h"

#include <array>
#include <span>
#include <type_traits>

// What the decoder takes from the instruction stream after the opcode.
enum class CpuForm : uint8_t {
    None,
    Register,       // opcode register = low three bits
    RegisterImm8,   // B0-B7
    RegisterImm16,  // B8-BF
    ModRM,
    Imm8,
    Imm16,
    ModRMImm8,     // C6
    ModRMImm16,    // C7
    FarPointer,    // 9A, EA: offset, then segment
    SegmentReg,    // 06-1F, 0F: PUSH/POP of a segment register (see cpu_execute_with_segment)
    Group1Byte,    // 80, 82: ModRM, imm8
    Group1Word,    // 81: ModRM, imm16
    Group1Signed,  // 83: ModRM, imm8 sign-extended into imm16
    Shift1,        // D0, D1: ModRM, count 1
    ShiftCl,       // D2, D3: ModRM, count CL
    GroupF6,       // ModRM, imm8 for reg 0 and 1
    GroupF7,       // ModRM, imm16 for reg 0 and 1
    GroupFE,
    GroupFF,
};

// An opcode's handler: decodes the operands and executes, and answers cpu.code as the
// instruction ends. operands: the host byte after the opcode, or null when the bytes come
// through the queue (cpu.code is then null too; otherwise the handler moves cpu.code past
// the bytes it decodes). Both pass in host registers, so that neither side loads back
// what the other has just stored.
using CpuOpcodeHandler = const uint8_t* (*)(const uint8_t* operands);

// One entry per opcode byte as fetched; aliases carry the opcode they stand for. A
// prefix byte's handler runs the prefixed instruction that follows it, so that a step
// calls the handler of its first byte without a test.
struct CpuOpcode {
    CpuOpcodeHandler handler = nullptr;  // for its CpuForm
    uint8_t opcode = 0;                  // after the alias map
    uint8_t prefix = 0;                  // ES: CS: SS: DS: LOCK, F1, REPNE, REP
    uint16_t base_clocks = 0;            // of the aliased opcode (0 for the group opcodes and prefixes)
};

// A family's opcodes first..last with the handler they share, or, for the opcodes
// whose low three bits name a register, with one handler per register
// (per_register[opcode & 7], see cpu_register_handlers).
struct CpuOpcodeRange {
    uint8_t first = 0;
    uint8_t last = 0;
    CpuOpcodeHandler handler = nullptr;
    const CpuOpcodeHandler* per_register = nullptr;
};

// The families' opcode lists.
std::span<const CpuOpcodeRange> cpu_arith_opcodes();
std::span<const CpuOpcodeRange> cpu_shift_opcodes();
std::span<const CpuOpcodeRange> cpu_muldiv_opcodes();
std::span<const CpuOpcodeRange> cpu_transfer_opcodes();
std::span<const CpuOpcodeRange> cpu_string_opcodes();
std::span<const CpuOpcodeRange> cpu_control_opcodes();
std::span<const CpuOpcodeRange> cpu_group_opcodes();
std::span<const CpuOpcodeRange> cpu_prefix_opcodes();

// What a ModRM byte implies for the effective address.
struct alignas(8) CpuModrm {
    uint8_t stack_based = 0;  // BP-based: the stack segment latch
    uint8_t displacement_bytes = 0;
    uint8_t ea_clocks = 0;
    uint8_t base_offset = 0;  // register byte offsets of the base and index (or the zero word)
    uint8_t index_offset = 0;
};

extern const std::array<CpuOpcode, 256> cpu_opcode_table;
extern const std::array<CpuModrm, 256> cpu_modrm_table;

inline uint16_t cpu_reg16_at(uint8_t offset)
{
    return *reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(&cpu.regs) + offset);
}

// The ModRM fields of a register operand (mod 3).
inline void cpu_decode_register_modrm(uint8_t modrm, CpuOperands& op)
{
    op.mod = 3;
    op.reg = (modrm >> 3) & 7;
    op.rm = modrm & 7;
}

// Where the decoder takes the bytes after the opcode from. Straight from memory through
// a local pointer (the instruction lies in a directly mapped page, see cpu_queue.h; IP
// and the queue catch up afterwards, cpu_fetch_commit_direct), or one at a time through
// the prefetch queue.
struct CpuDirectBytes {
    const uint8_t* next = nullptr;

    uint8_t byte() { return *next++; }
    uint16_t word()
    {
        const uint16_t value = static_cast<uint16_t>(next[0] | (next[1] << 8));
        next += 2;
        return value;
    }
};

struct CpuQueuedBytes {
    uint8_t byte() { return cpu_fetch_byte_queued(); }
    uint16_t word()
    {
        const uint8_t low = cpu_fetch_byte_queued();
        return static_cast<uint16_t>(low | (cpu_fetch_byte_queued() << 8));
    }
};

// Ends decoding straight from memory: IP moves past the instruction's bytes from its
// first (the opcode, just before operands) to end, cpu.code points at CS:IP again, the
// queue gives up as many of them as it held and each other byte costs 2 bus clocks,
// exactly as if they had been fetched one at a time.
inline void cpu_fetch_commit_direct(const uint8_t* operands, const uint8_t* end)
{
    cpu.code = end;
    const uint32_t count = static_cast<uint32_t>(end - operands) + 1;
    cpu.regs.ip = static_cast<uint16_t>(cpu.regs.ip + count);
    cpu_take_from_queue(count);
}

// The ModRM fields of a memory operand (mod 0 to 2) with its displacement: the
// effective address and its segment; adds the EA clocks.
template <class Bytes>
inline void cpu_decode_memory_modrm(uint8_t modrm, Bytes& in, CpuOperands& op)
{
    const CpuModrm& info = cpu_modrm_table[modrm];
    op.mod = modrm >> 6;
    op.reg = (modrm >> 3) & 7;
    op.rm = modrm & 7;
    op.ea_segment = info.stack_based ? cpu.stack_segment : cpu.data_segment;
    uint16_t displacement = 0;
    if (info.displacement_bytes == 1) {
        displacement = static_cast<uint16_t>(static_cast<int8_t>(in.byte()));
    } else if (info.displacement_bytes == 2) {
        displacement = in.word();
    }
    op.ea = static_cast<uint16_t>(cpu_reg16_at(info.base_offset) + cpu_reg16_at(info.index_offset) + displacement);
    cpu.clocks += info.ea_clocks;
}

// The operand of the instructions that only take a memory operand (LEA, LES, LDS, far
// indirect CALL and JMP): a register form (mod 3) stands for offset 0 in the segment
// that the rm field names.
inline void cpu_memory_only_operand(CpuOperands& op = cpu.op)
{
    if (op.mod == 3) {
        op.ea = 0;
        op.ea_segment = cpu_modrm_table[0xC0 | op.rm].stack_based ? cpu.stack_segment : cpu.data_segment;
    }
}

// The far pointer at the memory operand: offset, then segment at offset + 2 in the same
// segment (LES, LDS, far indirect CALL and JMP).
inline void cpu_read_far_pointer(uint16_t& offset, uint16_t& segment, CpuOperands& op = cpu.op)
{
    cpu_memory_only_operand(op);
    offset = cpu_mem_read16(op.ea_segment, op.ea);
    segment = cpu_mem_read16(op.ea_segment, static_cast<uint16_t>(op.ea + 2));
}

template <CpuForm F>
inline constexpr bool cpu_form_has_modrm =
    F == CpuForm::ModRM || F == CpuForm::ModRMImm8 || F == CpuForm::ModRMImm16 || F == CpuForm::Group1Byte ||
    F == CpuForm::Group1Word || F == CpuForm::Group1Signed || F == CpuForm::Shift1 || F == CpuForm::ShiftCl ||
    F == CpuForm::GroupF6 || F == CpuForm::GroupF7 || F == CpuForm::GroupFE || F == CpuForm::GroupFF;

// Takes what follows the opcode (and its ModRM byte, if it has one) from the
// instruction stream into op.
template <CpuForm F, class Bytes>
inline void cpu_decode_after_modrm(Bytes& in, CpuOperands& op)
{
    if constexpr (F == CpuForm::Imm8 || F == CpuForm::RegisterImm8 || F == CpuForm::ModRMImm8 ||
                  F == CpuForm::Group1Byte) {
        op.imm8 = in.byte();
    }
    if constexpr (F == CpuForm::Imm16 || F == CpuForm::RegisterImm16 || F == CpuForm::ModRMImm16 ||
                  F == CpuForm::Group1Word) {
        op.imm16 = in.word();
    }
    if constexpr (F == CpuForm::Group1Signed) {
        op.imm16 = static_cast<uint16_t>(static_cast<int8_t>(in.byte()));
    }
    if constexpr (F == CpuForm::FarPointer) {
        op.imm16 = in.word();
        op.far_segment = in.word();
    }
    if constexpr (F == CpuForm::Shift1) {
        op.shift_count = 1;
    }
    if constexpr (F == CpuForm::ShiftCl) {
        op.shift_count = static_cast<uint8_t>(cpu.regs.cx);
    }
    if constexpr (F == CpuForm::GroupF6) {
        if (op.reg < 2) {
            op.imm8 = in.byte();
        }
    }
    if constexpr (F == CpuForm::GroupF7) {
        if (op.reg < 2) {
            op.imm16 = in.word();
        }
    }
}

// Whether Execute takes the decoded operands as its argument (kept in host registers)
// rather than reading cpu.op.
template <auto Execute>
inline constexpr bool cpu_takes_operands = std::is_invocable_v<decltype(Execute), const CpuOperands&>;

// Where decoding puts the operands for Execute: the handler's own copy, or cpu.op.
template <auto Execute>
inline CpuOperands& cpu_operands_for(CpuOperands& own)
{
    if constexpr (cpu_takes_operands<Execute>) {
        return own;
    } else {
        return cpu.op;
    }
}

template <auto Execute>
inline void cpu_execute(const CpuOperands& op)
{
    if constexpr (cpu_takes_operands<Execute>) {
        Execute(op);
    } else {
        Execute();
    }
}

// The memory-operand copy of an instruction of form F (kept out of line, so that the
// register-operand copy needs no registers saved). operands: where the bytes after the
// opcode lie in memory (the ModRM byte, already read), or null when they come one at a
// time through the queue. Answers cpu.code as the instruction ends.
template <CpuForm F, auto Execute>
[[gnu::noinline, gnu::flatten]] const uint8_t* cpu_decode_memory_form_and_execute(uint8_t modrm,
                                                                                  const uint8_t* operands)
{
    CpuOperands own;
    CpuOperands& op = cpu_operands_for<Execute>(own);
    if (operands != nullptr) {
        CpuDirectBytes in{operands + 1};
        cpu_decode_memory_modrm(modrm, in, op);
        cpu_decode_after_modrm<F>(in, op);
        cpu_fetch_commit_direct(operands, in.next);
    } else {
        CpuQueuedBytes in;
        cpu_decode_memory_modrm(modrm, in, op);
        cpu_decode_after_modrm<F>(in, op);
    }
    if (op.mod == 3) {
        __builtin_unreachable();  // this copy has a memory operand
    }
    cpu_execute<Execute>(op);
    return cpu.code;
}

// The copy of an instruction of form F whose bytes come one at a time through the
// queue (rare: kept out of line, so that the common copy needs no registers saved).
template <CpuForm F, auto Execute>
[[gnu::noinline, gnu::flatten]] const uint8_t* cpu_decode_queued_and_execute()
{
    CpuOperands own;
    CpuOperands& op = cpu_operands_for<Execute>(own);
    CpuQueuedBytes in;
    if constexpr (cpu_form_has_modrm<F>) {
        const uint8_t modrm = in.byte();
        if (modrm < 0xC0) {
            return cpu_decode_memory_form_and_execute<F, Execute>(modrm, nullptr);
        }
        cpu_decode_register_modrm(modrm, op);
    }
    cpu_decode_after_modrm<F>(in, op);
    cpu_execute<Execute>(op);
    return cpu.code;
}

// Decodes the operands of an instruction of form F, then runs Execute; answers
// cpu.code as the instruction ends. A register operand and a memory operand take
// separate copies of Execute, so that each copy knows which kind it has.
template <CpuForm F, auto Execute>
inline const uint8_t* cpu_decode_and_execute(const uint8_t* operands)
{
    if (operands == nullptr) {
        return cpu_decode_queued_and_execute<F, Execute>();
    }
    CpuOperands own;
    CpuOperands& op = cpu_operands_for<Execute>(own);
    CpuDirectBytes in{operands};
    if constexpr (cpu_form_has_modrm<F>) {
        const uint8_t modrm = in.byte();
        if (modrm < 0xC0) {
            return cpu_decode_memory_form_and_execute<F, Execute>(modrm, operands);
        }
        cpu_decode_register_modrm(modrm, op);
    }
    cpu_decode_after_modrm<F>(in, op);
    cpu_fetch_commit_direct(operands, in.next);
    cpu_execute<Execute>(op);
    return cpu.code;
}

// The handler of an opcode table entry: decode, then execute.
template <CpuForm F, auto Execute>
[[gnu::flatten]] const uint8_t* cpu_instruction(const uint8_t* operands)
{
    return cpu_decode_and_execute<F, Execute>(operands);
}

// Execute with the register that the opcode's low three bits name in the reg field of
// its operands, fixed when compiled.
template <uint8_t Register, auto Execute>
inline void cpu_execute_with_register(const CpuOperands& decoded)
{
    CpuOperands op = decoded;
    op.reg = Register;
    Execute(op);
}

// The handlers of an instruction of form F (Register, RegisterImm8 or RegisterImm16)
// for each register the opcode's low three bits can name.
template <CpuForm F, auto Execute>
inline constexpr CpuOpcodeHandler cpu_register_handlers[8] = {
    cpu_instruction<F, cpu_execute_with_register<0, Execute>>,
    cpu_instruction<F, cpu_execute_with_register<1, Execute>>,
    cpu_instruction<F, cpu_execute_with_register<2, Execute>>,
    cpu_instruction<F, cpu_execute_with_register<3, Execute>>,
    cpu_instruction<F, cpu_execute_with_register<4, Execute>>,
    cpu_instruction<F, cpu_execute_with_register<5, Execute>>,
    cpu_instruction<F, cpu_execute_with_register<6, Execute>>,
    cpu_instruction<F, cpu_execute_with_register<7, Execute>>,
};

// Execute with the segment latch of PUSH and POP of a segment register (opcode bits 3-4)
// fixed when compiled.
template <int32_t Segment, void (*Execute)()>
inline void cpu_execute_with_segment()
{
    cpu.push_pop_segment = Segment;
    Execute();
}
