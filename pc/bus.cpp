// Device bus: registry, maps, timers, log and the device arena.
#include "pc/bus.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Counts clocks towards a threshold and calls the owner's timer operation on reaching it. A
// timer's index is its slot in the table, and slots are freed only all together, so an index holds
// until the registry is cleared.
struct DeviceTimer {
    double period_s = 0.0;          // from bus_add_timer
    uint32_t threshold_clocks = 0;  // period x clock, truncated; 0 fires every step
    bool fixed_clocks = false;      // threshold set in clocks, independent of the clock rate
    // Clocks since the last firing plus any surplus carried over; clocks still in
    // bus_timer_pending_clocks are not in here yet.
    uint32_t accumulated = 0;
    int32_t device_index = -1;
};

struct DeviceBus {
    Device* devices[BUS_MAX_DEVICES] = {};
    int32_t count = 0;
    uint8_t mem_map[BUS_PARAGRAPHS] = {};
    uint8_t io_map[BUS_PORTS] = {};
    Device* interrupt_controller = nullptr;
    DeviceTimer timers[BUS_MAX_TIMERS] = {};
    int32_t timer_count = 0;
    uint64_t clock_count = 0;  // clocks folded into the timers so far
    uint32_t clock_hz = 0;
    uint8_t unclaimed_logged[BUS_PORTS / 8] = {};  // unclaimed ports already logged
    BusLogSink log_sink = nullptr;
    // First arena byte not yet handed out; blocks are given back only all at once, by
    // bus_reset_registry.
    uint64_t arena_offset = 0;
};

DeviceBus bus;

// Direct host pointers per 16-byte paragraph (null: through the device).
const uint8_t* direct_read[BUS_PARAGRAPHS];
uint8_t* direct_write[BUS_PARAGRAPHS];

constexpr uint32_t kParagraphsPerPage = 256;
constexpr uint8_t kUnclaimed = 0xFF;  // port map entry of a port no device claims
alignas(16) uint8_t arena[BUS_ARENA_BYTES];

// Beyond any clock count reached in practice, so without timers bus_tick_timers does not start a
// walk.
constexpr uint64_t kNoDeadline = std::numeric_limits<uint64_t>::max();

void clear_maps()
{
    std::memset(bus.mem_map, 0, sizeof bus.mem_map);
    // Device indexes stop at 63, so 0xFF can never name a device in the port map.
    std::memset(bus.io_map, kUnclaimed, sizeof bus.io_map);
    std::memset(direct_read, 0, sizeof direct_read);
    std::memset(direct_write, 0, sizeof direct_write);
    std::memset(bus_page_read, 0, sizeof bus_page_read);
    std::memset(bus_page_write, 0, sizeof bus_page_write);
    bus_low_memory = nullptr;
    bus_low_memory_bytes = 0;
}

// Leaves the clock count, clock rate, log sink, arena offset and logged-port bits alone, because
// bus_destroy_all uses it too.
void clear_registry()
{
    for (int32_t i = 0; i < BUS_MAX_DEVICES; ++i) {
        bus.devices[i] = nullptr;
    }
    bus.count = 0;
    bus.timer_count = 0;
    bus.interrupt_controller = nullptr;
    bus_intr_line = 1;
    bus_timer_pending_clocks = 0;
    bus_timer_deadline_clocks = kNoDeadline;
    clear_maps();
}

// The device a map entry names, or null.
Device* mapped_device(uint8_t index)
{
    // The bound also turns kUnclaimed into null, since count never exceeds 64.
    return index < bus.count ? bus.devices[index] : nullptr;
}

// Keeps one bit per port, shared by reads and writes, so a program polling a port cannot flood the
// log. Port 3F9 uses bit 1 of byte 7F.
void note_unclaimed_port(uint16_t port, const char* access)
{
    uint8_t& bits = bus.unclaimed_logged[port >> 3];
    const uint8_t mask = static_cast<uint8_t>(1u << (port & 7));
    if ((bits & mask) == 0) {
        bits |= mask;
        bus_log(BUS_LOG_DEBUG, "unclaimed port %04X %s\n", port, access);
    }
}

