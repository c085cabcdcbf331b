// Serial mouse.
//
// Packet (7 data bits): byte 1 = 0x40 | left << 5 | right << 4 | dy bits 7-6 << 2 |
// dx bits 7-6; byte 2 = dx bits 5-0; byte 3 = dy bits 5-0. The host hands out at most
// 63 counts per poll, so the high bits only carry the sign.
#include "pc/mouse.h"

#include <algorithm>

namespace {

MouseDevice* as_mouse(Device* device)
{
    return static_cast<MouseDevice*>(device);
}

void empty_ring(MouseDevice* mouse)
{
    mouse->head = 0;
    mouse->tail = 0;
    mouse->count = 0;
}

// Moves the oldest byte into the UART while its receive buffer is free.
void pump(MouseDevice* mouse)
{
    while (mouse->count > 0 && mouse->serial && uart_rx_empty(mouse->serial)) {
        const uint8_t value = mouse->ring[mouse->head];
        mouse->head = (mouse->head + 1) % MOUSE_RING_BYTES;
        --mouse->count;
        uart_receive(mouse->serial, value);
    }
}

void queue_byte(MouseDevice* mouse, uint8_t value)
{
    if (mouse->count < MOUSE_RING_BYTES) {
        mouse->ring[mouse->tail] = value;
        mouse->tail = (mouse->tail + 1) % MOUSE_RING_BYTES;
        ++mouse->count;
    }
    pump(mouse);
}

void on_rx_drained(UartDevice*, void* user)
{
    pump(static_cast<MouseDevice*>(user));
}

// The driver detects the mouse by raising RTS (which powers a real serial mouse) and
// waiting for 'M'. Only the edge counts: rewriting MCR with RTS high is not a power-up.
void on_register_write(UartDevice*, const UartRegisters* registers, uint16_t offset, void* user)
{
    if (offset != UART_MCR) {
        return;
    }
    MouseDevice* mouse = static_cast<MouseDevice*>(user);
    const bool rts = (registers->mcr & UART_MCR_RTS) != 0;
    const bool rising = rts && !mouse->rts;
    mouse->rts = rts;
    if (rising) {
        empty_ring(mouse);
        queue_byte(mouse, MOUSE_IDENTIFY_BYTE);
    }
}

int16_t poll(BusInputPoll callback, int32_t index)
{
    return static_cast<int16_t>(callback(nullptr, MOUSE_POLL_KIND, 0, index));
}

// Motion beyond what a packet's 8-bit fields carry is clamped.
int8_t packet_motion(int16_t value)
{
    return static_cast<int8_t>(std::clamp<int16_t>(value, -128, 127));
}

void report(MouseDevice* mouse)
{
    const BusInputPoll callback = bus_input_poll();
    if (callback == nullptr || mouse->count > MOUSE_RING_BYTES - MOUSE_PACKET_BYTES) {
        return;
    }
    const int8_t dx = packet_motion(poll(callback, MOUSE_POLL_DX));
    const int8_t dy = packet_motion(poll(callback, MOUSE_POLL_DY));
    const bool left = (poll(callback, MOUSE_POLL_LEFT) & 1) != 0;
    const bool right = (poll(callback, MOUSE_POLL_RIGHT) & 1) != 0;
    const uint8_t buttons = (left ? MOUSE_BUTTON_LEFT : 0) | (right ? MOUSE_BUTTON_RIGHT : 0);
    if (buttons == mouse->last_buttons && dx == 0 && dy == 0) {
        return;
    }
    mouse->last_buttons = buttons;
    const uint8_t ux = static_cast<uint8_t>(dx);
    const uint8_t uy = static_cast<uint8_t>(dy);
    const uint8_t first = MOUSE_PACKET_SYNC | (left ? MOUSE_PACKET_LEFT : 0) | (right ? MOUSE_PACKET_RIGHT : 0) |
                          ((uy >> 6) << 2) | (ux >> 6);
    queue_byte(mouse, first);
    queue_byte(mouse, ux & 0x3F);
    queue_byte(mouse, uy & 0x3F);
}

bool mouse_init(Device* device)
{
    MouseDevice* mouse = as_mouse(device);
    for (int32_t i = 0; i < bus_device_count(); ++i) {
        Device* candidate = bus_device_at(i);
        if ((candidate->flags & DeviceClass::SerialPort) &&
            uart_base_port(static_cast<UartDevice*>(candidate)) == mouse->port) {
            mouse->serial = static_cast<UartDevice*>(candidate);
            break;
        }
    }
    if (mouse->serial == nullptr) {
        bus_log(BUS_LOG_ERROR, "Mouse: UART not found at port 0x%X\n", mouse->port);
        return false;
    }
    UartHooks hooks;
    hooks.on_register_write = on_register_write;
    hooks.on_rx_drained = on_rx_drained;
    hooks.user = mouse;
    uart_set_hooks(mouse->serial, &hooks);
    mouse->timer_index = bus_add_timer(device, MOUSE_REPORT_PERIOD_US);
    empty_ring(mouse);
    return true;
}

bool mouse_reset(Device* device)
{
    MouseDevice* mouse = as_mouse(device);
    empty_ring(mouse);
    mouse->last_buttons = 0;
    mouse->rts = false;  // the UART's reset clears MCR
    return true;
}

void mouse_timer(Device* device, int32_t, uint32_t)
{
    report(as_mouse(device));
}

}  // namespace

MouseDevice* mouse_create()
{
    MouseDevice* mouse = bus_new<MouseDevice>();
    mouse->flags = DeviceClass::Generic;
    mouse->port = MOUSE_UART_PORT;
    mouse->init = mouse_init;
    mouse->reset = mouse_reset;
    mouse->timer = mouse_timer;
    return mouse;
}
