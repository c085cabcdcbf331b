// Serial mouse.
//
// Packet (7 data bits): byte 1 = 0x40 | left << 5 | right << 4 | dy bits 7-6 << 2 |
// dx bits 7-6; byte 2 = dx bits 5-0; byte 3 = dy bits 5-0. A report takes at most 63
// counts per axis, so the high bits only carry the sign.
#include "pc/mouse.h"

#include <algorithm>

namespace {

MouseDevice* as_mouse(Device* device)
{
    return static_cast<MouseDevice*>(device);
}

// The bytes stay in the array; with count at 0, pump reads none of them.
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
        // The byte leaves the ring before uart_receive is called, so a pump entered again through
        // the drained hook would find consistent indexes.
        const uint8_t value = mouse->ring[mouse->head];
        mouse->head = (mouse->head + 1) % MOUSE_RING_BYTES;
        --mouse->count;
        uart_receive(mouse->serial, value);
    }
}

void queue_byte(MouseDevice* mouse, uint8_t value)
{
    // A full ring drops the new byte and keeps the older ones. Packets are not cut short by this,
    // because report checks for room first.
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
        // Bytes still waiting from before the power-up are dropped, so 'M' is the next byte to
        // leave the ring. Queued host events are kept.
        empty_ring(mouse);
        queue_byte(mouse, MOUSE_IDENTIFY_BYTE);
    }
}

void empty_events(MouseDevice* mouse)
{
    mouse->event_head = 0;
    mouse->event_count = 0;
    mouse->host_buttons = 0;
}

// Up to 63 counts of one axis of the oldest event.
int8_t take_motion(int32_t& pending)
{
    // A pending 100 gives 63 now and leaves 37 for the next report; -100 gives -63 and leaves -37.
    const int32_t step = std::clamp(pending, -MOUSE_STEP_LIMIT, MOUSE_STEP_LIMIT);
    pending -= step;
    return static_cast<int8_t>(step);
}

void report(MouseDevice* mouse)
{
    // The limit is 24 - 3 = 21: with 21 bytes waiting a whole packet still fits, with 22 nothing
    // is taken from the events.
    if (mouse->count > MOUSE_RING_BYTES - MOUSE_PACKET_BYTES) {
        return;  // the events wait until the guest has read enough
    }
    MouseEvent* oldest = mouse->event_count ? &mouse->events[mouse->event_head] : nullptr;
    int8_t dx = 0;
    int8_t dy = 0;
    if (oldest) {
        dx = take_motion(oldest->dx);
        dy = take_motion(oldest->dy);
        mouse->host_buttons = oldest->buttons;
        // An event stays at the head until both axes are used up: dx 100, dy 10 is reported as
        // (63, 10), then (37, 0). One that only changes buttons leaves at once.
        if (oldest->dx == 0 && oldest->dy == 0) {
            mouse->event_head = (mouse->event_head + 1) % MOUSE_EVENT_QUEUE;
            --mouse->event_count;
        }
    }
    const bool left = (mouse->host_buttons & MOUSE_HOST_LEFT) != 0;
    const bool right = (mouse->host_buttons & MOUSE_HOST_RIGHT) != 0;
    const uint8_t buttons = (left ? MOUSE_BUTTON_LEFT : 0) | (right ? MOUSE_BUTTON_RIGHT : 0);
    // An event without motion whose buttons were already reported is used up here without a
    // packet.
    if (buttons == mouse->last_buttons && dx == 0 && dy == 0) {
        return;
    }
    mouse->last_buttons = buttons;
    // The unsigned copies make the shifts bring in zeros: dx -5 is 0xFB, which puts 3 in the low
    // bits of byte 1 and 0x3B in byte 2.
    const uint8_t ux = static_cast<uint8_t>(dx);
    const uint8_t uy = static_cast<uint8_t>(dy);
    const uint8_t first = MOUSE_PACKET_SYNC | (left ? MOUSE_PACKET_LEFT : 0) | (right ? MOUSE_PACKET_RIGHT : 0) |
                          ((uy >> 6) << 2) | (ux >> 6);
    queue_byte(mouse, first);
    queue_byte(mouse, ux & 0x3F);
    queue_byte(mouse, uy & 0x3F);
}

// Takes 64 bits so that mouse_push_event can add two 32-bit values without overflow before the
// limit applies.
int32_t clamp_motion(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, -MOUSE_MOTION_LIMIT, MOUSE_MOTION_LIMIT));
}

bool mouse_init(Device* device)
{
    MouseDevice* mouse = as_mouse(device);
    for (int32_t i = 0; i < bus_device_count(); ++i) {
        Device* candidate = bus_device_at(i);
        // The class flag is tested first because the cast to UartDevice holds only for serial
        // ports.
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

// Clears the fields one by one, so that the port, UART link and timer index set up earlier
// survive.
bool mouse_reset(Device* device)
{
    MouseDevice* mouse = as_mouse(device);
    empty_ring(mouse);
    empty_events(mouse);
    mouse->last_buttons = 0;
    mouse->rts = false;  // the UART's reset clears MCR
    return true;
}

void mouse_timer(Device* device, int32_t, uint32_t)
{
    report(as_mouse(device));
}

const DeviceOps kMouseOps = {
    .init = mouse_init,
    .reset = mouse_reset,
    .timer = mouse_timer,
};

}  // namespace

MouseDevice* mouse_create()
{
    MouseDevice* mouse = bus_new<MouseDevice>();
    mouse->flags = DeviceClass::Generic;
    mouse->port = MOUSE_UART_PORT;
    mouse->ops = &kMouseOps;
    return mouse;
}

void mouse_push_event(MouseDevice* mouse, int32_t dx, int32_t dy, uint32_t buttons)
{
    // Other button bits are dropped, so they cannot keep motion from being merged.
    const uint32_t held = buttons & (MOUSE_HOST_LEFT | MOUSE_HOST_RIGHT);
    if (mouse->event_count > 0) {
        // With event_head 1023 and two events queued, the newest is at (1023 + 2 - 1) % 1024 = 0.
        MouseEvent& newest = mouse->events[(mouse->event_head + mouse->event_count - 1) % MOUSE_EVENT_QUEUE];
        if (newest.buttons == held) {
            newest.dx = clamp_motion(int64_t{newest.dx} + dx);
            newest.dy = clamp_motion(int64_t{newest.dy} + dy);
            return;
        }
        // Reached only when the buttons differ. Both the newest event's motion and the incoming
        // motion are given up, but the latest button state still gets reported.
        if (mouse->event_count == MOUSE_EVENT_QUEUE) {
            newest = MouseEvent{0, 0, held};
            return;
        }
    }
    mouse->events[(mouse->event_head + mouse->event_count) % MOUSE_EVENT_QUEUE] =
        MouseEvent{clamp_motion(dx), clamp_motion(dy), held};
    ++mouse->event_count;
}
