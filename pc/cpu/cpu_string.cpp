// String instructions and their repetition. Each handler moves one element; under a
// REP or REPNE prefix the instruction repeats one element per step, and the run loop
// may run such steps in a burst, and alike steps in a batch without their per-step
// work. The source is data segment:SI (a segment prefix applies), the destination
// always ES:DI.
#include "pc/cpu/cpu_alu.h"
#include "pc/cpu/cpu_decode.h"
#include "pc/cpu/cpu_queue.h"

namespace {

// Element step: +size with DF clear, -size with DF set, wrapping at 16 bits.
uint16_t advance(uint16_t index, uint16_t size)
{
    return static_cast<uint16_t>(cpu_flag(CPU_FLAG_DF) ? index - size : index + size);
}

void cpu_op_movsb()
{
    cpu_mem_write8(CPU_SEG_ES, cpu.regs.di, cpu_mem_read8(cpu.data_segment, cpu.regs.si));
    cpu.regs.si = advance(cpu.regs.si, 1);
    cpu.regs.di = advance(cpu.regs.di, 1);
}

void cpu_op_movsw()
{
    cpu_mem_write16(CPU_SEG_ES, cpu.regs.di, cpu_mem_read16(cpu.data_segment, cpu.regs.si));
    cpu.regs.si = advance(cpu.regs.si, 2);
    cpu.regs.di = advance(cpu.regs.di, 2);
}

// The destination is read first; the flags are those of source - destination.
void cpu_op_cmpsb()
{
    const uint8_t destination = cpu_mem_read8(CPU_SEG_ES, cpu.regs.di);
    const uint8_t source = cpu_mem_read8(cpu.data_segment, cpu.regs.si);
    cpu_alu_sub8(source, destination);
    cpu.regs.si = advance(cpu.regs.si, 1);
    cpu.regs.di = advance(cpu.regs.di, 1);
}

void cpu_op_cmpsw()
{
    const uint16_t destination = cpu_mem_read16(CPU_SEG_ES, cpu.regs.di);
    const uint16_t source = cpu_mem_read16(cpu.data_segment, cpu.regs.si);
    cpu_alu_sub16(source, destination);
    cpu.regs.si = advance(cpu.regs.si, 2);
    cpu.regs.di = advance(cpu.regs.di, 2);
}

void cpu_op_stosb()
{
    cpu_mem_write8(CPU_SEG_ES, cpu.regs.di, static_cast<uint8_t>(cpu.regs.ax));
    cpu.regs.di = advance(cpu.regs.di, 1);
}

void cpu_op_stosw()
{
    cpu_mem_write16(CPU_SEG_ES, cpu.regs.di, cpu.regs.ax);
    cpu.regs.di = advance(cpu.regs.di, 2);
}

void cpu_op_lodsb()
{
    *cpu_reg8_ptr(0) = cpu_mem_read8(cpu.data_segment, cpu.regs.si);
    cpu.regs.si = advance(cpu.regs.si, 1);
}

void cpu_op_lodsw()
{
    cpu.regs.ax = cpu_mem_read16(cpu.data_segment, cpu.regs.si);
    cpu.regs.si = advance(cpu.regs.si, 2);
}

void cpu_op_scasb()
{
    cpu_alu_sub8(static_cast<uint8_t>(cpu.regs.ax), cpu_mem_read8(CPU_SEG_ES, cpu.regs.di));
    cpu.regs.di = advance(cpu.regs.di, 1);
}

void cpu_op_scasw()
{
    cpu_alu_sub16(cpu.regs.ax, cpu_mem_read16(CPU_SEG_ES, cpu.regs.di));
    cpu.regs.di = advance(cpu.regs.di, 2);
}

constexpr bool is_compare_string(uint8_t opcode)
{
    return opcode == 0xA6 || opcode == 0xA7 || opcode == 0xAE || opcode == 0xAF;
}

void end_repeat()
{
    cpu.repeat = 0;
    cpu_end_segment_override();
    cpu.next_step = CpuStep::Start;
}

// One element of the repetition: CX = 0 ends it in 1 clock; otherwise the element runs
// with the opcode's base clocks, CX counts it, and CMPS and SCAS end the repetition on
// their ZF condition.
template <uint8_t Opcode, void (*Element)()>
void iteration()
{
    if (cpu.regs.cx == 0) {
        cpu.clocks = cpu_repeat_end_clocks;
        end_repeat();
        return;
    }
    Element();
    cpu.clocks += cpu_base_clocks[Opcode];
    --cpu.regs.cx;
    if constexpr (is_compare_string(Opcode)) {
        const bool zf = cpu_flag(CPU_FLAG_ZF);
        if ((cpu.repeat == CPU_PREFIX_REP && !zf) || (cpu.repeat == CPU_PREFIX_REPNE && zf)) {
            end_repeat();
        }
    }
}

// ---- Batches: iterations whose steps are all alike ----

enum class StringKind { Move, Compare, Store, Load, Scan };

constexpr StringKind kind_of(uint8_t opcode)
{
    switch (opcode & 0xFE) {
    case 0xA4:
        return StringKind::Move;
    case 0xA6:
        return StringKind::Compare;
    case 0xAA:
        return StringKind::Store;
    case 0xAC:
        return StringKind::Load;
    default:
        return StringKind::Scan;
    }
}

// The host bytes of an element at base:offset when its page is mapped straight to
// memory in that direction (and a word does not wrap in its segment or cross a page),
// else null.
template <uint32_t Bytes, class Byte>
Byte* direct_element(Byte* const* pages, uint16_t base, uint16_t offset)
{
    const uint32_t linear = cpu_linear(base, offset) & BUS_ADDRESS_MASK;
    if (Bytes == 2 && !cpu_word_in_page(offset, linear)) {
        return nullptr;
    }
    Byte* page = pages[linear >> 12];
    return page != nullptr ? page + (linear & 0xFFF) : nullptr;
}

template <uint32_t Bytes>
uint32_t load_element(const uint8_t* p)
{
    return Bytes == 1 ? p[0] : static_cast<uint32_t>(p[0] | (p[1] << 8));
}

template <uint32_t Bytes>
void store_element(uint8_t* p, uint32_t value)
{
    p[0] = static_cast<uint8_t>(value);
    if (Bytes == 2) {
        p[1] = static_cast<uint8_t>(value >> 8);
    }
}

// Whether the next iterations can run as a batch: CX is not 0, the queue is full (so
// each step's refill does nothing and the step lasts exactly its base clocks, which
// exceed its bus clocks), and no interrupt can be accepted at the end of a step.
// Elements in directly mapped memory run no device code, so nothing changes INTR.
bool batch_possible()
{
    return cpu.regs.cx != 0 && cpu.queue_length == 4 &&
           (cpu.regs.flags & (static_cast<uint32_t>(bus_intr_line) << 9)) == 0;
}

// Runs iterations as batch_possible allows, while their elements lie in directly
// mapped memory and their clocks stay below limit (at least one when the first
// element does); returns their clocks. The same results as step by step: CMPS and
// SCAS leave the flags of their last element, and the queued bytes are copied first
// when the elements are written, so that no write can reach them.
template <uint8_t Opcode>
uint32_t batch(uint32_t limit)
{
    constexpr StringKind kind = kind_of(Opcode);
    constexpr uint32_t bytes = (Opcode & 1) ? 2 : 1;
    constexpr uint32_t step_clocks = cpu_base_clocks[Opcode];
    constexpr uint32_t bus_clocks =
        cpu_bus_clocks_per_byte * bytes * (kind == StringKind::Move || kind == StringKind::Compare ? 2 : 1);
    static_assert(step_clocks > bus_clocks);
    if constexpr (kind == StringKind::Move || kind == StringKind::Store) {
        cpu_queue_materialize();
    }
    const uint16_t source_base = cpu_sreg(cpu.data_segment);
    const uint16_t destination_base = cpu.regs.es;
    const uint16_t delta = cpu_flag(CPU_FLAG_DF) ? static_cast<uint16_t>(-bytes) : static_cast<uint16_t>(bytes);
    uint16_t si = cpu.regs.si;
    uint16_t di = cpu.regs.di;
    uint16_t cx = cpu.regs.cx;
    uint32_t accumulator = bytes == 1 ? (cpu.regs.ax & 0xFF) : cpu.regs.ax;
    uint32_t compared_left = 0;
    uint32_t compared_right = 0;
    bool ends = false;
    uint32_t total = 0;
    do {
        if constexpr (kind == StringKind::Move) {
            const uint8_t* source = direct_element<bytes>(bus_page_read, source_base, si);
            uint8_t* destination = direct_element<bytes>(bus_page_write, destination_base, di);
            if (source == nullptr || destination == nullptr) {
                break;
            }
            store_element<bytes>(destination, load_element<bytes>(source));
        } else if constexpr (kind == StringKind::Compare) {
            const uint8_t* destination = direct_element<bytes>(bus_page_read, destination_base, di);
            const uint8_t* source = direct_element<bytes>(bus_page_read, source_base, si);
            if (source == nullptr || destination == nullptr) {
                break;
            }
            compared_left = load_element<bytes>(source);
            compared_right = load_element<bytes>(destination);
        } else if constexpr (kind == StringKind::Store) {
            uint8_t* destination = direct_element<bytes>(bus_page_write, destination_base, di);
            if (destination == nullptr) {
                break;
            }
            store_element<bytes>(destination, accumulator);
        } else if constexpr (kind == StringKind::Load) {
            const uint8_t* source = direct_element<bytes>(bus_page_read, source_base, si);
            if (source == nullptr) {
                break;
            }
            accumulator = load_element<bytes>(source);
        } else {
            const uint8_t* destination = direct_element<bytes>(bus_page_read, destination_base, di);
            if (destination == nullptr) {
                break;
            }
            compared_left = accumulator;
            compared_right = load_element<bytes>(destination);
        }
        if constexpr (kind != StringKind::Store && kind != StringKind::Scan) {
            si = static_cast<uint16_t>(si + delta);
        }
        if constexpr (kind != StringKind::Load) {
            di = static_cast<uint16_t>(di + delta);
        }
        --cx;
        total += step_clocks;
        if constexpr (kind == StringKind::Compare || kind == StringKind::Scan) {
            const bool equal = compared_left == compared_right;
            ends = cpu.repeat == CPU_PREFIX_REP ? !equal : equal;
            if (ends) {
                break;
            }
        }
    } while (cx != 0 && total < limit);
    if (total == 0) {
        return 0;
    }
    cpu.regs.si = si;
    cpu.regs.di = di;
    cpu.regs.cx = cx;
    if constexpr (kind == StringKind::Load) {
        if (bytes == 1) {
            *cpu_reg8_ptr(0) = static_cast<uint8_t>(accumulator);
        } else {
            cpu.regs.ax = static_cast<uint16_t>(accumulator);
        }
    }
    if constexpr (kind == StringKind::Compare || kind == StringKind::Scan) {
        if (bytes == 1) {
            cpu_alu_sub8(static_cast<uint8_t>(compared_left), static_cast<uint8_t>(compared_right));
        } else {
            cpu_alu_sub16(static_cast<uint16_t>(compared_left), static_cast<uint16_t>(compared_right));
        }
        if (ends) {
            end_repeat();
        }
    }
    return total;
}

// ---- Bursts ----

// Iterations as steps, at least one, while their clocks stay below limit: batches
// where they can, else one step at a time. Without TF and an interrupt shadow (string
// instructions set neither) a step's interrupt check only looks at INTR.
template <uint8_t Opcode, void (*Element)()>
[[gnu::flatten]] uint32_t burst(uint32_t limit)
{
    uint32_t total = 0;
    do {
        if (batch_possible()) {
            const uint32_t clocks = batch<Opcode>(limit - total);
            if (clocks != 0) {
                total += clocks;
                continue;
            }
        }
        cpu.clocks = 0;
        cpu.bus_clocks = 0;
        iteration<Opcode, Element>();
        if (cpu.regs.flags & (static_cast<uint32_t>(bus_intr_line) << 9)) {
            cpu.trap_armed = 0;
            cpu_check_interrupts();
        }
        total += cpu_finish_step();
    } while (cpu.next_step == CpuStep::Repeat && total < limit);
    return total;
}

struct Repetition {
    void (*iteration)() = nullptr;
    uint32_t (*burst)(uint32_t limit) = nullptr;
};

template <uint8_t Opcode, void (*Element)()>
constexpr Repetition kRepetition = {iteration<Opcode, Element>, burst<Opcode, Element>};

// By opcode from A4 to AF (A8 and A9 are TEST, not string instructions).
constexpr uint8_t kFirstStringOpcode = 0xA4;
constexpr Repetition kRepetitions[] = {
    kRepetition<0xA4, cpu_op_movsb>,
    kRepetition<0xA5, cpu_op_movsw>,
    kRepetition<0xA6, cpu_op_cmpsb>,
    kRepetition<0xA7, cpu_op_cmpsw>,
    Repetition{},
    Repetition{},
    kRepetition<0xAA, cpu_op_stosb>,
    kRepetition<0xAB, cpu_op_stosw>,
    kRepetition<0xAC, cpu_op_lodsb>,
    kRepetition<0xAD, cpu_op_lodsw>,
    kRepetition<0xAE, cpu_op_scasb>,
    kRepetition<0xAF, cpu_op_scasw>,
};

const Repetition& current_repetition()
{
    return kRepetitions[cpu.opcode - kFirstStringOpcode];
}

// No operands: the decoder only picks the element.
constexpr CpuOpcodeRange kOpcodes[] = {
    {0xA4, 0xA4, cpu_instruction<CpuForm::None, cpu_op_movsb>},
    {0xA5, 0xA5, cpu_instruction<CpuForm::None, cpu_op_movsw>},
    {0xA6, 0xA6, cpu_instruction<CpuForm::None, cpu_op_cmpsb>},
    {0xA7, 0xA7, cpu_instruction<CpuForm::None, cpu_op_cmpsw>},
    {0xAA, 0xAA, cpu_instruction<CpuForm::None, cpu_op_stosb>},
    {0xAB, 0xAB, cpu_instruction<CpuForm::None, cpu_op_stosw>},
    {0xAC, 0xAC, cpu_instruction<CpuForm::None, cpu_op_lodsb>},
    {0xAD, 0xAD, cpu_instruction<CpuForm::None, cpu_op_lodsw>},
    {0xAE, 0xAE, cpu_instruction<CpuForm::None, cpu_op_scasb>},
    {0xAF, 0xAF, cpu_instruction<CpuForm::None, cpu_op_scasw>},
};

}  // namespace

std::span<const CpuOpcodeRange> cpu_string_opcodes()
{
    return kOpcodes;
}

bool cpu_is_string_opcode(uint8_t opcode)
{
    return opcode >= kFirstStringOpcode && opcode < kFirstStringOpcode + std::size(kRepetitions) &&
           kRepetitions[opcode - kFirstStringOpcode].iteration != nullptr;
}

void cpu_repeat_iteration()
{
    current_repetition().iteration();
}

bool cpu_repeat_burst_possible()
{
    return cpu.next_step == CpuStep::Repeat && !cpu_flag(CPU_FLAG_TF) && !cpu.interrupt_shadow && cpu.fast_paths;
}

uint32_t cpu_repeat_burst(uint32_t limit)
{
    return current_repetition().burst(limit);
}
