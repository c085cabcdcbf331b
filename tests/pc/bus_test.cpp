// Device bus: registry limits, map ownership, routing, timers, hooks and the arena.
#include "pc/bus.h"
#include "pc/memory.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// A device that records what reaches it.
struct ProbeDevice : Device {
    // The ranges are kept here because init receives nothing but the device pointer and runs after
    // registration. Both ends are inclusive.
    uint32_t first = 0;
    uint32_t last = 0;
    uint16_t port_first = 0;
    uint16_t port_last = 0;
    // Returned by every memory and port read of the probe. It differs from the 0xFF of an
    // unclaimed address, so a read shows who answered.
    uint8_t value = 0x5A;
    uint32_t last_address = 0;
    uint8_t last_written = 0;
    // -1 means that no interrupt line has reached the device yet.
    int32_t irq_line = -1;
    std::vector<uint32_t>* fired = nullptr;  // cycles of each timer call
};

// Only stores the ranges; nothing is mapped until init runs, through bus_init_all or by a direct
// call of ops->init. The caller registers the probe, or leaves it unregistered to test a refusal.
ProbeDevice* probe_create(uint32_t first, uint32_t last, uint16_t port_first, uint16_t port_last)
{
    ProbeDevice* probe = bus_new<ProbeDevice>();
    probe->first = first;
    probe->last = last;
    probe->port_first = port_first;
    probe->port_last = port_last;
    // One table serves every probe, and it is static because devices keep a pointer to it. The
    // lambdas capture nothing, so each one reaches its probe by casting the device argument.
    static const DeviceOps probe_ops = {
        .init =
            [](Device* device) {
                auto* self = static_cast<ProbeDevice*>(device);
                // A probe made with zeros is not unmapped: once its init runs, it takes the whole
                // paragraph at address 0, and port 0 too.
                bus_map_mem(device, self->first, self->last);
                bus_map_io(device, self->port_first, self->port_last);
                return true;
            },
        .mem_read =
            [](Device* device, uint32_t address) {
                auto* self = static_cast<ProbeDevice*>(device);
                self->last_address = address;
                return self->value;
            },
        .mem_write =
            [](Device* device, uint32_t address, uint8_t value) {
                auto* self = static_cast<ProbeDevice*>(device);
                self->last_address = address;
                self->last_written = value;
            },
        .io_read = [](Device* device, uint16_t) { return static_cast<ProbeDevice*>(device)->value; },
        .io_write = [](Device* device, uint16_t,
                       uint8_t value) { static_cast<ProbeDevice*>(device)->last_written = value; },
        .timer =
            [](Device* device, int32_t, uint32_t cycles) {
                auto* self = static_cast<ProbeDevice*>(device);
                // Recording is optional. The vector belongs to the test and must live as long as
                // timers can fire.
                if (self->fired) {
                    self->fired->push_back(cycles);
                }
            },
    };
    probe->ops = &probe_ops;
    return probe;
}

// A bus with Main Memory as device 0, initialised.
void build_memory_only()
{
    // The clock is set before any timer is added, since periods in microseconds are turned into
    // clocks. Main Memory must get index 0, as tests fetch it with bus_device_at(0). Calling
    // bus_init_all is left to the test, which may register more devices first.
    bus_reset_registry();
    bus_set_clock_hz(4772726);
    ASSERT_EQ(bus_register(ram_create(), nullptr), 0);
}

TEST(BusRegistry, SixtyFifthDeviceIsRefused)
{
    bus_reset_registry();
    for (int i = 0; i < BUS_MAX_DEVICES; ++i) {
        // Registration returns the device's index, counting up from 0 without gaps.
        ASSERT_EQ(bus_register(bus_new<ProbeDevice>(), "probe"), i);
    }
    EXPECT_EQ(bus_register(bus_new<ProbeDevice>(), "extra"), -1);
    EXPECT_EQ(bus_device_count(), BUS_MAX_DEVICES);
    // An index just past the end and a negative one both give null, so callers need no range check
    // of their own.
    EXPECT_EQ(bus_device_at(BUS_MAX_DEVICES), nullptr);
    EXPECT_EQ(bus_device_at(-1), nullptr);
}

