// 8237 DMA controller: registers only, no transfers.
#include "pc/dma.h"

namespace {

constexpr uint16_t DMA_PORT_LAST_CHANNEL_REGISTER = 0x07;  // 0x00-0x07: address and count
constexpr uint16_t DMA_PORT_COMMAND = 0x08;                // write: command, read: status
constexpr uint16_t DMA_PORT_REQUEST = 0x09;
constexpr uint16_t DMA_PORT_SINGLE_MASK = 0x0A;
constexpr uint16_t DMA_PORT_MODE = 0x0B;
constexpr uint16_t DMA_PORT_CLEAR_FLIP_FLOP = 0x0C;
constexpr uint16_t DMA_PORT_MASTER_CLEAR = 0x0D;
constexpr uint16_t DMA_PORT_ALL_MASKS = 0x0F;
constexpr uint16_t DMA_PORT_PAGE_FIRST = 0x80;
constexpr uint16_t DMA_PORT_PAGE_LAST = 0x8F;
// Page register of each channel, as wired on the PC/XT.
constexpr uint16_t DMA_PAGE_PORTS[DMA_CHANNELS] = {0x87, 0x83, 0x81, 0x82};

// On the 8237 the low four status bits are the terminal count flags, so software polling for the
// end of a transfer sees all four channels as finished. Reading does not clear them here.
constexpr uint8_t DMA_STATUS = 0x0F;
constexpr uint8_t DMA_CHANNEL_BITS = 0x03;
constexpr uint8_t DMA_SET_BIT = 0x04;  // request and single-mask writes: set (1) or clear (0)
constexpr int DMA_MODE_TYPE_SHIFT = 2;
constexpr uint8_t DMA_MODE_TYPE_BITS = 0x03;
constexpr uint8_t DMA_MODE_AUTOINIT = 0x10;
constexpr uint8_t DMA_MODE_DECREMENT = 0x20;
constexpr int DMA_MODE_MODE_SHIFT = 6;
constexpr int DMA_PAGE_SHIFT = 16;

DmaDevice* as_dma(Device* device)
{
    return static_cast<DmaDevice*>(device);
}

// Used at creation, on a bus reset and for port 0x0D, so all three leave the same state.
void master_clear(DmaDevice* dma)
{
    dma->flip_flop_high = false;
    dma->command_bit0 = false;
    for (DmaChannel& channel : dma->channels) {
        channel = DmaChannel{};
        // Must follow the assignment: a default DmaChannel is unmasked, so in the other order
        // every channel would end up enabled.
        channel.masked = true;
    }
}

// Gives 1 for port 0x83 and -1 for an unwired port such as 0x80, so callers must test the sign
// before indexing with the result.
int32_t page_channel(uint16_t port)
{
    for (int32_t channel = 0; channel < DMA_CHANNELS; ++channel) {
        if (DMA_PAGE_PORTS[channel] == port) {
            return channel;
        }
    }
    return -1;
}

// Address (even port) or count (odd port) register of a channel.
uint16_t& channel_register(DmaChannel& channel, uint16_t port)
{
    return (port & 1) ? channel.current_count : channel.current_address;
}

bool dma_init(Device* device)
{
    bus_map_io(device, 0x00, DMA_PORT_ALL_MASKS);
    bus_map_io(device, DMA_PORT_PAGE_FIRST, DMA_PORT_PAGE_LAST);
    return true;
}

bool dma_reset(Device* device)
{
    master_clear(as_dma(device));
    return true;
}

// Reading an address or count byte changes state: the flip-flop toggles, so a count of 0x1234
// reads as 0x34 and then 0x12. The one flip-flop serves all channels, reads and writes alike, so a
// single stray byte access swaps the halves of later ones until port 0x0C or a master clear resets
// it.
uint8_t dma_io_read(Device* device, uint16_t port)
{
    DmaDevice* dma = as_dma(device);
    if (port <= DMA_PORT_LAST_CHANNEL_REGISTER) {
        // Bits 1-2 of the port pick the channel and bit 0 the register: port 0x05 is the count of
        // channel 2.
        const uint16_t value = channel_register(dma->channels[(port >> 1) & DMA_CHANNEL_BITS], port);
        const bool high = dma->flip_flop_high;
        dma->flip_flop_high = !high;
        return static_cast<uint8_t>(high ? value >> 8 : value & 0xFF);
    }
    if (port == DMA_PORT_COMMAND) {
        return DMA_STATUS;
    }
    const int32_t channel = page_channel(port);
    if (channel >= 0) {
        return static_cast<uint8_t>(dma->channels[channel].page >> DMA_PAGE_SHIFT);
    }
    return 0xFF;
}

// Replaces one half of the register and keeps the other. From zero, writing 0x34 and then 0x12
// gives 0x0034 and then 0x1234. The base register takes the merged value after each byte, so both
// agree after every write.
void write_channel_register(DmaDevice* dma, uint16_t port, uint8_t value)
{
    DmaChannel& channel = dma->channels[(port >> 1) & DMA_CHANNEL_BITS];
    uint16_t& current = channel_register(channel, port);
    current = dma->flip_flop_high ? static_cast<uint16_t>((current & 0x00FF) | (value << 8))
                                  : static_cast<uint16_t>((current & 0xFF00) | value);
    ((port & 1) ? channel.base_count : channel.base_address) = current;
    dma->flip_flop_high = !dma->flip_flop_high;
}

void write_mode(DmaChannel& channel, uint8_t value)
{
    // Example: 0x46 selects channel 2 (bits 0-1, decoded by the caller) and stores type 1, no
    // autoinit, step +1 and mode 1.
    channel.transfer_type = static_cast<uint8_t>((value >> DMA_MODE_TYPE_SHIFT) & DMA_MODE_TYPE_BITS);
    channel.autoinit = (value & DMA_MODE_AUTOINIT) != 0;
    channel.step = (value & DMA_MODE_DECREMENT) ? -1 : 1;
    channel.mode = static_cast<uint8_t>(value >> DMA_MODE_MODE_SHIFT);
}

void dma_io_write(Device* device, uint16_t port, uint8_t value)
{
    DmaDevice* dma = as_dma(device);
    // Only meaningful for the request, single mask and mode ports, whose low two bits name a
    // channel. The masking keeps the index in range for whatever value the other ports receive.
    DmaChannel& selected = dma->channels[value & DMA_CHANNEL_BITS];
    switch (port) {
    case DMA_PORT_COMMAND:
        dma->command_bit0 = (value & 1) != 0;
        return;
    case DMA_PORT_REQUEST:
        selected.request = (value & DMA_SET_BIT) != 0;
        return;
    case DMA_PORT_SINGLE_MASK:
        selected.masked = (value & DMA_SET_BIT) != 0;
        return;
    case DMA_PORT_MODE:
        write_mode(selected, value);
        return;
    case DMA_PORT_CLEAR_FLIP_FLOP:
        dma->flip_flop_high = false;
        return;
    case DMA_PORT_MASTER_CLEAR:
        master_clear(dma);
        return;
    case DMA_PORT_ALL_MASKS:
        for (int32_t channel = 0; channel < DMA_CHANNELS; ++channel) {
            // Bit n masks channel n: 0x0E enables channel 0 and masks the other three.
            dma->channels[channel].masked = (value >> channel) & 1;
        }
        return;
    default:
        break;
    }
    if (port <= DMA_PORT_LAST_CHANNEL_REGISTER) {
        write_channel_register(dma, port, value);
        return;
    }
    const int32_t channel = page_channel(port);
    if (channel >= 0) {
        // Kept already shifted, so 0x0A is stored as 0xA0000; dma_io_read shifts it back.
        dma->channels[channel].page = uint32_t{value} << DMA_PAGE_SHIFT;
    }
    // 0x0E (clear masks) and the unwired page ports are ignored.
}

const DeviceOps kDmaOps = {
    .init = dma_init,
    .reset = dma_reset,
    .io_read = dma_io_read,
    .io_write = dma_io_write,
};

}  // namespace

DmaDevice* dma_create()
{
    DmaDevice* dma = bus_new<DmaDevice>();
    dma->flags = DeviceClass::DmaController;
    dma->ops = &kDmaOps;
    master_clear(dma);
    return dma;
}
