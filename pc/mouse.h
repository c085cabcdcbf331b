// Two-button serial mouse (Microsoft protocol) on the UART at 0x3F8.
//
// Every 25 ms of emulated time it polls the host for motion and buttons and queues a
// three-byte packet; a rising edge of RTS makes it identify itself with 'M'. It owns no
// ports: bytes reach the guest through the UART's receive buffer, one at a time, the
// next one as soon as the guest has read the previous one.
#pragma once

#include "pc/bus.h"
#include "pc/uart.h"

#include <cstdint>

constexpr uint16_t MOUSE_UART_PORT = 0x3F8;
constexpr uint32_t MOUSE_REPORT_PERIOD_US = 25000;
constexpr uint32_t MOUSE_RING_BYTES = 24;
constexpr uint32_t MOUSE_PACKET_BYTES = 3;
constexpr uint8_t MOUSE_IDENTIFY_BYTE = 'M';

// Input-poll kind and indices asked of the host, in asking order.
constexpr int32_t MOUSE_POLL_KIND = 2;
constexpr int32_t MOUSE_POLL_DX = 0;
constexpr int32_t MOUSE_POLL_DY = 1;
constexpr int32_t MOUSE_POLL_LEFT = 2;
constexpr int32_t MOUSE_POLL_RIGHT = 3;

// Packet byte 1.
constexpr uint8_t MOUSE_PACKET_SYNC = 0x40;
constexpr uint8_t MOUSE_PACKET_LEFT = 0x20;
constexpr uint8_t MOUSE_PACKET_RIGHT = 0x10;

// Buttons as kept in last_buttons.
constexpr uint8_t MOUSE_BUTTON_LEFT = 0x02;
constexpr uint8_t MOUSE_BUTTON_RIGHT = 0x01;

struct MouseDevice : Device {
    uint16_t port = MOUSE_UART_PORT;
    UartDevice* serial = nullptr;
    uint8_t ring[MOUSE_RING_BYTES] = {};
    uint32_t head = 0;  // read position
    uint32_t tail = 0;  // write position
    uint32_t count = 0;
    uint8_t last_buttons = 0;
    bool rts = false;  // RTS as the guest last wrote it
    int32_t timer_index = -1;
};

// A mouse for the UART at 0x3F8. Its init fails when no such UART is registered before it.
MouseDevice* mouse_create();