TEST(BusRegistry, FindsByClassInRegistrationOrder)
{
    bus_reset_registry();
    auto* generic = bus_new<ProbeDevice>();
    generic->flags = DeviceClass::Generic;
    auto* serial_a = bus_new<ProbeDevice>();
    serial_a->flags = DeviceClass::SerialPort;
    auto* serial_b = bus_new<ProbeDevice>();
    serial_b->flags = DeviceClass::SerialPort;
    bus_register(generic, nullptr);
    bus_register(serial_a, "com1");
    bus_register(serial_b, "com2");
    // Two devices share the class, and the one registered first wins.
    EXPECT_EQ(bus_find_class(DeviceClass::SerialPort), serial_a);
    EXPECT_EQ(bus_find_class(DeviceClass::Video), nullptr);
}

TEST(BusRegistry, InitStopsAtFirstFailureAndResetsInOrder)
{
    bus_reset_registry();
    // Static because the hooks are plain functions without captures. It outlives the test body,
    // hence the explicit clear for repeated runs.
    static std::string order;
    order.clear();
    auto* a = bus_new<ProbeDevice>();
    static const DeviceOps a_ops = {
        .init =
            [](Device*) {
                // Lower case marks init, upper case marks reset, and "x" marks destroy.
                order += "a";
                return true;
            },
        .reset =
            [](Device*) {
                order += "A";
                return true;
            },
    };
    a->ops = &a_ops;
    auto* b = bus_new<ProbeDevice>();
    static const DeviceOps b_ops = {
        .init =
            [](Device*) {
                order += "b";
                return false;
            },
        .reset =
            [](Device*) {
                order += "B";
                return false;
            },
    };
    b->ops = &b_ops;
    auto* c = bus_new<ProbeDevice>();
    static const DeviceOps c_ops = {
        .init =
            [](Device*) {
                order += "c";
                return true;
            },
        .destroy = [](Device*) { order += "x"; },
        .reset =
            [](Device*) {
                order += "C";
                return true;
            },
    };
    c->ops = &c_ops;
    bus_register(a, nullptr);
    bus_register(b, nullptr);
    bus_register(c, nullptr);
    EXPECT_FALSE(bus_init_all());
    EXPECT_FALSE(bus_reset_all());
    bus_destroy_all();
    // Device b fails both init and reset, so each walk ends there: "ab", then "AB", with c never
    // reached. The "x" shows that destroy runs even for a device whose init never ran, so a
    // destroy hook must cope with that. The missing destroy hooks of a and b are skipped.
    EXPECT_EQ(order, "abABx");
    EXPECT_EQ(bus_device_count(), 0);
}

TEST(BusRouting, NothingRegisteredReadsAllOnes)
{
    bus_reset_registry();
    EXPECT_EQ(bus_mem_read(0x00000), 0xFF);
    EXPECT_EQ(bus_mem_read(0xFFFFF), 0xFF);
    EXPECT_EQ(bus_io_read(0x60), 0xFF);
    bus_mem_write(0x400, 0x12);  // dropped, nothing to crash on
    bus_io_write(0x20, 0x12);
    // Without an interrupt controller the acknowledge yields -1 and a raised line goes nowhere.
    EXPECT_EQ(bus_int_ack(), -1);
    bus_raise_irq(0);
}

TEST(BusRouting, MainMemoryOwnsEverythingUnclaimed)
{
    build_memory_only();
    ASSERT_TRUE(bus_init_all());
    // Main Memory claims addresses but no ports, so every port still reads 0xFF.
    for (uint32_t port : {0x0000u, 0x0060u, 0x03F8u, 0xFFFFu}) {
        EXPECT_EQ(bus_io_read(static_cast<uint16_t>(port)), 0xFF) << port;
    }
    // The port and the memory address share the number 0x1234, which would reveal a port write
    // that lands in memory.
    const uint8_t before = bus_mem_read(0x1234);
    bus_io_write(0x1234, 0x00);
    EXPECT_EQ(bus_mem_read(0x1234), before);
    bus_mem_write(0x1234, 0xA5);
    EXPECT_EQ(bus_mem_read(0x1234), 0xA5);
}

std::vector<std::string> logged_lines;
void capture_log(int32_t, const char* format, va_list args)
{
    char text[128];
    // Longer messages are cut to 127 characters plus the terminator.
    std::vsnprintf(text, sizeof text, format, args);
    logged_lines.push_back(text);
}

