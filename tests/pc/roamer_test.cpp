// Roamer bridge: the exchange as guest and host drive it, sequence numbers, every way
// into the error state, and the request and reply limits.
#include "pc/roamer.h"
#include "pc/memory.h"
#include "pc/pc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Reads the state as the guest does, through the port; the host's view is roamer_status(), whose
// low byte has to agree with it.
uint8_t state()
{
    return bus_io_read(ROAMER_PORT_STATE);
}

constexpr uint8_t kCollecting = static_cast<uint8_t>(RoamerState::Collecting);
constexpr uint8_t kSubmitted = static_cast<uint8_t>(RoamerState::Submitted);
constexpr uint8_t kReady = static_cast<uint8_t>(RoamerState::Ready);
constexpr uint8_t kError = static_cast<uint8_t>(RoamerState::Error);

// Tests play both sides of the exchange: port reads and writes are the guest,
// roamer_request_text() and roamer_set_response() are the host.
class RoamerTest : public ::testing::Test {
protected:
    // A fresh machine: the bridge zeroed, registered and reset once (power-on).
    void SetUp() override
    {
        bus_reset_registry();
        bus_set_clock_hz(PC_CLOCK_HZ);
        // RAM goes first and must get index 0; the bridge may get any index that is not negative.
        ASSERT_EQ(bus_register(ram_create(), nullptr), 0);
        ASSERT_GE(bus_register(roamer_create(), "roamer"), 0);
        ASSERT_TRUE(bus_init_all());
        // This reset counts, so every test body starts at sequence 1 rather than 0.
        ASSERT_TRUE(bus_reset_all());
    }

    void TearDown() override { bus_destroy_all(); }

    static void write_request(const std::string& text)
    {
        for (char ch : text) {
            bus_io_write(ROAMER_PORT_DATA, static_cast<uint8_t>(ch));
        }
    }

    // Resets before writing, so a call drops the previous request and reply, leaves any error
    // state and uses up one sequence number.
    static void submit(const std::string& text)
    {
        bus_io_write(ROAMER_PORT_CONTROL, ROAMER_COMMAND_RESET);
        write_request(text);
        bus_io_write(ROAMER_PORT_CONTROL, ROAMER_COMMAND_SUBMIT);
    }

    // Each read takes the next reply byte, so a second call goes on where the first stopped. The
    // stream is the length, low byte first, then the data, then zeros.
    static std::vector<uint8_t> read_reply(size_t bytes)
    {
        std::vector<uint8_t> reply;
        for (size_t i = 0; i < bytes; ++i) {
            reply.push_back(bus_io_read(ROAMER_PORT_DATA));
        }
        return reply;
    }
};

// The letters repeat every 26 bytes, so a reply shifted by a byte or two does not compare equal.
std::vector<uint8_t> reply_of(size_t length)
{
    std::vector<uint8_t> reply(length);
    for (size_t i = 0; i < length; ++i) {
        reply[i] = static_cast<uint8_t>('a' + i % 26);
    }
    return reply;
}

TEST_F(RoamerTest, FreshMachineStartsAtSequenceOneAndEachResetAddsOne)
{
    EXPECT_EQ(bus_io_read(ROAMER_PORT_CONTROL), ROAMER_SIGNATURE);
    // The status holds the sequence number above the low 8 bits and the state in them: 0x100 is
    // sequence 1, collecting.
    EXPECT_EQ(roamer_status(), 0x100u);
    bus_io_write(ROAMER_PORT_CONTROL, ROAMER_COMMAND_RESET);
    EXPECT_EQ(roamer_status(), 0x200u);
    submit("X");
    // submit() does its own reset, taking sequence 2 to 3, and the low byte 1 is the submitted
    // state.
    EXPECT_EQ(roamer_status(), 0x301u);
    // A machine reset moves the sequence on like a guest reset instead of starting over at 1, and
    // it also clears the request text.
    ASSERT_TRUE(bus_reset_all());  // machine reset
    EXPECT_EQ(roamer_status(), 0x400u);
    EXPECT_STREQ(roamer_request_text(), "");
}