uint32_t threshold_of(const DeviceTimer& timer)
{
    if (timer.fixed_clocks) {
        return timer.threshold_clocks;
    }
    // Truncates: 16 us at 4,770,000 Hz is 76.32, so 76 clocks. While the rate is still 0 the
    // threshold is 0 as well, until bus_set_clock_hz works it out again.
    return static_cast<uint32_t>(timer.period_s * static_cast<double>(bus.clock_hz));
}

// Folds the clocks owed into every accumulator.
void sync_timers()
{
    // No timer is fired here; one that has now reached its threshold gets a deadline of 0 from
    // update_deadline and fires at the next tick.
    const uint64_t pending = bus_timer_pending_clocks;
    if (pending == 0) {
        return;
    }
    for (int32_t i = 0; i < bus.timer_count; ++i) {
        bus.timers[i].accumulated += static_cast<uint32_t>(pending);
    }
    bus.clock_count += pending;
    bus_timer_pending_clocks = 0;
}

// A page pointer exists when all its paragraphs point into one contiguous host block.
template <class Byte>
Byte* whole_page(Byte* const* paragraphs)
{
    Byte* base = paragraphs[0];
    if (base == nullptr) {
        return nullptr;
    }
    for (uint32_t i = 1; i < kParagraphsPerPage; ++i) {
        // Paragraph 3 must sit at base + 48, for instance. One hole, or one piece from elsewhere,
        // sends the whole page down the slow route.
        if (paragraphs[i] != base + 16 * i) {
            return nullptr;
        }
    }
    return base;
}

// The longest run of pages from address 0 read and written straight through one
// contiguous host block.
void update_low_memory()
{
    const uint8_t* base = bus_page_read[0];
    uint32_t pages = 0;
    // A page without a write pointer, such as ROM, ends the run. With 640 KB of RAM in one block
    // from 0 and nothing direct after it, the run stops at page 160 and gives 655,360 bytes.
    while (base != nullptr && pages < BUS_PAGES && bus_page_read[pages] == base + pages * 4096 &&
           bus_page_write[pages] == bus_page_read[pages]) {
        ++pages;
    }
    bus_low_memory = pages != 0 ? bus_page_write[0] : nullptr;
    bus_low_memory_bytes = pages * 4096;
}

// Rebuilds the pointer of each page the paragraphs touch, both ends included, since even a partial
// mapping can make or break a whole page. Paragraphs B800 to BBFF cover pages B8 to BB. Must
// follow every change to the direct pointers, or bus_mem_read and bus_mem_write would go on using
// the old ones.
void update_pages(uint32_t first_paragraph, uint32_t last_paragraph)
{
    for (uint32_t page = first_paragraph / kParagraphsPerPage; page <= last_paragraph / kParagraphsPerPage; ++page) {
        bus_page_read[page] = whole_page(direct_read + page * kParagraphsPerPage);
        bus_page_write[page] = whole_page(direct_write + page * kParagraphsPerPage);
    }
    update_low_memory();
}

// The deadline is compared with bus_timer_pending_clocks, which counts from the last fold, so
// those clocks must be 0 when this runs. Callers therefore use sync_timers first, or clear them as
// bus_run_timers does. A timer at 30 of 100 clocks gives 70.
void update_deadline()
{
    uint64_t deadline = kNoDeadline;
    for (int32_t i = 0; i < bus.timer_count; ++i) {
        const DeviceTimer& timer = bus.timers[i];
        // Compared before subtracting because the values are unsigned; a timer with threshold 0 or
        // a large enough surplus is due at once.
        const uint64_t left =
            timer.accumulated >= timer.threshold_clocks ? 0 : timer.threshold_clocks - timer.accumulated;
        if (left < deadline) {
            deadline = left;
        }
    }
    bus_timer_deadline_clocks = deadline;
}

}  // namespace

const uint8_t* bus_page_read[BUS_PAGES];
uint8_t* bus_page_write[BUS_PAGES];
uint8_t* bus_low_memory = nullptr;
uint32_t bus_low_memory_bytes = 0;
uint64_t bus_timer_pending_clocks = 0;
uint8_t bus_intr_line = 1;
uint64_t bus_timer_deadline_clocks = kNoDeadline;