TEST(BusRouting, EachUnclaimedPortIsLoggedOnce)
{
    build_memory_only();
    // These two ports are claimed, so the accesses to them further down must add no log line.
    bus_register(probe_create(0, 0, 0x20, 0x21), "pic");
    ASSERT_TRUE(bus_init_all());
    logged_lines.clear();
    bus_set_log_sink(capture_log);
    EXPECT_EQ(bus_io_read(0x3B8), 0xFF);
    bus_io_write(0x3B8, 0x01);
    EXPECT_EQ(bus_io_read(0x3B8), 0xFF);
    bus_io_write(0x278, 0x01);
    bus_io_write(0x278, 0x02);
    EXPECT_EQ(bus_io_read(0x20), 0x5A);
    bus_io_write(0x21, 0x00);
    bus_set_log_sink(nullptr);
    // Five unclaimed accesses give two lines. The record is kept per port, not per direction: the
    // first access to 03B8 is a read, so the later write there stays silent.
    EXPECT_EQ(logged_lines, (std::vector<std::string>{"unclaimed port 03B8 read\n", "unclaimed port 0278 write\n"}));

    // A new machine logs afresh.
    build_memory_only();
    ASSERT_TRUE(bus_init_all());
    logged_lines.clear();
    bus_set_log_sink(capture_log);
    bus_io_read(0x3B8);
    bus_set_log_sink(nullptr);
    EXPECT_EQ(logged_lines.size(), 1u);
}

TEST(BusRouting, LaterMappingsOwnTheirRange)
{
    build_memory_only();
    // RAM already covers these addresses. The video device is registered after it, so its init
    // maps later and takes the range over.
    auto* video = probe_create(0xB8000, 0xC7FFF, 0x20, 0x21);
    bus_register(video, "video");
    ASSERT_TRUE(bus_init_all());

    for (uint32_t address : {0xB8000u, 0xBC123u, 0xC7FFFu}) {
        EXPECT_EQ(bus_mem_read(address), 0x5A) << std::hex << address;
        EXPECT_EQ(video->last_address, address);
    }
    bus_mem_write(0xC0010, 0x77);
    EXPECT_EQ(video->last_written, 0x77);
    EXPECT_EQ(video->last_address, 0xC0010u);
    // Memory on either side stays RAM.
    bus_mem_write(0xB7FFF, 0x11);
    bus_mem_write(0xC8000, 0x22);
    EXPECT_EQ(bus_mem_read(0xB7FFF), 0x11);
    EXPECT_EQ(bus_mem_read(0xC8000), 0x22);

    EXPECT_EQ(bus_io_read(0x20), 0x5A);
    EXPECT_EQ(bus_io_read(0x21), 0x5A);
    // The ports on either side of the claimed pair remain unclaimed, which checks both ends for an
    // off-by-one.
    EXPECT_EQ(bus_io_read(0x22), 0xFF);
    EXPECT_EQ(bus_io_read(0x1F), 0xFF);
}

TEST(BusRouting, AddressesWrapAtOneMegabyte)
{
    build_memory_only();
    ASSERT_TRUE(bus_init_all());
    bus_mem_write(0xFFFFF, 0x3C);
    // Only the low 20 bits count: 0x1FFFFF becomes 0xFFFFF, and 0x100000 below becomes 0. Reads
    // and writes wrap alike.
    EXPECT_EQ(bus_mem_read(0x1FFFFF), 0x3C);
    bus_mem_write(0x100000, 0x4D);
    EXPECT_EQ(bus_mem_read(0x00000), 0x4D);
}

