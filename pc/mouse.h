// Two-button serial mouse (Microsoft protocol) on the UART at 0x3F8.
//
// The host pushes motion and buttons into its event queue; every 25 ms of emulated time
// it takes up to 63 counts per axis from the oldest event and queues a three-byte
// packet when anything changed. A rising edge of RTS makes it identify itself with 'M'.
// It owns no ports: bytes reach the guest through the UART's receive buffer, one at a
// time, the next one as soon as the guest has read the previous one.
#pragma once

#include "pc/bus.h"
#include "pc/uart.h"

#include <cstdint>

constexpr uint16_t MOUSE_UART_PORT = 0x3F8;
constexpr uint32_t MOUSE_REPORT_PERIOD_US = 25000;
constexpr uint32_t MOUSE_RING_BYTES = 24;
constexpr uint32_t MOUSE_PACKET_BYTES = 3;
constexpr uint8_t MOUSE_IDENTIFY_BYTE = 'M';

// Host events: motion is merged into the newest event while the buttons stay the same.
constexpr uint32_t MOUSE_EVENT_QUEUE = 1024;
constexpr int32_t MOUSE_STEP_LIMIT = 63;         // counts per axis in one report
constexpr int64_t MOUSE_MOTION_LIMIT = 1000000;  // counts one event holds per axis
constexpr uint32_t MOUSE_HOST_LEFT = 0x01;       // buttons as the host gives them
constexpr uint32_t MOUSE_HOST_RIGHT = 0x02;

// Packet byte 1.
constexpr uint8_t MOUSE_PACKET_SYNC = 0x40;
constexpr uint8_t MOUSE_PACKET_LEFT = 0x20;
constexpr uint8_t MOUSE_PACKET_RIGHT = 0x10;

// Buttons as kept in last_buttons.
constexpr uint8_t MOUSE_BUTTON_LEFT = 0x02;
constexpr uint8_t MOUSE_BUTTON_RIGHT = 0x01;

struct MouseEvent {
    int32_t dx = 0;
    int32_t dy = 0;  // positive is down
    uint32_t buttons = 0;
};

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
    MouseEvent events[MOUSE_EVENT_QUEUE] = {};
    uint32_t event_head = 0;
    uint32_t event_count = 0;
    uint32_t host_buttons = 0;  // of the event last reported from; held while the queue is empty
};

// A mouse for the UART at 0x3F8. Its init fails when no such UART is registered before it.
MouseDevice* mouse_create();
// Queues relative motion (clamped to 1,000,000 counts) with the buttons (MOUSE_HOST_*).
// Motion with the newest event's buttons is added to it; on a full queue a new button
// state replaces the newest event.
void mouse_push_event(MouseDevice* mouse, int32_t dx, int32_t dy, uint32_t buttons);