// ---- Registry and lifecycle ----

void bus_reset_registry()
{
    clear_registry();
    std::memset(bus.unclaimed_logged, 0, sizeof bus.unclaimed_logged);
    bus.clock_count = 0;
    // From here bus_alloc hands out the same bytes again, so records made before the reset must no
    // longer be used.
    bus.arena_offset = 0;
}

// The index is the device's slot and also its number in the maps. Only the pointer is stored, so
// the record must outlive its registration.
int32_t bus_register(Device* device, const char* /*name*/)
{
    if (bus.count >= BUS_MAX_DEVICES || device == nullptr) {
        return -1;
    }
    bus.devices[bus.count] = device;
    return bus.count++;
}

// Stops at the first failure without undoing the devices before it; all stay registered, and
// bus_destroy_all later calls destroy on each that has one, initialised or not.
bool bus_init_all()
{
    for (int32_t i = 0; i < bus.count; ++i) {
        Device* device = bus.devices[i];
        // Linked before its own init runs, so that init and later ones can already raise requests
        // through the bus. With several controllers the last one stays.
        if (device->flags & DeviceClass::InterruptController) {
            bus.interrupt_controller = device;
        }
        if (device->ops->init && !device->ops->init(device)) {
            return false;
        }
    }
    return true;
}

bool bus_reset_all()
{
    for (int32_t i = 0; i < bus.count; ++i) {
        Device* device = bus.devices[i];
        if (device->ops->reset && !device->ops->reset(device)) {
            return false;
        }
    }
    return true;
}

void bus_destroy_all()
{
    for (int32_t i = 0; i < bus.count; ++i) {
        Device* device = bus.devices[i];
        if (device->ops->destroy) {
            device->ops->destroy(device);
        }
    }
    // Emptied only after the loop, so a destroy operation can still look up its partners.
    clear_registry();
}

int32_t bus_device_count()
{
    return bus.count;
}

Device* bus_device_at(int32_t index)
{
    return index >= 0 && index < bus.count ? bus.devices[index] : nullptr;
}

Device* bus_find_class(uint32_t mask)
{
    for (int32_t i = 0; i < bus.count; ++i) {
        if (bus.devices[i]->flags & mask) {
            return bus.devices[i];
        }
    }
    return nullptr;
}

int32_t bus_device_index(const Device* device)
{
    if (device == nullptr) {
        return -1;
    }
    for (int32_t i = 0; i < bus.count; ++i) {
        if (bus.devices[i] == device) {
            return i;
        }
    }
    return -1;
}

// ---- Maps ----

void bus_map_io(Device* device, uint16_t first, uint16_t last)
{
    const int32_t index = bus_device_index(device);
    if (index < 0 || first > last) {
        return;
    }
    // The length is worked out in size_t: ports 0 to FFFF give 65,536, which 16 bits could not
    // hold. A later mapping replaces an earlier one.
    std::memset(bus.io_map + first, index, static_cast<size_t>(last - first) + 1);
}

void bus_map_mem_direct(Device* device, uint32_t first, uint32_t last, const uint8_t* read_base, uint8_t* write_base)
{
    const int32_t index = bus_device_index(device);
    const uint32_t first_paragraph = first >> 4;
    const uint32_t last_paragraph = last >> 4;
    if (index < 0 || first_paragraph > last_paragraph || first_paragraph >= BUS_PARAGRAPHS) {
        return;
    }
    // A range running past 1 MB is cut at the last paragraph.
    const uint32_t end = last_paragraph < BUS_PARAGRAPHS ? last_paragraph : BUS_PARAGRAPHS - 1;
    for (uint32_t p = first_paragraph; p <= end; ++p) {
        // Offsets count from the first paragraph: with a mapping that starts at B8000, address
        // B8010 lies at read_base + 16.
        const size_t offset = static_cast<size_t>(p - first_paragraph) * 16;
        bus.mem_map[p] = static_cast<uint8_t>(index);
        direct_read[p] = read_base ? read_base + offset : nullptr;
        direct_write[p] = write_base ? write_base + offset : nullptr;
    }
    update_pages(first_paragraph, end);
}

