// 8250-style UART (COM1 at 0x3F8-0x3FF, interrupt line 4).
//
// There is no host serial line: transmitted bytes go to an optional hook and received
// bytes come from the device attached on the host side (the serial mouse) through
// uart_receive. Not emulated: baud-rate timing (bytes move at once), the receive FIFO
// (the 8250 has none; a byte received while another waits replaces it), overrun and
// framing errors, and modem-status changes (MSR stays CTS + DSR, so no modem-status
// interrupt ever arises). OUT2 does not gate the interrupt line.
#pragma once

#include "pc/bus.h"

#include <cstdint>

struct UartDevice;

// The registers a hook may inspect, in this order.
struct UartRegisters {
    uint16_t divisor = 0;  // DLL (low byte) and DLM (high byte)
    uint8_t ier = 0;
    uint8_t lcr = 0;
    uint8_t mcr = 0;
    uint8_t lsr = 0;
    uint8_t msr = 0;
};

// Register offsets from the base port.
constexpr uint16_t UART_RBR_THR_DLL = 0;
constexpr uint16_t UART_IER_DLM = 1;
constexpr uint16_t UART_IIR = 2;
constexpr uint16_t UART_LCR = 3;
constexpr uint16_t UART_MCR = 4;
constexpr uint16_t UART_LSR = 5;
constexpr uint16_t UART_MSR = 6;
constexpr uint16_t UART_SCRATCH = 7;  // absent on the 8250
constexpr uint16_t UART_PORT_COUNT = 8;

// IER bits.
constexpr uint8_t UART_IER_RX_DATA = 0x01;
constexpr uint8_t UART_IER_TX_EMPTY = 0x02;
constexpr uint8_t UART_IER_LINE_STATUS = 0x04;
// LCR bits.
constexpr uint8_t UART_LCR_WORD_LENGTH = 0x03;
constexpr uint8_t UART_LCR_DLAB = 0x80;
// MCR bits.
constexpr uint8_t UART_MCR_DTR = 0x01;
constexpr uint8_t UART_MCR_RTS = 0x02;
constexpr uint8_t UART_MCR_OUT2 = 0x08;
constexpr uint8_t UART_MCR_LOOPBACK = 0x10;
// LSR bits.
constexpr uint8_t UART_LSR_DATA_READY = 0x01;
constexpr uint8_t UART_LSR_IDLE = 0x60;  // THR empty and transmitter empty
// MSR bits.
constexpr uint8_t UART_MSR_DELTA_CTS = 0x01;
constexpr uint8_t UART_MSR_DELTA_DSR = 0x02;
constexpr uint8_t UART_MSR_DELTA_DCD = 0x08;
constexpr uint8_t UART_MSR_CTS = 0x10;
constexpr uint8_t UART_MSR_DSR = 0x20;
constexpr uint8_t UART_MSR_DCD = 0x80;
// IIR answers.
constexpr uint8_t UART_IIR_NONE = 0x01;
constexpr uint8_t UART_IIR_TX_EMPTY = 0x02;
constexpr uint8_t UART_IIR_RX_DATA = 0x04;
constexpr uint8_t UART_IIR_LINE_STATUS = 0x06;

constexpr uint16_t UART_RESET_DIVISOR = 12;  // 9,600 baud from the 1.8432 MHz clock

// Pending interrupt causes.
constexpr uint8_t UART_CAUSE_RX_DATA = 0x01;
constexpr uint8_t UART_CAUSE_TX_EMPTY = 0x02;
constexpr uint8_t UART_CAUSE_LINE_STATUS = 0x08;

// Lets the device on the host side follow the guest. Every hook is optional.
struct UartHooks {
    // After a guest write to the divisor (offset 0), IER (1), LCR (3) or MCR (4).
    void (*on_register_write)(UartDevice* uart, const UartRegisters* registers, uint16_t offset, void* user) = nullptr;
    void (*on_transmit)(UartDevice* uart, uint8_t value, void* user) = nullptr;
    // After the guest read the receive buffer: the next byte may be delivered.
    void (*on_rx_drained)(UartDevice* uart, void* user) = nullptr;
    void* user = nullptr;
};

struct UartDevice : Device {
    UartRegisters registers = {};
    UartHooks hooks = {};
    uint16_t base_port = 0;
    int32_t irq_line = -1;
    uint8_t pending_causes = 0;
    uint8_t previous_msr = 0;
    bool data_ready = false;
    uint8_t rbr = 0;
    uint8_t thr = 0;
};

// A UART at base .. base + 7 raising the given interrupt line, in its reset state.
UartDevice* uart_create(uint16_t base_port, int32_t irq_line);
// Installs the hooks, or clears them all for null.
void uart_set_hooks(UartDevice* uart, const UartHooks* hooks);
// A byte arrives from the host-side device (replacing one that still waits).
void uart_receive(UartDevice* uart, uint8_t value);
// True when no received byte waits for the guest.
bool uart_rx_empty(const UartDevice* uart);
uint16_t uart_base_port(const UartDevice* uart);
