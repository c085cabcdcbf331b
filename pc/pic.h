// 8259A programmable interrupt controller, a single controller as on the PC/XT.
//
// Emulated: the ICW1-ICW4 initialisation sequence, the interrupt mask, request and
// in-service registers, specific and non-specific end of interrupt, automatic end of
// interrupt, reading IRR or ISR through port 0x20.
// Not emulated: fully nested priority (a line is blocked only by its own in-service
// bit), priority rotation, special mask mode, poll mode, level triggering, cascading.
#pragma once

#include "pc/bus.h"

#include <cstdint>

constexpr uint16_t PIC_PORT_COMMAND = 0x20;
constexpr uint16_t PIC_PORT_DATA = 0x21;
constexpr int32_t PIC_LINES = 8;

// Which initialisation word the next write to the data port is. Word0 only receives a
// write made before any ICW1; Done means data writes go to the mask.
enum class PicInitStep : uint8_t { Word0 = 0, Icw1 = 1, Icw2 = 2, Icw3 = 3, Icw4 = 4, Done = 5 };

struct PicDevice : Device {
    uint8_t imr = 0;  // bit n set: line n masked
    uint8_t irr = 0;  // bit n set: line n requested, not yet acknowledged
    uint8_t isr = 0;  // bit n set: line n acknowledged, not yet ended
    PicInitStep init_step = PicInitStep::Word0;
    bool read_isr = false;       // port 0x20 reads ISR instead of IRR
    uint8_t init_words[5] = {};  // indexed by PicInitStep: [1] ICW1 ... [4] ICW4
};

// The controller from the arena, class InterruptController.
PicDevice* pic_create();