TEST(BusRouting, MappingRulesIgnoreBadRequests)
{
    build_memory_only();
    ASSERT_TRUE(bus_init_all());
    auto* stranger = probe_create(0, 0, 0, 0);  // never registered
    // Mapping needs a registered owner; a request from any other device is ignored.
    bus_map_mem(stranger, 0x10000, 0x1FFFF);
    bus_map_io(stranger, 0x60, 0x60);
    auto* reversed = probe_create(0, 0, 0, 0);
    bus_register(reversed, "reversed");
    // A range whose first address lies above its last is dropped, not swapped. The ports below
    // follow the same rule.
    bus_map_mem(reversed, 0x20010, 0x20000);
    bus_map_io(reversed, 0x61, 0x60);
    // Had either port request been accepted, this would read the probe's 0x5A.
    EXPECT_EQ(bus_io_read(0x60), 0xFF);
    bus_mem_write(0x10000, 0x01);
    bus_mem_write(0x20000, 0x02);
    EXPECT_EQ(bus_mem_read(0x10000), 0x01);
    EXPECT_EQ(bus_mem_read(0x20000), 0x02);
    // A range ending inside a paragraph claims the whole paragraph.
    bus_map_mem(reversed, 0x30000, 0x30001);
    // The request ended at 0x30001, but ownership has a 16-byte grain and extends to 0x3000F. At
    // 0x30010 the next paragraph starts, and there both read functions must agree.
    EXPECT_EQ(bus_mem_read(0x3000F), 0x5A);
    EXPECT_EQ(bus_mem_read(0x30010), bus_mem_read_slow(0x30010));
}

TEST(BusRouting, DirectMappingIsOverriddenByLaterDeviceMapping)
{
    build_memory_only();
    ASSERT_TRUE(bus_init_all());
    static uint8_t window[32];
    for (int i = 0; i < 32; ++i) {
        // Each byte holds its own offset, so a read also proves the address arithmetic: 0x50011 -
        // 0x50000 = 0x11.
        window[i] = static_cast<uint8_t>(i);
    }
    auto* device = probe_create(0, 0, 0, 0);
    bus_register(device, "window");
    // Read straight from the window, writes through the device.
    bus_map_mem_direct(device, 0x50000, 0x5001F, window, nullptr);
    EXPECT_EQ(bus_mem_read(0x50011), 0x11);
    bus_mem_write(0x50011, 0x99);
    EXPECT_EQ(device->last_written, 0x99);
    EXPECT_EQ(window[0x11], 0x11);
    // A plain mapping afterwards routes the paragraph through the device again.
    bus_map_mem(device, 0x50010, 0x5001F);
    EXPECT_EQ(bus_mem_read(0x50011), 0x5A);
    // Only the second paragraph was remapped. The first still reads straight from the window, so
    // the two halves of one direct mapping can part ways.
    EXPECT_EQ(bus_mem_read(0x50001), 0x01);
}

TEST(BusRouting, InterruptControllerIsFoundByClass)
{
    build_memory_only();
    auto* pic = probe_create(0, 0, 0, 0);
    pic->flags = DeviceClass::InterruptController;
    static const DeviceOps pic_ops = {
        .int_ack = [](Device* device) { return static_cast<ProbeDevice*>(device)->irq_line + 8; },
        .raise_irq = [](Device* device, int32_t line) { static_cast<ProbeDevice*>(device)->irq_line = line; },
    };
    // This table replaces the probe's own and has no init hook, so the device maps nothing and
    // takes part only through its class.
    pic->ops = &pic_ops;
    bus_register(pic, "chipset");
    bus_raise_irq(3);
    EXPECT_EQ(pic->irq_line, -1);  // not linked before init
    ASSERT_TRUE(bus_init_all());
    bus_raise_irq(3);
    EXPECT_EQ(pic->irq_line, 3);
    EXPECT_EQ(bus_int_ack(), 11);
    bus_destroy_all();
    // Destroying the devices also drops the link to the controller, so no later call can reach it.
    EXPECT_EQ(bus_int_ack(), -1);
}

TEST(BusRouting, IntrLineCountsAsAssertedUntilAControllerDrivesIt)
{
    bus_reset_registry();
    EXPECT_TRUE(bus_intr_asserted());
    bus_set_intr(false);
    EXPECT_FALSE(bus_intr_asserted());
    bus_set_intr(true);
    EXPECT_TRUE(bus_intr_asserted());
    // The line is left low on purpose, so that the check below proves the reset raises it again.
    bus_set_intr(false);
    bus_reset_registry();
    EXPECT_TRUE(bus_intr_asserted());
}

