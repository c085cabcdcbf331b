// Device bus of the emulated PC: the registry of devices, the port and memory maps
// that route every processor access, the link to the interrupt controller, the device
// timers, the processor clock rate, the log sink and the arena of device records.
// Ports that no device claims read 0xFF and ignore writes; the bus logs each such port
// once.
//
// There is one bus per process, in static storage, used by one thread only.
// Routing is by flat tables: one device index per I/O port and per 16-byte memory
// paragraph. Paragraphs of plain memory (RAM, ROM) also carry direct host pointers, and
// 4 KB pages made wholly of such memory a page pointer, so a processor access to them
// is one load from a small table and no call.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <new>

// Device class bits in Device::flags. Devices find their partners by class.
struct DeviceClass {
    static constexpr uint32_t Generic = 1;  // RAM, ROMs, serial mouse, disk controller
    static constexpr uint32_t InterruptController = 4;
    static constexpr uint32_t DmaController = 8;
    static constexpr uint32_t Keyboard = 16;  // keyboard, DIP switches and speaker
    static constexpr uint32_t IntervalTimer = 32;
    static constexpr uint32_t SerialPort = 64;
    static constexpr uint32_t Video = 128;
};

struct Device;

// The operations of one device type, shared by every device of that type. Every
// operation is optional: an absent init or reset counts as success, an absent read
// answers 0xFF, an absent write is dropped.
struct DeviceOps {
    bool (*init)(Device* device) = nullptr;
    void (*destroy)(Device* device) = nullptr;
    bool (*reset)(Device* device) = nullptr;
    uint8_t (*mem_read)(Device* device, uint32_t address) = nullptr;
    void (*mem_write)(Device* device, uint32_t address, uint8_t value) = nullptr;
    uint8_t (*io_read)(Device* device, uint16_t port) = nullptr;
    void (*io_write)(Device* device, uint16_t port, uint8_t value) = nullptr;
    // cycles: the timer's accumulated processor clocks when it fell due.
    void (*timer)(Device* device, int32_t timer_index, uint32_t cycles) = nullptr;
    // Interrupt controller only: acknowledge, the vector 0-255 or -1 for none.
    int32_t (*int_ack)(Device* device) = nullptr;
    // Interrupt controller only: a request on an interrupt line.
    void (*raise_irq)(Device* device, int32_t line) = nullptr;
};

// A device type without operations.
inline constexpr DeviceOps DEVICE_NO_OPS{};

// Common header at the start of every device record; the device's own state follows
// (a device record derives from Device). ops points at its type's constant table.
struct Device {
    uint32_t flags = 0;
    const DeviceOps* ops = &DEVICE_NO_OPS;
};

using BusLogSink = void (*)(int32_t level, const char* format, va_list args);

// Log levels of bus_log. Fatal ends the process with exit status 1.
constexpr int32_t BUS_LOG_DEBUG = 0;
constexpr int32_t BUS_LOG_INFO = 1;
constexpr int32_t BUS_LOG_WARNING = 2;
constexpr int32_t BUS_LOG_ERROR = 3;
constexpr int32_t BUS_LOG_FATAL = 4;

constexpr int32_t BUS_MAX_DEVICES = 64;
constexpr int32_t BUS_MAX_TIMERS = 256;
constexpr uint64_t BUS_ARENA_BYTES = 8u * 1024u * 1024u;
constexpr uint32_t BUS_PARAGRAPHS = 65536;  // 16-byte paragraphs of the 1 MB address space
constexpr uint32_t BUS_PORTS = 65536;
constexpr uint32_t BUS_ADDRESS_MASK = 0xFFFFF;

// ---- Registry and lifecycle ----

// Empties the registry and the timer table, rewinds the arena, clears the
// interrupt-controller link and zeroes both maps.
void bus_reset_registry();
// Appends the device; its index, or -1 when 64 devices are registered. The name only
// labels the call.
int32_t bus_register(Device* device, const char* name);
// Runs every device's init in index order; false at the first init that fails.
// A device of class InterruptController becomes the bus's interrupt controller.
bool bus_init_all();
// Runs every device's reset in index order; false at the first reset that fails.
bool bus_reset_all();
// Runs every device's destroy in index order, then empties the registry, the timers
// and both maps (the arena stays until the next bus_reset_registry).
void bus_destroy_all();

int32_t bus_device_count();
Device* bus_device_at(int32_t index);            // null outside 0..count-1
Device* bus_find_class(uint32_t mask);           // first device sharing a bit with mask
int32_t bus_device_index(const Device* device);  // -1 when not registered

// ---- Maps (from device init operations) ----