TEST_F(RoamerTest, SequenceCountsModulo2To24)
{
    // The fixture leaves the sequence at 1, so these 0xFFFFFF resets bring it to 0x1000000, which
    // is 0 in 24 bits. Zero is a valid sequence number and is not skipped.
    for (uint32_t i = 1; i < 0x1000000; ++i) {
        bus_io_write(ROAMER_PORT_CONTROL, ROAMER_COMMAND_RESET);
    }
    EXPECT_EQ(roamer_status(), 0u);
    bus_io_write(ROAMER_PORT_CONTROL, ROAMER_COMMAND_RESET);
    EXPECT_EQ(roamer_status(), 0x100u);
}

TEST_F(RoamerTest, OneWholeExchange)
{
    submit("!GET!http://example.test/index.html");
    EXPECT_EQ(state(), kSubmitted);
    EXPECT_STREQ(roamer_request_text(), "!GET!http://example.test/index.html");
    // Nothing to read until the host answers, and the attempt moves nothing.
    EXPECT_EQ(read_reply(3), (std::vector<uint8_t>{0, 0, 0}));

    const std::vector<uint8_t> reply = reply_of(10);
    roamer_set_response(reply.data(), 10);
    EXPECT_EQ(state(), kReady);
    // The length prefix counts the data alone: 10 gives 0x0A, 0x00.
    std::vector<uint8_t> expected = {0x0A, 0x00};
    expected.insert(expected.end(), reply.begin(), reply.end());
    expected.insert(expected.end(), {0, 0});
    // The 14 reads are 2 length bytes, 10 data bytes and 2 reads past the end, which give 0.
    EXPECT_EQ(read_reply(14), expected);

    bus_io_write(ROAMER_PORT_CONTROL, ROAMER_COMMAND_RESET);
    EXPECT_EQ(state(), kCollecting);
    // The reset also discards the reply; without that, this read could return old data.
    EXPECT_EQ(read_reply(1), std::vector<uint8_t>{0});
}

TEST_F(RoamerTest, LongestRequestAndReplyFit)
{
    // One below the constant is the longest request accepted; the character that would make it
    // ROAMER_REQUEST_CHARS long is a fault, as the error table below shows.
    const std::string request(ROAMER_REQUEST_CHARS - 1, 'q');
    submit(request);
    EXPECT_EQ(state(), kSubmitted);
    EXPECT_EQ(roamer_request_text(), request);

    const std::vector<uint8_t> reply = reply_of(ROAMER_REPLY_MAX_BYTES);
    roamer_set_response(reply.data(), ROAMER_REPLY_MAX_BYTES);
    ASSERT_EQ(state(), kReady);
    // Three more than the data: two length bytes in front and one read past the end.
    const std::vector<uint8_t> got = read_reply(ROAMER_REPLY_MAX_BYTES + 3);
    // 30,000 is 0x7530, so 0x30 comes first and 0x75 second.
    EXPECT_EQ(got[0], 0x30);
    EXPECT_EQ(got[1], 0x75);
    EXPECT_TRUE(std::equal(reply.begin(), reply.end(), got.begin() + 2));
    EXPECT_EQ(got.back(), 0);
}

