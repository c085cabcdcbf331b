// Interrupt controller: initialisation, masking, priority, end of interrupt, read select.
#include "pc/pic.h"
#include "tests/pc/chipset_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace chipset_test;

PicDevice* start_pic()
{
    new_bus();
    PicDevice* pic = pic_create();
    start_devices({pic});
    return pic;
}

// The firmware's programming: edge triggered, single, ICW4 follows; base 8; 8086 mode.
const std::vector<ScriptOp> kProgrammed = {out(0x20, 0x13), out(0x21, 0x08), out(0x21, 0x09)};

std::vector<ScriptOp> programmed_then(std::vector<ScriptOp> ops)
{
    ops.insert(ops.begin(), kProgrammed.begin(), kProgrammed.end());
    return ops;
}

TEST(InterruptController, PortScripts)
{
    const ScriptCase cases[] = {
        {"firmware sequence, timer tick and end of interrupt",
         {out(0x20, 0x13), out(0x21, 0x08), out(0x21, 0x09), out(0x21, 0xBC), in(0x21, 0xBC), raise_line(0), ack(8),
          out(0x20, 0x0B), in(0x20, 0x01), out(0x20, 0x20), in(0x20, 0x00)}},
        {"automatic end of interrupt leaves ISR clear",
         {out(0x20, 0x13), out(0x21, 0x08), out(0x21, 0x0B), out(0x20, 0x0B), raise_line(0), ack(8), in(0x20, 0x00),
          raise_line(0), ack(8)}},
        {"lowest requested line first; a line in service does not block another",
         programmed_then({raise_line(1), raise_line(0), ack(8), ack(9), ack(-1)})},
        {"a line is not taken again while its own ISR bit is set",
         programmed_then({raise_line(0), ack(8), raise_line(0), ack(-1), out(0x20, 0x20), ack(8)})},
        {"masked line waits until unmasked",
         programmed_then({out(0x21, 0x08), raise_line(3), ack(-1), in(0x20, 0x08), out(0x21, 0x00), ack(11)})},
        {"OCW3 selects ISR or IRR for port 0x20; without RR nothing changes",
         programmed_then({raise_line(1), raise_line(2), ack(9), in(0x20, 0x04), out(0x20, 0x0B), in(0x20, 0x02),
                          out(0x20, 0x08), in(0x20, 0x02), out(0x20, 0x0A), in(0x20, 0x04)})},
        {"specific end of interrupt clears the level it names",
         programmed_then({out(0x20, 0x0B), raise_line(1), raise_line(3), ack(9), ack(11), in(0x20, 0x0A),
                          out(0x20, 0x63), in(0x20, 0x02), out(0x20, 0x65), in(0x20, 0x02), out(0x20, 0x61),
                          in(0x20, 0x00)})},
        {"non-specific end of interrupt clears the lowest ISR bit",
         programmed_then({out(0x20, 0x0B), raise_line(1), raise_line(3), ack(9), ack(11), out(0x20, 0x20),
                          in(0x20, 0x08), out(0x20, 0x20), in(0x20, 0x00)})},
        {"rotate forms end interrupts like their plain forms",
         programmed_then({out(0x20, 0x0B), raise_line(1), raise_line(3), ack(9), ack(11), out(0x20, 0xE3),
                          in(0x20, 0x02), out(0x20, 0xA0), in(0x20, 0x00)})},
        {"set-priority and OCW3 special-mask commands end nothing",
         programmed_then({out(0x20, 0x0B), raise_line(0), ack(8), out(0x20, 0xC0), out(0x20, 0x40), out(0x20, 0x68),
                          out(0x20, 0x48), in(0x20, 0x01)})},
        {"words written before any ICW1 fill words 0-4, then the mask",
         {out(0x21, 0x11), out(0x21, 0x10), out(0x21, 0x20), out(0x21, 0x33), out(0x21, 0x00), in(0x21, 0x00),
          out(0x21, 0x04), in(0x21, 0x04), raise_line(1), ack(0x21)}},
        {"word 3 is skipped when the word taken as ICW1 has the single bit",
         {out(0x21, 0x11), out(0x21, 0x02), out(0x21, 0x20), out(0x21, 0x00), in(0x21, 0x00), out(0x21, 0x04),
          in(0x21, 0x04), raise_line(2), ack(-1), raise_line(1), ack(0x21)}},
        {"ICW3 is taken when ICW1 has no single bit",
         {out(0x20, 0x11), out(0x21, 0x08), out(0x21, 0x00), out(0x21, 0x01), out(0x21, 0x01), in(0x21, 0x01),
          raise_line(0), ack(-1)}},
        {"ICW4 is expected even when ICW1 bit 0 is clear",
         {out(0x20, 0x12), out(0x21, 0x08), out(0x21, 0xFF), in(0x21, 0x00), out(0x21, 0xFF), in(0x21, 0xFF)}},
        {"a new ICW1 unmasks every line and keeps requests",
         programmed_then({out(0x21, 0xFF), raise_line(2), ack(-1), out(0x20, 0x13), in(0x21, 0x00), out(0x21, 0x10),
                          out(0x21, 0x09), ack(0x12)})},
        {"vector base low bits do not reach the vector",
         {out(0x20, 0x13), out(0x21, 0x0F), out(0x21, 0x01), raise_line(1), ack(0x09), out(0x20, 0x13), out(0x21, 0xF8),
          out(0x21, 0x01), raise_line(7), ack(0xFF)}},
        {"INTR follows requests, masks, acknowledges and ends of interrupt",
         {intr(false),     raise_line(2),   intr(true),      out(0x20, 0x13), intr(true),
          out(0x21, 0x08), out(0x21, 0x09), out(0x21, 0x04), intr(false),     raise_line(5),
          intr(true),      ack(13),         intr(false),     raise_line(5),   intr(false),
          out(0x21, 0x00), intr(true),      ack(10),         intr(false),     out(0x20, 0x65),
          intr(true),      ack(13),         intr(false),     out(0x20, 0x0B), in(0x20, 0x24)}},
        {"INTR stays low with automatic end of interrupt once nothing waits",
         {out(0x20, 0x13), out(0x21, 0x08), out(0x21, 0x0B), raise_line(0), raise_line(1), ack(8), intr(true), ack(9),
          intr(false)}},
        {"lines outside 0-7 are ignored",
         programmed_then({raise_line(8), raise_line(-1), raise_line(31), ack(-1), in(0x20, 0x00)})},
    };
    for (const ScriptCase& script : cases) {
        start_pic();
        run_script(script, nullptr);
    }
}

TEST(InterruptController, ResetForgetsProgrammingAndRequests)
{
    PicDevice* pic = start_pic();
    run_script({"program", programmed_then({out(0x21, 0x03), raise_line(3), out(0x20, 0x0B), raise_line(4), ack(11)})},
               nullptr);
    EXPECT_EQ(pic->init_words[2], 0x08);
    EXPECT_EQ(pic->init_words[4], 0x09);
    EXPECT_EQ(pic->init_step, PicInitStep::Done);
    ASSERT_TRUE(bus_reset_all());
    EXPECT_EQ(pic->imr, 0);
    EXPECT_EQ(pic->irr, 0);
    EXPECT_EQ(pic->isr, 0);
    EXPECT_EQ(pic->init_step, PicInitStep::Word0);
    EXPECT_FALSE(pic->read_isr);
    // Unprogrammed: vector base 0.
    run_script({"after reset", {intr(false), in(0x20, 0x00), raise_line(5), intr(true), ack(5)}}, nullptr);
}

}  // namespace
