// 8237 DMA controller with the PC/XT page registers.
//
// Emulated: the programmable registers of the four channels (addresses, counts,
// modes, masks, requests, pages), the byte flip-flop, master clear, the status register
// as always reading 0x0F.
// Not emulated: transfers. No device of this machine requests DMA (the disk controller
// moves sector data through the bus itself), so the registers are only stored and read.
#pragma once

#include "pc/bus.h"

#include <cstdint>

constexpr int32_t DMA_CHANNELS = 4;

struct DmaChannel {
    bool masked = false;
    bool autoinit = false;
    bool request = false;
    uint8_t transfer_type = 0;  // mode bits 2-3
    uint8_t mode = 0;           // mode bits 6-7
    uint16_t current_count = 0;
    uint16_t base_count = 0;
    uint16_t current_address = 0;
    uint16_t base_address = 0;
    int8_t step = 1;    // +1, or -1 for a decrementing address
    uint32_t page = 0;  // page register value << 16: bits 16-23 of the address
};

struct DmaDevice : Device {
    bool flip_flop_high = false;  // the next address or count byte is the high byte
    bool command_bit0 = false;
    DmaChannel channels[DMA_CHANNELS] = {};
};

// The controller from the arena, class DmaController, every channel masked.
DmaDevice* dma_create();