TEST_F(RoamerTest, FaultsEndInErrorUntilReset)
{
    const std::vector<uint8_t> short_reply = reply_of(9);
    const std::vector<uint8_t> long_reply = reply_of(ROAMER_REPLY_MAX_BYTES + 1);
    // Rows with submit false must fail while the characters are being written. A reply_length of 0
    // means the host gives no answer, so the fault must come from the request or the submit.
    const struct {
        const char* name;
        std::string request;  // written while collecting
        bool submit;
        const std::vector<uint8_t>* reply;  // the host's answer after submitting
        uint32_t reply_length;
    } cases[] = {
        {"empty submit", "", true, nullptr, 0},
        {"space", "GET a", false, nullptr, 0},
        {"control character", "GET\n", false, nullptr, 0},
        {"DEL", "GET\x7F", false, nullptr, 0},
        {"high byte", "GET\xC3", false, nullptr, 0},
        {"1,024th character", std::string(ROAMER_REQUEST_CHARS, 'q'), false, nullptr, 0},
        {"reply of 9 bytes", "GET", true, &short_reply, 9},
        {"reply of 30,001 bytes", "GET", true, &long_reply, ROAMER_REPLY_MAX_BYTES + 1},
        {"reply without data", "GET", true, nullptr, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case begins with a reset because the case before it left the bridge in the error
        // state.
        bus_io_write(ROAMER_PORT_CONTROL, ROAMER_COMMAND_RESET);
        write_request(c.request);
        if (c.submit) {
            bus_io_write(ROAMER_PORT_CONTROL, ROAMER_COMMAND_SUBMIT);
        }
        if (c.reply_length > 0) {
            // Shows that the request itself was accepted, so the error that follows is due to the
            // reply.
            ASSERT_EQ(state(), kSubmitted);
            roamer_set_response(c.reply ? c.reply->data() : nullptr, c.reply_length);
        }
        EXPECT_EQ(state(), kError);
        EXPECT_EQ(roamer_status() & 0xFF, kError);
        // Neither more characters, a submit nor a reply leaves the error state.
        write_request("ABC");
        bus_io_write(ROAMER_PORT_CONTROL, ROAMER_COMMAND_SUBMIT);
        const std::vector<uint8_t> reply = reply_of(10);
        // Ten bytes is a length the bridge accepts after a submit, so it is the error state that
        // turns this reply away.
        roamer_set_response(reply.data(), 10);
        EXPECT_EQ(state(), kError);
        EXPECT_EQ(read_reply(1), std::vector<uint8_t>{0});
    }
    // With one reset for each of the nine cases on top of sequence 1, this is 10, and the next
    // reset makes the status 0xB00. Faults themselves do not count.
    const uint32_t sequence = roamer_status() >> 8;
    bus_io_write(ROAMER_PORT_CONTROL, ROAMER_COMMAND_RESET);
    EXPECT_EQ(roamer_status(), (sequence + 1) << 8);
}

TEST_F(RoamerTest, WritesOutsideTheirStateAreIgnored)
{
    const std::vector<uint8_t> reply = reply_of(12);
    // A reply while collecting changes nothing.
    bus_io_write(ROAMER_PORT_DATA, 'A');
    // Twelve bytes would be a valid reply once submitted; here it comes too early and must not
    // cause an error either.
    roamer_set_response(reply.data(), 12);
    EXPECT_EQ(state(), kCollecting);

    // Other control values and state-port writes do nothing.
    for (uint8_t value : {uint8_t{2}, uint8_t{0x80}, uint8_t{0xFF}}) {
        bus_io_write(ROAMER_PORT_CONTROL, value);
    }
    bus_io_write(ROAMER_PORT_STATE, kReady);
    EXPECT_EQ(state(), kCollecting);
    // The unchanged sequence shows that none of these writes acted as a reset.
    EXPECT_EQ(roamer_status(), 0x100u);

    // Submitted: characters, a second submit and a second reply are ignored.
    bus_io_write(ROAMER_PORT_CONTROL, ROAMER_COMMAND_SUBMIT);
    write_request("BC");
    bus_io_write(ROAMER_PORT_CONTROL, ROAMER_COMMAND_SUBMIT);
    EXPECT_EQ(state(), kSubmitted);
    EXPECT_STREQ(roamer_request_text(), "A");
    roamer_set_response(reply.data(), 12);
    // A different length from the first reply, so the length prefix read below tells which of the
    // two was kept.
    const std::vector<uint8_t> other = reply_of(20);
    roamer_set_response(other.data(), 20);
    write_request("D");
    bus_io_write(ROAMER_PORT_CONTROL, ROAMER_COMMAND_SUBMIT);
    EXPECT_EQ(state(), kReady);
    // Reading starts at the prefix of the first reply, 12, so neither the second reply nor the
    // late character and submit replaced it or moved the read position.
    EXPECT_EQ(read_reply(2), (std::vector<uint8_t>{12, 0}));
}

}  // namespace