void bus_map_mem(Device* device, uint32_t first, uint32_t last)
{
    // Null bases also erase direct pointers left by an earlier mapping of these paragraphs, so the
    // device sees every access again.
    bus_map_mem_direct(device, first, last, nullptr, nullptr);
}

// ---- Access ----

uint8_t bus_mem_read_slow(uint32_t address)
{
    address &= BUS_ADDRESS_MASK;
    // A page that is not direct as a whole may still hold single paragraphs that are.
    if (const uint8_t* paragraph = direct_read[address >> 4]) {
        return paragraph[address & 0xF];
    }
    Device* device = mapped_device(bus.mem_map[address >> 4]);
    if (device && device->ops->mem_read) {
        return device->ops->mem_read(device, address);
    }
    return 0xFF;
}

void bus_mem_write_slow(uint32_t address, uint8_t value)
{
    address &= BUS_ADDRESS_MASK;
    // Reads and writes have separate tables: cga_init maps its memory with a read base only, so
    // its writes go on to mem_write below.
    if (uint8_t* paragraph = direct_write[address >> 4]) {
        paragraph[address & 0xF] = value;
        return;
    }
    Device* device = mapped_device(bus.mem_map[address >> 4]);
    if (device && device->ops->mem_write) {
        device->ops->mem_write(device, address, value);
    }
}

uint8_t bus_io_read(uint16_t port)
{
    Device* device = mapped_device(bus.io_map[port]);
    if (device == nullptr) {
        note_unclaimed_port(port, "read");
        return 0xFF;
    }
    // A claimed port without a read operation answers 0xFF too, but is not logged.
    return device->ops->io_read ? device->ops->io_read(device, port) : 0xFF;
}

void bus_io_write(uint16_t port, uint8_t value)
{
    Device* device = mapped_device(bus.io_map[port]);
    if (device == nullptr) {
        note_unclaimed_port(port, "write");
        return;
    }
    if (device->ops->io_write) {
        device->ops->io_write(device, port, value);
    }
}

void bus_raise_irq(int32_t line)
{
    Device* pic = bus.interrupt_controller;
    if (pic && pic->ops->raise_irq) {
        pic->ops->raise_irq(pic, line);
    }
}

int32_t bus_int_ack()
{
    Device* pic = bus.interrupt_controller;
    if (pic && pic->ops->int_ack) {
        return pic->ops->int_ack(pic);
    }
    return -1;
}

void bus_set_intr(bool asserted)
{
    bus_intr_line = asserted ? 1 : 0;
}

// ---- Timers and clock ----

int32_t bus_add_timer(Device* device, uint32_t period_us)
{
    const int32_t owner = bus_device_index(device);
    if (owner < 0 || bus.timer_count >= BUS_MAX_TIMERS) {
        return -1;
    }
    // Clocks owed up to now belong to the existing timers; without this the new one would start
    // with them.
    sync_timers();
    DeviceTimer& timer = bus.timers[bus.timer_count];
    timer = DeviceTimer{};
    timer.period_s = static_cast<double>(period_us) / 1000000.0;
    timer.threshold_clocks = threshold_of(timer);
    timer.device_index = owner;
    const int32_t index = bus.timer_count++;
    update_deadline();
    return index;
}

void bus_set_timer_clocks(int32_t timer_index, uint32_t clocks)
{
    if (timer_index < 0 || timer_index >= bus.timer_count) {
        return;
    }
    // Folding first brings the pending clocks to 0, so the new deadline counts from now.
    sync_timers();
    DeviceTimer& timer = bus.timers[timer_index];
    timer.fixed_clocks = true;
    timer.threshold_clocks = clocks;
    update_deadline();
}

uint32_t bus_timer_accumulated(int32_t timer_index)
{
    if (timer_index < 0 || timer_index >= bus.timer_count) {
        return 0;
    }
    // Adds the clocks not yet folded, so a device can read its progress between walks, as
    // sync_raster does, without changing any timer.
    return bus.timers[timer_index].accumulated + static_cast<uint32_t>(bus_timer_pending_clocks);
}

