// Roamer bridge device.
#include "pc/roamer.h"

#include <cstring>

namespace {

// One static bridge serves both sides: the port handlers change it for the guest and the roamer_
// functions for the host, so there can be only one device.
RoamerBridge bridge;
RoamerDevice device_record;

constexpr uint8_t kFirstRequestChar = 0x21;  // printable ASCII without space
constexpr uint8_t kLastRequestChar = 0x7E;

// A new exchange: every reset advances the sequence so the host can tell requests apart.
void restart_exchange()
{
    bridge.state = RoamerState::Collecting;
    // The mask leaves room for the state byte in roamer_status: 0xFFFFFF wraps to 0 and the shift
    // by 8 still fits 32 bits.
    bridge.sequence = (bridge.sequence + 1) & ROAMER_SEQUENCE_MASK;
    bridge.request_length = 0;
    bridge.response_size = 0;
    bridge.read_position = 0;
    bridge.request[0] = '\0';
}

void submit()
{
    // An empty request is refused here, so a Submitted one holds at least one character.
    bridge.request[bridge.request_length] = '\0';
    bridge.state = bridge.request_length > 0 ? RoamerState::Submitted : RoamerState::Error;
}

void append_request_char(uint8_t value)
{
    // One place stays free for the NUL: 1,023 characters fit, and the next one turns the whole
    // request into an Error. Only a new exchange leaves that state.
    if (bridge.request_length >= ROAMER_REQUEST_CHARS - 1 || value < kFirstRequestChar || value > kLastRequestChar) {
        bridge.state = RoamerState::Error;
        return;
    }
    bridge.request[bridge.request_length++] = static_cast<char>(value);
    bridge.request[bridge.request_length] = '\0';
}

bool roamer_init(Device* device)
{
    bus_map_io(device, ROAMER_PORT_CONTROL, ROAMER_PORT_DATA);
    return true;
}

bool roamer_reset(Device*)
{
    // The sequence carries on through a device reset; only roamer_create takes it back to 0.
    restart_exchange();
    return true;
}

uint8_t roamer_io_read(Device*, uint16_t port)
{
    switch (port) {
    case ROAMER_PORT_CONTROL:
        return ROAMER_SIGNATURE;
    case ROAMER_PORT_STATE:
        return static_cast<uint8_t>(bridge.state);
    case ROAMER_PORT_DATA:
        if (bridge.state == RoamerState::Ready && bridge.read_position < bridge.response_size) {
            return bridge.response[bridge.read_position++];
        }
        // Past the end the guest reads 0 and the state stays Ready, so it needs the length bytes
        // to know where the reply stops.
        return 0;
    default:
        return 0xFF;
    }
}

void roamer_io_write(Device*, uint16_t port, uint8_t value)
{
    if (port == ROAMER_PORT_CONTROL) {
        // Accepted in every state; a reply that arrives while the new request is still being
        // collected is ignored.
        if (value == ROAMER_COMMAND_RESET) {
            restart_exchange();
        } else if (value == ROAMER_COMMAND_SUBMIT && bridge.state == RoamerState::Collecting) {
            submit();
        }
    } else if (port == ROAMER_PORT_DATA && bridge.state == RoamerState::Collecting) {
        append_request_char(value);
    }
}

const DeviceOps kRoamerOps = {
    .init = roamer_init,
    .reset = roamer_reset,
    .io_read = roamer_io_read,
    .io_write = roamer_io_write,
};

}  // namespace

RoamerDevice* roamer_create()
{
    bridge = RoamerBridge{};
    device_record = RoamerDevice{};
    device_record.ops = &kRoamerOps;
    return &device_record;
}

uint32_t roamer_status()
{
    // Sequence 5 while Submitted gives 0x501.
    return bridge.sequence << 8 | static_cast<uint32_t>(bridge.state);
}

const char* roamer_request_text()
{
    return bridge.request;
}

void roamer_set_response(const uint8_t* data, uint32_t length)
{
    if (bridge.state != RoamerState::Submitted) {
        return;
    }
    // The upper limit also keeps the copy below inside the response buffer.
    if (data == nullptr || length < ROAMER_REPLY_MIN_BYTES || length > ROAMER_REPLY_MAX_BYTES) {
        bridge.state = RoamerState::Error;
        return;
    }
    // A reply of 30,000 bytes (0x7530) starts with 0x30, 0x75.
    bridge.response[0] = static_cast<uint8_t>(length & 0xFF);
    bridge.response[1] = static_cast<uint8_t>(length >> 8);
    std::memcpy(bridge.response + ROAMER_REPLY_HEADER_BYTES, data, length);
    bridge.response_size = length + ROAMER_REPLY_HEADER_BYTES;
    bridge.read_position = 0;
    bridge.state = RoamerState::Ready;
}