// Ports first..last go to the device (registered device, first <= last).
void bus_map_io(Device* device, uint16_t first, uint16_t last);
// Paragraphs first>>4 .. last>>4 go to the device; they reach its mem_read/mem_write.
void bus_map_mem(Device* device, uint32_t first, uint32_t last);
// Like bus_map_mem, and the processor reads and/or writes those paragraphs straight
// in host memory without calling the device: read_base and write_base point at the
// host byte of guest address first & ~0xF (either may be null: that direction then
// goes through the device's operation). A mirror is mapped by calling this per copy.
void bus_map_mem_direct(Device* device, uint32_t first, uint32_t last, const uint8_t* read_base, uint8_t* write_base);

// ---- Access ----

uint8_t bus_mem_read_slow(uint32_t address);
void bus_mem_write_slow(uint32_t address, uint8_t value);

constexpr uint32_t BUS_PAGES = 256;  // 4 KB pages of the 1 MB address space

// Direct page pointers: entry n points at the host byte of guest address n * 4096 when
// the whole page is directly mapped memory in one piece (RAM, whole ROM pages), else it
// is null and accesses take the paragraph route. Read-only outside the bus.
extern const uint8_t* bus_page_read[BUS_PAGES];
extern uint8_t* bus_page_write[BUS_PAGES];
// Low memory: the first bus_low_memory_bytes of the address space (whole pages, 0 when
// none) lie in one host block at bus_low_memory, read and written straight (the RAM
// below the first adapter or ROM), so an access there needs no page look-up.
extern uint8_t* bus_low_memory;
extern uint32_t bus_low_memory_bytes;

// Reads a byte; the address wraps at 1 MB. 0xFF where nothing is mapped.
inline uint8_t bus_mem_read(uint32_t address)
{
    address &= BUS_ADDRESS_MASK;
    const uint8_t* page = bus_page_read[address >> 12];
    if (page) {
        return page[address & 0xFFF];
    }
    return bus_mem_read_slow(address);
}

// Writes a byte; the address wraps at 1 MB. Dropped where nothing is mapped.
inline void bus_mem_write(uint32_t address, uint8_t value)
{
    address &= BUS_ADDRESS_MASK;
    uint8_t* page = bus_page_write[address >> 12];
    if (page) {
        page[address & 0xFFF] = value;
        return;
    }
    bus_mem_write_slow(address, value);
}

uint8_t bus_io_read(uint16_t port);               // 0xFF for an unclaimed port
void bus_io_write(uint16_t port, uint8_t value);  // dropped for an unclaimed port

// Forwards to the interrupt controller; ignored without one.
void bus_raise_irq(int32_t line);
// The interrupt controller's acknowledge: vector 0-255, or -1 for none.
int32_t bus_int_ack();

// The interrupt request line (INTR) from the interrupt controller to the processor.
// A controller that keeps it current calls bus_set_intr whenever its output changes
// (asserted: a request is waiting that an acknowledge would answer); the processor then
// calls bus_int_ack only while it is asserted, instead of after every instruction.
// After bus_reset_registry the line counts as asserted until a controller sets it.
void bus_set_intr(bool asserted);
extern uint8_t bus_intr_line;
inline bool bus_intr_asserted()
{
    return bus_intr_line != 0;
}

// ---- Timers and clock ----

// Appends a timer of the device with the given period in microseconds (0: fires after
// every processor step); its index, or -1 (device not registered, or 256 timers).
int32_t bus_add_timer(Device* device, uint32_t period_us);
// Sets a timer's period directly in processor clocks (0: every step), keeping its
// accumulated clocks. Called from the timer's own operation, it applies to the next
// firing. Lets a device wake exactly when its next event is due.
void bus_set_timer_clocks(int32_t timer_index, uint32_t clocks);
// Processor clocks accumulated by a timer since it last fired, or 0 for a bad index.
uint32_t bus_timer_accumulated(int32_t timer_index);

// Advances every timer by the clocks of one processor step.
void bus_run_timers();
extern uint64_t bus_timer_pending_clocks;
extern uint64_t bus_timer_deadline_clocks;
inline void bus_tick_timers(uint32_t cycles)
{
    // Timers are walked only when the clocks owed reach the nearest threshold.
    bus_timer_pending_clocks += cycles;
    if (bus_timer_pending_clocks >= bus_timer_deadline_clocks) {
        bus_run_timers();
    }
}
// Clocks until the nearest timer falls due (0: at the next tick), or UINT64_MAX
// without timers.
uint64_t bus_clocks_to_next_timer();
// Processor clocks ticked since the bus was reset (a monotonic emulated time).
uint64_t bus_clock_count();

uint32_t bus_clock_hz();
void bus_set_clock_hz(uint32_t hz);

// ---- Log ----

void bus_set_log_sink(BusLogSink sink);
void bus_log(int32_t level, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// ---- Device records ----

// A zero-filled, 16-byte aligned block from the 8 MB arena; exhausting it is fatal.
void* bus_alloc(uint64_t size);
// A device record of type T (deriving from Device) from the arena, value-initialised.
template <class T>
T* bus_new()
{
    return new (bus_alloc(sizeof(T))) T{};
}
// Zeroes the record after the Device header (flags and operations stay).
void device_clear_state(Device* device, uint32_t record_size);
