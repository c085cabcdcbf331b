// Roamer bridge: a paravirtual device (no real counterpart) through which the guest's
// web browser hands a one-line request to the host and reads back a reply.
//
// Guest side, ports 0x2E0-0x2E2: 0x2E0 reads the signature 0xD1 and takes commands
// (0 = new exchange, 1 = submit), 0x2E1 reads the state, 0x2E2 takes request characters
// and gives the reply (two length bytes, low first, then the reply). Host side: the
// three roamer_ functions below, called between runs of the machine.
// The bridge state is static; roamer_create zeroes it.
#pragma once

#include "pc/bus.h"

#include <cstdint>

constexpr uint16_t ROAMER_PORT_CONTROL = 0x2E0;
constexpr uint16_t ROAMER_PORT_STATE = 0x2E1;
constexpr uint16_t ROAMER_PORT_DATA = 0x2E2;

constexpr uint8_t ROAMER_SIGNATURE = 0xD1;
constexpr uint8_t ROAMER_COMMAND_RESET = 0;
constexpr uint8_t ROAMER_COMMAND_SUBMIT = 1;

constexpr uint32_t ROAMER_REQUEST_CHARS = 1024;  // including the terminating NUL
constexpr uint32_t ROAMER_REPLY_MIN_BYTES = 10;
constexpr uint32_t ROAMER_REPLY_MAX_BYTES = 30000;
constexpr uint32_t ROAMER_REPLY_HEADER_BYTES = 2;  // reply length, low byte first
constexpr uint32_t ROAMER_SEQUENCE_MASK = 0xFFFFFF;

enum class RoamerState : uint8_t {
    Collecting = 0,
    Submitted = 1,
    Ready = 2,
    Error = 3,
};

struct RoamerBridge {
    RoamerState state = RoamerState::Collecting;
    uint32_t sequence = 0;  // modulo 2^24, advanced by every reset
    uint32_t request_length = 0;
    uint32_t response_size = 0;  // bytes the guest may read, header included
    uint32_t read_position = 0;
    char request[ROAMER_REQUEST_CHARS] = {};
    uint8_t response[ROAMER_REPLY_HEADER_BYTES + ROAMER_REPLY_MAX_BYTES] = {};
};

struct RoamerDevice : Device {};

// Zeroes the bridge and fills its (static) device record, ready to register.
RoamerDevice* roamer_create();

// sequence << 8 | state.
uint32_t roamer_status();
// The NUL-terminated request (meaningful while Submitted).
const char* roamer_request_text();
// Delivers the reply to a submitted request: 10 to 30,000 bytes make it Ready, any
// other length (or no data) Error. Ignored in any other state.
void roamer_set_response(const uint8_t* data, uint32_t length);
