/*
 * Builds a small PC around the processor under test, with a fake interrupt controller and a port
 * recorder registered on the bus. A test places machine code in memory through the bus, steps the
 * processor, then looks at registers, memory, the controller's counters and the recorded port
 * lists. The recorder writes straight into vectors owned by the fixture, so they fill up while
 * instructions run.
 */
#include "tests/pc/cpu/cpu_machine.h"

namespace {

// The range straddles 0x0100, so it covers ports that fit in one byte and ports that need all 16
// bits. Reading 0x0105 answers 0x05.
constexpr uint16_t kRecordedPortsFirst = 0x00F0;
constexpr uint16_t kRecordedPortsLast = 0x010F;

FakePic* fake_pic_create()
{
    FakePic* pic = bus_new<FakePic>();
    pic->flags = DeviceClass::InterruptController;
    static const DeviceOps pic_ops = {
        .int_ack =
            [](Device* device) {
                auto* self = static_cast<FakePic*>(device);
                // The vector is taken before pending is cleared, so each request is delivered once
                // and a test must set pending again for another. With nothing pending this returns
                // -1 and leaves the counters alone.
                const int32_t vector = self->pending;
                if (vector >= 0) {
                    ++self->acknowledged;
                    self->last_ack_clock = bus_clock_count();
                }
                self->pending = -1;
                return vector;
            },
    };
    pic->ops = &pic_ops;
    return pic;
}

PortRecorder* port_recorder_create(std::vector<uint16_t>* reads, std::vector<std::pair<uint16_t, uint8_t>>* writes)
{
    PortRecorder* recorder = bus_new<PortRecorder>();
    recorder->reads = reads;
    recorder->writes = writes;
    static const DeviceOps recorder_ops = {
        .init =
            [](Device* device) {
                bus_map_io(device, kRecordedPortsFirst, kRecordedPortsLast);
                return true;
            },
        .io_read =
            [](Device* device, uint16_t port) {
                static_cast<PortRecorder*>(device)->reads->push_back(port);
                return static_cast<uint8_t>(port);
            },
        .io_write =
            [](Device* device, uint16_t port, uint8_t value) {
                static_cast<PortRecorder*>(device)->writes->push_back({port, value});
            },
    };
    recorder->ops = &recorder_ops;
    return recorder;
}

}  // namespace

void CpuTest::SetUp()
{
    ASSERT_TRUE(pc_create());
    // Both devices are registered between pc_create and pc_init, and the recorder claims its ports
    // only in its init callback. Registers are set last, replacing whatever pc_init left there.
    pic = fake_pic_create();
    bus_register(pic, "pic");
    bus_register(port_recorder_create(&port_reads, &port_writes), "ports");
    ASSERT_TRUE(pc_init());
    r.cs = kCodeSegment;
    r.ip = kCodeOffset;
    r.ss = kStackSegment;
    r.sp = kStackTop;
    r.ds = kDataSegment;
    r.es = kExtraSegment;
}

void CpuTest::TearDown()
{
    pc_destroy();
}

void CpuTest::code(const std::vector<uint8_t>& bytes)
{
    // IP does not move, so a second call before any step overwrites the first bytes.
    code_at(r.cs, r.ip, bytes);
}

void CpuTest::code_at(uint16_t segment, uint16_t offset, const std::vector<uint8_t>& bytes)
{
    for (size_t i = 0; i < bytes.size(); ++i) {
        // The offset wraps at 16 bits: the byte after 0xFFFF lands at 0x0000 of the same segment.
        set_mem8(segment, static_cast<uint16_t>(offset + i), bytes[i]);
    }
}

void CpuTest::install_handler(uint8_t vector, uint16_t offset)
{
    // Each vector takes four bytes in segment 0, offset first, then segment: vector 0x21 uses 0x84
    // and 0x86.
    set_mem16(0, static_cast<uint16_t>(vector * 4), offset);
    set_mem16(0, static_cast<uint16_t>(vector * 4 + 2), kHandlerSegment);
    set_mem8(kHandlerSegment, offset, 0xCF);  // IRET
}

uint8_t CpuTest::mem8(uint16_t segment, uint16_t offset)
{
    // 0x1000:0x0100 becomes 0x10100. The sum is not cut to 20 bits here, so 0xFFFF:0x0010 goes to
    // the bus as 0x100000.
    return bus_mem_read((static_cast<uint32_t>(segment) << 4) + offset);
}

uint16_t CpuTest::mem16(uint16_t segment, uint16_t offset)
{
    return static_cast<uint16_t>(mem8(segment, offset) | (mem8(segment, static_cast<uint16_t>(offset + 1)) << 8));
}

void CpuTest::set_mem8(uint16_t segment, uint16_t offset, uint8_t value)
{
    bus_mem_write((static_cast<uint32_t>(segment) << 4) + offset, value);
}

void CpuTest::set_mem16(uint16_t segment, uint16_t offset, uint16_t value)
{
    set_mem8(segment, offset, static_cast<uint8_t>(value));
    set_mem8(segment, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
}

uint32_t CpuTest::run_instruction()
{
    uint32_t clocks = step();
    // A repeated instruction spans several steps, so a single step() may return with it still
    // under way.
    while (cpu_repeat_active()) {
        clocks += step();
    }
    return clocks;
}

void CpuTest::flush_queue()
{
    // The three fields are cleared together to keep the queue state consistent; IP and memory stay
    // as they are.
    cpu.queue_bytes = 0;
    cpu.queue_length = 0;
    cpu.queue_copied = 0;
}