// A device mapped over part of a page of RAM takes that part; the rest stays RAM, and
// mapping RAM back over it restores plain memory.
TEST(BusRouting, PartialMappingInsideAPageAndBack)
{
    build_memory_only();
    ASSERT_TRUE(bus_init_all());
    auto* ram = static_cast<RamDevice*>(bus_device_at(0));
    auto* device = probe_create(0x72340, 0x7234F, 0, 0);
    bus_register(device, "window");
    // bus_init_all has already run, so a device registered this late must have its init called by
    // hand before it owns anything.
    ASSERT_TRUE(device->ops->init(device));
    EXPECT_EQ(bus_mem_read(0x72345), 0x5A);
    bus_mem_write(0x72350, 0x66);
    // Looks into the RAM array directly, past the bus. The address is in the same page as the
    // device but outside its paragraph.
    EXPECT_EQ(ram->memory[0x72350], 0x66);
    // Giving the same pointer for reads and writes makes the range straight RAM again. The pointer
    // must be the storage for the first address of the range, hence the added offset.
    bus_map_mem_direct(ram, 0x72340, 0x7234F, ram->memory + 0x72340, ram->memory + 0x72340);
    bus_mem_write(0x72345, 0x67);
    EXPECT_EQ(ram->memory[0x72345], 0x67);
    EXPECT_EQ(bus_mem_read(0x72345), 0x67);
}

