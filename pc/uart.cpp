// 8250-style UART.
//
// Interrupt causes are latched in pending_causes and each one asks the interrupt
// controller for the line when it arises; the IIR reports them in the order
// transmitter empty, received data, line status, and asks again while any remain.
#include "pc/uart.h"

namespace {

// THR masks for 5 to 8 data bits (LCR bits 0-1).
constexpr uint8_t kWordLengthMask[4] = {0x1F, 0x3F, 0x7F, 0xFF};

// The cast is unchecked: device must be a UartDevice, which holds for those uart_create gives
// kUartOps.
UartDevice* as_uart(Device* device)
{
    return static_cast<UartDevice*>(device);
}

// Latches the cause before asking for the line. A cause raised twice is still one pending bit, but
// the line is asked for each time.
void raise_cause(UartDevice* uart, uint8_t cause)
{
    uart->pending_causes |= cause;
    bus_raise_irq(uart->irq_line);
}

// Callers store the new value first, so the hook reads the register as it stands after the write.
void notify_register_write(UartDevice* uart, uint16_t offset)
{
    if (uart->hooks.on_register_write) {
        uart->hooks.on_register_write(uart, &uart->registers, offset, uart->hooks.user);
    }
}

// Shared by uart_receive and loopback. data_ready is set even with the interrupt disabled, so that
// write_ier can raise the cause later.
void store_received(UartDevice* uart, uint8_t value)
{
    uart->rbr = value;
    uart->data_ready = true;
    if (uart->registers.ier & UART_IER_RX_DATA) {
        raise_cause(uart, UART_CAUSE_RX_DATA);
    }
}

void transmit(UartDevice* uart, uint8_t value)
{
    // Bits above the word length are dropped: with LCR bits 0-1 at 2 (7 data bits), 0xC1 becomes
    // 0x41.
    uart->thr = value & kWordLengthMask[uart->registers.lcr & UART_LCR_WORD_LENGTH];
    // A looped byte goes into the receive buffer and returns before on_transmit, so the host side
    // never sees it.
    if (uart->registers.mcr & UART_MCR_LOOPBACK) {
        store_received(uart, uart->thr);
        return;
    }
    // The byte leaves at once, so the transmitter is empty again straight away.
    if (uart->registers.ier & UART_IER_TX_EMPTY) {
        raise_cause(uart, UART_CAUSE_TX_EMPTY);
    }
    if (uart->registers.ier & UART_IER_LINE_STATUS) {
        raise_cause(uart, UART_CAUSE_LINE_STATUS);
    }
    // Called last, with the causes already latched, so a hook that answers through uart_receive
    // does not disturb the steps above.
    if (uart->hooks.on_transmit) {
        uart->hooks.on_transmit(uart, uart->thr, uart->hooks.user);
    }
}

// Enabling an interrupt whose condition already holds raises it at once, as the 8250
// does: drivers enable the transmitter interrupt and wait for it.
void write_ier(UartDevice* uart, uint8_t value)
{
    // Only bits going from 0 to 1 count, so this must be worked out before the register is
    // overwritten. Old 0x01 and new 0x03 give 0x02: just the transmitter is considered.
    const uint8_t enabled = static_cast<uint8_t>(value & ~uart->registers.ier);
    uart->registers.ier = value;
    if ((enabled & UART_IER_RX_DATA) && uart->data_ready) {
        raise_cause(uart, UART_CAUSE_RX_DATA);
    }
    // LSR always shows the transmitter empty: bytes leave at once.
    if (enabled & UART_IER_TX_EMPTY) {
        raise_cause(uart, UART_CAUSE_TX_EMPTY);
    }
}

uint8_t read_rbr(UartDevice* uart)
{
    // Copied first, because on_rx_drained may deliver another byte and overwrite rbr before the
    // return.
    const uint8_t value = uart->rbr;
    uart->pending_causes &= static_cast<uint8_t>(~UART_CAUSE_RX_DATA);
    uart->data_ready = false;
    if (uart->registers.ier & UART_IER_LINE_STATUS) {
        raise_cause(uart, UART_CAUSE_LINE_STATUS);
    }
    // Must stay after the clearing above: a byte the hook delivers sets data_ready and its cause
    // again, and clearing afterwards would lose it.
    if (uart->hooks.on_rx_drained) {
        uart->hooks.on_rx_drained(uart, uart->hooks.user);
    }
    return value;
}

// Reading acknowledges only the transmitter cause; received data stays pending until read_rbr and
// line status until read_lsr. With pending_causes 0x03 the first read answers 0x02 and leaves
// 0x01, the next answers 0x04.
uint8_t read_iir(UartDevice* uart)
{
    uint8_t answer = UART_IIR_NONE;
    if (uart->pending_causes & UART_CAUSE_TX_EMPTY) {
        answer = UART_IIR_TX_EMPTY;
        uart->pending_causes &= static_cast<uint8_t>(~UART_CAUSE_TX_EMPTY);
    } else if (uart->pending_causes & UART_CAUSE_RX_DATA) {
        answer = UART_IIR_RX_DATA;
    } else if (uart->pending_causes & UART_CAUSE_LINE_STATUS) {
        answer = UART_IIR_LINE_STATUS;
    }
    // Tests what is left after the clearing above, so a transmitter cause that was alone does not
    // raise the line again.
    if (uart->pending_causes != 0) {
        bus_raise_irq(uart->irq_line);
    }
    return answer;
}

uint8_t read_lsr(UartDevice* uart)
{
    // The data-ready bit is merged in from data_ready and not kept in registers.lsr: idle with a
    // byte waiting reads 0x61.
    const uint8_t value = uart->registers.lsr | (uart->data_ready ? UART_LSR_DATA_READY : 0);
    uart->pending_causes &= static_cast<uint8_t>(~UART_CAUSE_LINE_STATUS);
    uart->registers.lsr = UART_LSR_IDLE;
    return value;
}

// The delta bits compare with the lines at the previous read, not with a stored delta. With msr
// 0x30 and previous_msr 0 the result is 0x33; the next read gives 0x30.
uint8_t read_msr(UartDevice* uart)
{
    const uint8_t msr = uart->registers.msr;
    const uint8_t changed = msr ^ uart->previous_msr;
    uint8_t value = msr & 0xF0;
    if (changed & UART_MSR_CTS) {
        value |= UART_MSR_DELTA_CTS;
    }
    if (changed & UART_MSR_DSR) {
        value |= UART_MSR_DELTA_DSR;
    }
    if (changed & UART_MSR_DCD) {
        value |= UART_MSR_DELTA_DCD;
    }
    uart->previous_msr = msr;
    return value;
}

bool uart_init(Device* device)
{
    UartDevice* uart = as_uart(device);
    // The last port is inclusive: base 0x3F8 maps up to 0x3FF.
    bus_map_io(device, uart->base_port, static_cast<uint16_t>(uart->base_port + UART_PORT_COUNT - 1));
    return true;
}

bool uart_reset(Device* device)
{
    UartDevice* uart = as_uart(device);
    // Hooks, port and interrupt line are wiring, not guest state, so they are carried across the
    // clearing below.
    const UartHooks hooks = uart->hooks;
    const uint16_t base_port = uart->base_port;
    const int32_t irq_line = uart->irq_line;
    device_clear_state(device, sizeof(UartDevice));
    uart->hooks = hooks;
    uart->base_port = base_port;
    uart->irq_line = irq_line;
    uart->registers.divisor = UART_RESET_DIVISOR;
    uart->registers.lsr = UART_LSR_IDLE;
    uart->registers.msr = UART_MSR_CTS | UART_MSR_DSR;
    return true;
}

uint8_t uart_io_read(Device* device, uint16_t port)
{
    UartDevice* uart = as_uart(device);
    const bool dlab = (uart->registers.lcr & UART_LCR_DLAB) != 0;
    // The 16-bit difference wraps for a port below the base, giving a large offset that lands in
    // the default case.
    switch (static_cast<uint16_t>(port - uart->base_port)) {
    case UART_RBR_THR_DLL:
        // With DLAB set, offsets 0 and 1 reach the divisor, so reading it leaves a waiting byte
        // untouched.
        return dlab ? static_cast<uint8_t>(uart->registers.divisor & 0xFF) : read_rbr(uart);
    case UART_IER_DLM:
        return dlab ? static_cast<uint8_t>(uart->registers.divisor >> 8) : uart->registers.ier;
    case UART_IIR:
        return read_iir(uart);
    case UART_LCR:
        return uart->registers.lcr;
    case UART_MCR:
        return uart->registers.mcr;
    case UART_LSR:
        return read_lsr(uart);
    case UART_MSR:
        return read_msr(uart);
    default:
        return 0xFF;
    }
}

void uart_io_write(Device* device, uint16_t port, uint8_t value)
{
    UartDevice* uart = as_uart(device);
    UartRegisters& registers = uart->registers;
    const bool dlab = (registers.lcr & UART_LCR_DLAB) != 0;
    switch (static_cast<uint16_t>(port - uart->base_port)) {
    case UART_RBR_THR_DLL:
        if (!dlab) {
            // A sent byte is not reported as a register write; on_transmit covers it.
            transmit(uart, value);
            return;
        }
        // Each write replaces one half and keeps the other: 0x000C with 0x01 written to the high
        // byte becomes 0x010C.
        registers.divisor = static_cast<uint16_t>((registers.divisor & 0xFF00) | value);
        notify_register_write(uart, UART_RBR_THR_DLL);
        return;
    case UART_IER_DLM:
        if (dlab) {
            registers.divisor = static_cast<uint16_t>((registers.divisor & 0x00FF) | (value << 8));
            // Both halves are reported as offset 0. The hook runs after each, so it can see a
            // divisor that is only half updated.
            notify_register_write(uart, UART_RBR_THR_DLL);
            return;
        }
        write_ier(uart, value);
        notify_register_write(uart, UART_IER_DLM);
        return;
    case UART_LCR:
        registers.lcr = value;
        notify_register_write(uart, UART_LCR);
        return;
    case UART_MCR:
        registers.mcr = value;
        notify_register_write(uart, UART_MCR);
        return;
    default:
        return;  // IIR, LSR, MSR and the missing scratch register are read-only here
    }
}

const DeviceOps kUartOps = {
    .init = uart_init,
    .reset = uart_reset,
    .io_read = uart_io_read,
    .io_write = uart_io_write,
};

}  // namespace

UartDevice* uart_create(uint16_t base_port, int32_t irq_line)
{
    UartDevice* uart = bus_new<UartDevice>();
    uart->flags = DeviceClass::SerialPort;
    uart->base_port = base_port;
    uart->irq_line = irq_line;
    uart->ops = &kUartOps;
    // Port and line must be set before this call, since the reset carries over the values it
    // finds.
    uart_reset(uart);
    return uart;
}

void uart_set_hooks(UartDevice* uart, const UartHooks* hooks)
{
    // The struct is copied, so the caller's may go away, but whatever user points to must outlive
    // its use by the hooks.
    uart->hooks = hooks ? *hooks : UartHooks{};
}

void uart_receive(UartDevice* uart, uint8_t value)
{
    // Unlike a transmitted byte, this one is not cut to the word length.
    store_received(uart, value);
}

bool uart_rx_empty(const UartDevice* uart)
{
    return !uart->data_ready;
}

uint16_t uart_base_port(const UartDevice* uart)
{
    return uart->base_port;
}
