// The processor's fast paths (instruction bytes read straight from memory, repeated
// string instructions in bursts) against its plain route: FreeDOS boots from a floppy
// (disk transfers into memory, code loaded over code, timer and keyboard interrupts) and
// runs a program, once each way; registers, clocks and instruction count must agree at
// the end of every frame (some ten thousand instructions), and all of memory as well at
// every tenth. The programs: a mixed processor-bound load, and one that writes into its
// own code (bytes the prefetch queue may hold or not).
#include "tests/firmware/dos_guest_fixture.h"

#include "pc/bus.h"
#include "pc/cpu/cpu.h"
#include "tests/support/test_paths.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace fwtest {
namespace {

constexpr int kFramesPerMemoryHash = 10;
constexpr int kBootFrames = 16 * 60;
constexpr int kProgramFrames = 3 * 60;

struct Checkpoint {
    uint64_t clocks = 0;
    uint64_t instructions = 0;
    CpuRegisters registers;
    uint64_t memoryHash = 0;

    bool operator==(const Checkpoint& other) const
    {
        return clocks == other.clocks && instructions == other.instructions &&
               std::memcmp(&registers, &other.registers, sizeof registers) == 0 && memoryHash == other.memoryHash;
    }
};

void PrintTo(const Checkpoint& c, std::ostream* out)
{
    const CpuRegisters& r = c.registers;
    *out << "clocks " << c.clocks << " instructions " << c.instructions << " at " << std::hex << r.cs << ":" << r.ip
         << " ax " << r.ax << " bx " << r.bx << " cx " << r.cx << " dx " << r.dx << " sp " << r.sp << " flags "
         << r.flags << " memory " << c.memoryHash << std::dec;
}

// instructionsBefore: the count when the machine was made (it counts since start-up).
// The memory hash stays 0 without hashMemory.
Checkpoint takeCheckpoint(uint64_t instructionsBefore, bool hashMemory)
{
    Checkpoint c;
    c.clocks = bus_clock_count();
    c.instructions = cpu_instruction_count() - instructionsBefore;
    c.registers = *cpu_registers();
    if (hashMemory) {
        uint64_t hash = 1469598103934665603ull;  // FNV-1a over the 1 MB address space
        for (uint32_t address = 0; address <= BUS_ADDRESS_MASK; ++address) {
            hash = (hash ^ bus_mem_read(address)) * 1099511628211ull;
        }
        c.memoryHash = hash;
    }
    return c;
}

class CpuFastPathsTest : public DosGuestTest {
protected:
    void TearDown() override
    {
        cpu_set_fast_paths(true);
        DosGuestTest::TearDown();
    }

    // Boots, types the program's name and runs it, taking a checkpoint after every frame.
    std::vector<Checkpoint> run(const std::string& asmName, const std::string& command, bool fastPaths)
    {
        std::vector<Checkpoint> checkpoints;
        const auto image = guestCopy("freedos-boot-360k.img");
        const auto program = testsupport::readFile(testsupport::testAsm(asmName));
        std::string fileName = command + ".COM";
        std::transform(fileName.begin(), fileName.end(), fileName.begin(), ::toupper);
        cpu_set_fast_paths(fastPaths);
        const uint64_t instructionsBefore = cpu_instruction_count();
        if (!create() || !mount(image, MACHINE_DRIVE_A, true) ||
            mountImage(fat12FloppyWithFile(fileName, program), "b.img", MACHINE_DRIVE_B, true).empty()) {
            ADD_FAILURE() << "machine not made";
            return checkpoints;
        }
        for (int frame = 1; frame <= kBootFrames + kProgramFrames; ++frame) {
            if (frame == kBootFrames) {
                EXPECT_NE(screen().find(kPrompt), std::string::npos) << screen();
                typeText("b:" + command + "\r");
            }
            runSeconds(1.0 / 60);
            checkpoints.push_back(takeCheckpoint(instructionsBefore, frame % kFramesPerMemoryHash == 0));
        }
        // Still running: the last prompt is the one the command was typed at.
        const std::string text = screen();
        EXPECT_EQ(text.compare(text.rfind(kPrompt) + 4, command.size() + 2, "b:" + command), 0) << text;
        machine_stop();
        return checkpoints;
    }
};

TEST_F(CpuFastPathsTest, FastPathsMatchThePlainRouteThroughABootAndAProgram)
{
    OXB_REQUIRE_TESTDATA();
    const struct {
        const char* asmName;
        const char* command;
    } programs[] = {{"dos_mix", "mix"}, {"code_writes", "codew"}};
    for (const auto& program : programs) {
        SCOPED_TRACE(program.asmName);
        const std::vector<Checkpoint> plain = run(program.asmName, program.command, false);
        const std::vector<Checkpoint> fast = run(program.asmName, program.command, true);
        ASSERT_EQ(plain.size(), fast.size());
        for (size_t i = 0; i < plain.size(); ++i) {
            ASSERT_EQ(plain[i], fast[i]) << "first difference after frame " << i + 1;
        }
    }
}

}  // namespace
}  // namespace fwtest