void bus_run_timers()
{
    const uint64_t cycles = bus_timer_pending_clocks;
    // Cleared before any operation runs: one that calls bus_set_timer_clocks reaches sync_timers,
    // which would otherwise add the same clocks again.
    bus_timer_pending_clocks = 0;
    bus.clock_count += cycles;
    // Every timer gets the clocks owed since the last walk; a timer fires at most once
    // per walk and keeps any surplus for the next one.
    for (int32_t i = 0; i < bus.timer_count; ++i) {
        DeviceTimer& timer = bus.timers[i];
        timer.accumulated += static_cast<uint32_t>(cycles);
        const uint32_t threshold = timer.threshold_clocks;
        if (threshold > 0 && timer.accumulated < threshold) {
            continue;
        }
        Device* device = bus_device_at(timer.device_index);
        if (device && device->ops->timer) {
            device->ops->timer(device, i, timer.accumulated);
        }
        // The threshold it fired at, even if the call set a new one.
        timer.accumulated = threshold == 0 ? 0 : timer.accumulated - threshold;
    }
    // A timer at 250 with threshold 100 keeps 150 after firing, so the deadline is 0 and the next
    // tick walks the timers again.
    update_deadline();
}

uint64_t bus_clocks_to_next_timer()
{
    // Returned as it is, since subtracting pending clocks would spoil the marker for no timers.
    if (bus_timer_deadline_clocks == kNoDeadline) {
        return kNoDeadline;
    }
    return bus_timer_pending_clocks >= bus_timer_deadline_clocks ? 0
                                                                 : bus_timer_deadline_clocks - bus_timer_pending_clocks;
}

uint64_t bus_clock_count()
{
    // Folding moves clocks from one term to the other, so the sum is the same before and after it.
    return bus.clock_count + bus_timer_pending_clocks;
}

uint32_t bus_clock_hz()
{
    return bus.clock_hz;
}

void bus_set_clock_hz(uint32_t hz)
{
    // Accumulated clocks are kept unscaled; only thresholds change, and those set directly in
    // clocks come back from threshold_of as they were.
    sync_timers();
    bus.clock_hz = hz;
    for (int32_t i = 0; i < bus.timer_count; ++i) {
        bus.timers[i].threshold_clocks = threshold_of(bus.timers[i]);
    }
    update_deadline();
}

// ---- Log ----

void bus_set_log_sink(BusLogSink sink)
{
    bus.log_sink = sink;
}

void bus_log(int32_t level, const char* format, ...)
{
    if (bus.log_sink) {
        va_list args;
        va_start(args, format);
        bus.log_sink(level, format, args);
        va_end(args);
    }
    // Applies without a sink too. bus_alloc relies on a fatal call not returning.
    if (level >= BUS_LOG_FATAL) {
        std::exit(1);
    }
}

// ---- Device records ----

void* bus_alloc(uint64_t size)
{
    // Rounds up to a multiple of 16: offset 20 gives 32. The arena itself starts on such a
    // boundary, so the block does too.
    const uint64_t start = (bus.arena_offset + 15) & ~uint64_t{15};
    // Compared by subtraction, since start + size could wrap for a huge size.
    if (start > BUS_ARENA_BYTES || size > BUS_ARENA_BYTES - start) {
        bus_log(BUS_LOG_FATAL, "peripheral arena exhausted (%lu bytes requested)\n", static_cast<unsigned long>(size));
    }
    bus.arena_offset = start + size;
    uint8_t* block = arena + start;
    std::memset(block, 0, static_cast<size_t>(size));
    return block;
}

void device_clear_state(Device* device, uint32_t record_size)
{
    // A size below the header's would make the unsigned difference wrap; an equal one leaves
    // nothing to clear.
    if (device == nullptr || record_size <= sizeof(Device)) {
        return;
    }
    // Default member values are not restored, so a field that must start non-zero has to be set
    // again afterwards.
    std::memset(reinterpret_cast<uint8_t*>(device) + sizeof(Device), 0, record_size - sizeof(Device));
}
