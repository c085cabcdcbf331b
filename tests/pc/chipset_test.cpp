// The chipset as machine assembly registers it: order, classes, ports, timers, links.
#include "pc/chipset.h"
#include "pc/pc.h"
#include "pc/pic.h"
#include "pc/pit.h"
#include "pc/ppi.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

TEST(Chipset, RegistersFourDevicesInOrderUnderOneName)
{
    ASSERT_TRUE(pc_create());
    ASSERT_TRUE(pc_register_chipset("chipset"));
    ASSERT_EQ(bus_device_count(), 5);
    const uint32_t classes[] = {DeviceClass::InterruptController, DeviceClass::IntervalTimer,
                                DeviceClass::DmaController, DeviceClass::Keyboard};
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(bus_device_at(i + 1), nullptr);
        EXPECT_EQ(bus_device_at(i + 1)->flags, classes[i]) << i;
    }
    ASSERT_TRUE(pc_init());

    // Each device answers on its own ports; the neighbours stay unclaimed.
    bus_io_write(0x21, 0x5A);  // before any ICW1: taken as an initialisation word
    EXPECT_EQ(bus_io_read(0x21), 0x00);
    EXPECT_EQ(bus_io_read(0x43), 0x00);
    EXPECT_EQ(bus_io_read(0x08), 0x0F);
    EXPECT_EQ(bus_io_read(0x62), 0x0E);
    EXPECT_EQ(bus_io_read(0x22), 0xFF);
    EXPECT_EQ(bus_io_read(0x44), 0xFF);
    EXPECT_EQ(bus_io_read(0x10), 0xFF);
    EXPECT_EQ(bus_io_read(0x64), 0xFF);

    // The keyboard controller found the interval timer; the timer and the keyboard raise
    // their lines through the interrupt controller the bus linked.
    auto* ppi = static_cast<PpiDevice*>(bus_find_class(DeviceClass::Keyboard));
    EXPECT_EQ(ppi->interval_timer, static_cast<PitDevice*>(bus_device_at(2)));
    EXPECT_EQ(bus_clocks_to_next_timer(), 4772u);  // only the keyboard's millisecond is due
    const uint16_t ports[] = {0x20, 0x21, 0x21, 0x21, 0x43, 0x40, 0x40};
    const uint8_t values[] = {0x13, 0x08, 0x09, 0xFC, 0x34, 0x02, 0x00};
    for (size_t i = 0; i < std::size(ports); ++i) {
        bus_io_write(ports[i], values[i]);
    }
    EXPECT_EQ(bus_clocks_to_next_timer(), 13u);  // three timer ticks
    bus_tick_timers(12);
    EXPECT_EQ(bus_int_ack(), -1);
    bus_tick_timers(1);
    EXPECT_EQ(bus_int_ack(), 8);
    ppi_push_scancode(ppi, 0x1C);
    bus_tick_timers(4772);
    EXPECT_EQ(bus_int_ack(), 9);
    EXPECT_EQ(bus_io_read(0x60), 0x1C);
    pc_destroy();
}

}  // namespace