// Low memory runs from address 0 up to the first page that is not RAM read and written
// straight: a device mapped into a page (even one paragraph), a window of other memory,
// a mirror, or RAM read straight but written through a device ends it; mapping RAM back
// restores it.
TEST(BusRouting, LowMemoryEndsAtTheFirstPageThatIsNotPlainRam)
{
    enum class Over { Device, Window, Mirror, ReadOnlyRam };
    static uint8_t window[4096];
    const struct {
        const char* what;
        uint32_t first;
        uint32_t last;
        Over over;
        // The expected size is the start of the page that was touched, not the address itself: a
        // device at 0x72340 ends low memory at 0x72000.
        uint32_t low_bytes;
    } cases[] = {
        {"device paragraph", 0x72340, 0x7234F, Over::Device, 0x72000},
        {"device at the top", 0xF0000, 0xFFFFF, Over::Device, 0xF0000},
        {"read-only window", 0xB8000, 0xB8FFF, Over::Window, 0xB8000},
        {"mirror", 0x40000, 0x40FFF, Over::Mirror, 0x40000},
        {"RAM written through a device", 0x9F000, 0x9FFFF, Over::ReadOnlyRam, 0x9F000},
        {"first page", 0x00000, 0x0000F, Over::Device, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every row starts from a new bus, so the mapping of one case cannot shorten low memory in
        // the next.
        build_memory_only();
        ASSERT_TRUE(bus_init_all());
        auto* ram = static_cast<RamDevice*>(bus_device_at(0));
        EXPECT_EQ(bus_low_memory, ram->memory);
        EXPECT_EQ(bus_low_memory_bytes, RAM_BYTES);
        auto* device = probe_create(c.first, c.last, 0, 0);
        bus_register(device, "window");
        switch (c.over) {
        case Over::Device:
            ASSERT_TRUE(device->ops->init(device));
            break;
        case Over::Window:
            bus_map_mem_direct(device, c.first, c.last, window, nullptr);
            break;
        case Over::Mirror:
            // Reads and writes are both straight here, but address 0x40000 would lead to the byte
            // at offset 0. Low memory is one run in which offset equals address, so a mirror has
            // to end it.
            bus_map_mem_direct(device, c.first, c.last, ram->memory, ram->memory);
            break;
        case Over::ReadOnlyRam:
            // The read pointer is the right storage for the range; the null write pointer alone
            // disqualifies the page.
            bus_map_mem_direct(device, c.first, c.last, ram->memory + c.first, nullptr);
            break;
        }
        EXPECT_EQ(bus_low_memory_bytes, c.low_bytes);
        // When the very first page is taken, no bytes are left and the pointer is null, so the
        // size and the pointer must be read together.
        EXPECT_EQ(bus_low_memory, c.low_bytes != 0 ? ram->memory : nullptr);
        bus_map_mem_direct(ram, c.first, c.last, ram->memory + c.first, ram->memory + c.first);
        EXPECT_EQ(bus_low_memory_bytes, RAM_BYTES);
    }
}

TEST(BusTimers, TwoHundredFiftySeventhTimerIsRefused)
{
    build_memory_only();
    auto* owner = probe_create(0, 0, 0, 0);
    bus_register(owner, "owner");
    for (int i = 0; i < BUS_MAX_TIMERS; ++i) {
        // Timers are numbered from 0 in the order they are added, across the whole bus.
        ASSERT_EQ(bus_add_timer(owner, 1000), i);
    }
    EXPECT_EQ(bus_add_timer(owner, 1000), -1);
    EXPECT_EQ(bus_add_timer(probe_create(0, 0, 0, 0), 1000), -1);
}

TEST(BusTimers, PeriodZeroFiresOnEveryTickWithThatTicksCycles)
{
    build_memory_only();
    std::vector<uint32_t> fired;
    auto* owner = probe_create(0, 0, 0, 0);
    owner->fired = &fired;
    bus_register(owner, "owner");
    ASSERT_EQ(bus_add_timer(owner, 0), 0);
    // The zero in the list matters: a timer without a period fires even on a tick that brings no
    // cycles.
    for (uint32_t cycles : {3u, 0u, 17u, 4u}) {
        bus_tick_timers(cycles);
    }
    EXPECT_EQ(fired, (std::vector<uint32_t>{3, 0, 17, 4}));
}

TEST(BusTimers, SurplusFiresAgainAtTheNextTick)
{
    build_memory_only();
    std::vector<uint32_t> fired;
    auto* owner = probe_create(0, 0, 0, 0);
    owner->fired = &fired;
    bus_register(owner, "owner");
    ASSERT_EQ(bus_add_timer(owner, 1000), 0);  // 4,772 clocks
    // 1000 microseconds at 4772726 Hz is 4772.726 clocks, cut to 4772. A timer fires at most once
    // per tick and receives its total before the threshold is taken off: first 10000, then 10000 -
    // 4772 = 5228, which leaves 456, too little for a third call.
    bus_tick_timers(10000);
    EXPECT_EQ(fired, (std::vector<uint32_t>{10000}));
    bus_tick_timers(0);
    EXPECT_EQ(fired, (std::vector<uint32_t>{10000, 5228}));
    bus_tick_timers(0);
    EXPECT_EQ(fired.size(), 2u);
    EXPECT_EQ(bus_timer_accumulated(0), 456u);
}

// The cached deadline must fire exactly what a walk over every timer on every tick would.
TEST(BusTimers, CachedDeadlineMatchesAWalkOnEveryTick)
{
    build_memory_only();
    struct Event {
        int32_t timer;
        uint32_t cycles;
        uint64_t tick;
        bool operator==(const Event&) const = default;
    };
    // Both are static because the timer hook cannot capture locals. The hook stamps each event
    // with the tick number that the loop below advances.
    static std::vector<Event> events;
    static uint64_t tick_number;
    events.clear();
    tick_number = 0;
    auto* owner = probe_create(0, 0, 0, 0);
    static const DeviceOps owner_ops = {
        .timer =
            [](Device*, int32_t index, uint32_t cycles) {
                events.push_back({index, cycles, tick_number});
            },
    };
    owner->ops = &owner_ops;
    bus_register(owner, "owner");
    // The period of 16 appears twice so that two timers fall due on the same tick, which pins
    // their order to the index.
    const uint32_t periods_us[] = {1000, 16, 333333, 25000, 16};
    struct Reference {
        uint32_t threshold;
        uint32_t accumulated;
    };
    std::vector<Reference> reference;
    for (uint32_t period : periods_us) {
        bus_add_timer(owner, period);
        // The conversion must truncate just as the bus does; a threshold off by one clock would
        // move the events apart. For 16 microseconds it gives 76 clocks.
        reference.push_back({static_cast<uint32_t>(period / 1000000.0 * 4772726.0), 0});
    }
    std::vector<Event> expected;
    // A fixed seed makes a failure repeatable.
    std::mt19937 random(1234);
    for (tick_number = 0; tick_number < 200000; ++tick_number) {
        // Most ticks are short, 0 to 39 cycles. About one in 200 may reach 2999, many times the
        // 76-clock threshold, so a backlog has to drain over several later ticks.
        const uint32_t cycles = random() % 200 == 0 ? random() % 3000 : random() % 40;
        for (size_t i = 0; i < reference.size(); ++i) {
            Reference& timer = reference[i];
            timer.accumulated += cycles;
            if (timer.accumulated < timer.threshold) {
                continue;
            }
            // Recorded before the subtraction, because the hook is given the full total. The
            // surplus stays for the next tick, with no second firing in this one.
            expected.push_back({static_cast<int32_t>(i), timer.accumulated, tick_number});
            timer.accumulated -= timer.threshold;
        }
        bus_tick_timers(cycles);
    }
    ASSERT_EQ(events.size(), expected.size());
    // Compared as a plain bool, so a mismatch does not print the whole event list.
    EXPECT_TRUE(events == expected);
    for (size_t i = 0; i < reference.size(); ++i) {
        // Equal events could still hide a drift in the remainders, so those are compared as well.
        EXPECT_EQ(bus_timer_accumulated(static_cast<int32_t>(i)), reference[i].accumulated);
    }
}

TEST(BusTimers, ThresholdInClocksAppliesFromTheNextFiring)
{
    build_memory_only();
    std::vector<uint32_t> fired;
    auto* owner = probe_create(0, 0, 0, 0);
    owner->fired = &fired;
    bus_register(owner, "owner");
    ASSERT_EQ(bus_add_timer(owner, 0), 0);
    // The timer began with period 0, which would fire on the next tick. The new threshold holds at
    // once: 60 clocks stay silent and 100 - 60 = 40 remain.
    bus_set_timer_clocks(0, 100);
    bus_tick_timers(60);
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(bus_clocks_to_next_timer(), 40u);
    bus_tick_timers(50);
    // 60 + 50 = 110 reaches the threshold of 100, so the hook gets 110 and 10 are carried over.
    EXPECT_EQ(fired, (std::vector<uint32_t>{110}));
    EXPECT_EQ(bus_timer_accumulated(0), 10u);
    // The clock rate does not change a threshold given in clocks.
    bus_set_clock_hz(1000000);
    // 100 - 10 = 90 clocks remain, as before the rate change. The running clock count likewise
    // stays at 60 + 50 = 110.
    EXPECT_EQ(bus_clocks_to_next_timer(), 90u);
    EXPECT_EQ(bus_clock_count(), 110u);
}

TEST(BusArena, BlocksAreAlignedAndZeroFilled)
{
    bus_reset_registry();
    auto* first = static_cast<uint8_t*>(bus_alloc(3));
    // Dirties the block so that the zero read after the rewind means something.
    first[0] = 0xEE;
    auto* second = static_cast<uint8_t*>(bus_alloc(100));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(second) % 16, 0u);
    // The 3-byte request takes up a full 16 bytes, which keeps the following block aligned.
    EXPECT_EQ(second - first, 16);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(second[i], 0) << i;
        second[i] = 0xAB;
    }
    // Rewinding hands out the same, again zeroed, memory.
    bus_reset_registry();
    auto* again = static_cast<uint8_t*>(bus_alloc(3));
    // A reset hands the same addresses out again, so pointers from before it must not be used any
    // longer.
    EXPECT_EQ(again, first);
    EXPECT_EQ(again[0], 0);
}

