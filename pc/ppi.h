// 8255 programmable peripheral interface as wired in the PC/XT, with the keyboard and
// the speaker behind it: port A presents keyboard scan codes, port B drives the speaker
// and the keyboard's clock and acknowledge lines, port C reads the DIP switches.
//
// Emulated: the host's scan-code queue, delivered one code per millisecond with
// interrupt line 1 once the guest has taken the previous code; the keyboard's reset
// handshake (clock held low, then the 0xAA self-test answer); the switches; the speaker
// (speaker.h), with port B bit 0 as interval-timer channel 2's gate and bit 1 as its
// data. Not emulated: the 8255's own mode programming (port 0x63), parity and
// expansion-unit bits of port C.
#pragma once

#include "pc/bus.h"
#include "pc/pit.h"
#include "pc/speaker.h"

#include <cstdint>

constexpr uint16_t PPI_PORT_A = 0x60;
constexpr uint16_t PPI_PORT_B = 0x61;
constexpr uint16_t PPI_PORT_C = 0x62;
constexpr uint16_t PPI_PORT_CONTROL = 0x63;

// Port B bits.
constexpr uint8_t PPI_B_TIMER2_GATE = 0x01;
constexpr uint8_t PPI_B_SPEAKER_DATA = 0x02;
constexpr uint8_t PPI_B_HIGH_SWITCHES = 0x08;   // port C shows switches 5-8 instead of 1-4
constexpr uint8_t PPI_B_REFRESH = 0x10;         // toggles on every read
constexpr uint8_t PPI_B_KEYBOARD_CLOCK = 0x40;  // low holds the keyboard in reset
constexpr uint8_t PPI_B_KEYBOARD_ACK = 0x80;    // rising edge: the code was taken

constexpr uint8_t PPI_DIP_SWITCHES = 0x2E;  // no 8087, 640 KB, 80-column colour, one floppy
constexpr uint32_t PPI_KEY_QUEUE_BYTES = 16;
constexpr uint32_t PPI_KEY_PERIOD_US = 1000;
constexpr int32_t PPI_KEYBOARD_IRQ_LINE = 1;
constexpr uint8_t PPI_KEYBOARD_SELF_TEST_OK = 0xAA;

struct PpiDevice : Device {
    uint32_t clock_low_ms = 0;  // how long port B bit 6 has been low, up to 1,000
    uint8_t port_a = 0;         // scan code presented to the guest
    uint8_t port_b = 0;         // as last written; bit 4 flips on every read
    uint8_t dip_switches = PPI_DIP_SWITCHES;
    bool code_unread = false;  // the presented code was neither read nor acknowledged
    uint32_t sample_rate_hz = 0;
    PitDevice* interval_timer = nullptr;
    uint8_t queue[PPI_KEY_QUEUE_BYTES] = {};
    uint32_t queue_head = 0;
    uint32_t queue_count = 0;
    Speaker speaker;
};

// The controller from the arena, class Keyboard, switches 0x2E.
PpiDevice* ppi_create();
// Queues a scan code from the host; dropped when 16 are waiting.
void ppi_push_scancode(PpiDevice* ppi, uint8_t code);
// Sets the speaker's sample rate; its samples start afresh at the current clock.
void ppi_set_audio_rate(PpiDevice* ppi, uint32_t rate_hz);
// The next speaker sample (0 without a controller); speaker.h renders several at once.
int16_t ppi_speaker_sample(PpiDevice* ppi);