TEST(BusArena, ClearStateKeepsTheHeader)
{
    bus_reset_registry();
    auto* probe = probe_create(1, 2, 3, 4);
    probe->flags = DeviceClass::Video;
    device_clear_state(probe, sizeof(ProbeDevice));
    EXPECT_EQ(probe->flags, DeviceClass::Video);
    EXPECT_NE(probe->ops->init, nullptr);
    EXPECT_EQ(probe->first, 0u);
    // The fields become zero and do not return to their initialisers: value is 0 here, not 0x5A. A
    // device that clears itself this way must set its non-zero defaults again. The flags and ops
    // survive.
    EXPECT_EQ(probe->value, 0);
}

TEST(BusArenaDeathTest, ExhaustionEndsTheProcess)
{
    // In this style the child process runs the test binary afresh instead of continuing from a
    // bare fork, so the arena starts out unused there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The first request leaves less than 16 bytes, so the second cannot be met. Running out ends
    // the process with exit code 1 and does not return null, so callers of bus_alloc have no
    // failure to handle.
    EXPECT_EXIT(
        {
            bus_reset_registry();
            bus_alloc(BUS_ARENA_BYTES - 8);
            bus_alloc(16);
        },
        ::testing::ExitedWithCode(1), "");
    // The fatal log level ends the process by itself, so code after such a call does not run.
    EXPECT_EXIT(bus_log(BUS_LOG_FATAL, "fatal"), ::testing::ExitedWithCode(1), "");
}

}  // namespace
