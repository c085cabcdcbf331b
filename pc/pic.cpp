// 8259A interrupt controller.
#include "pc/pic.h"

#include <bit>

namespace {

// Command port: ICW1 has bit 4 set; otherwise bits 3 and 4 tell OCW3 (01) from OCW2 (00).
constexpr uint8_t PIC_ICW1 = 0x10;
constexpr uint8_t PIC_ICW1_SINGLE = 0x02;  // no slave: no ICW3 follows ICW2
constexpr uint8_t PIC_OCW3_MASK = 0x98;
constexpr uint8_t PIC_OCW3 = 0x08;
constexpr uint8_t PIC_OCW3_READ_REGISTER = 0x02;  // RR: the read select is being set
constexpr uint8_t PIC_OCW3_READ_ISR = 0x01;       // RIS: 1 selects ISR, 0 IRR
constexpr uint8_t PIC_OCW2_EOI = 0x20;
constexpr uint8_t PIC_OCW2_SPECIFIC = 0x40;  // SL: the level bits name the line to end
constexpr uint8_t PIC_OCW2_LEVEL = 0x07;
constexpr uint8_t PIC_ICW4_AUTO_EOI = 0x02;
// In 8086 mode the controller supplies T7-T3 from ICW2 and the line as T2-T0.
constexpr uint8_t PIC_ICW2_VECTOR_BASE = 0xF8;

PicDevice* as_pic(Device* device)
{
    return static_cast<PicDevice*>(device);
}

uint8_t& init_word(PicDevice* pic, PicInitStep step)
{
    return pic->init_words[static_cast<uint8_t>(step)];
}

// Drives the processor's INTR input: high while an acknowledge would answer a vector,
// so that the processor asks only then.
void update_intr(const PicDevice* pic)
{
    bus_set_intr((pic->irr & ~pic->imr & ~pic->isr) != 0);
}

bool pic_init(Device* device)
{
    bus_map_io(device, PIC_PORT_COMMAND, PIC_PORT_DATA);
    update_intr(as_pic(device));
    return true;
}

bool pic_reset(Device* device)
{
    device_clear_state(device, sizeof(PicDevice));
    update_intr(as_pic(device));
    return true;
}

uint8_t pic_io_read(Device* device, uint16_t port)
{
    const PicDevice* pic = as_pic(device);
    if (port == PIC_PORT_DATA) {
        return pic->imr;
    }
    return pic->read_isr ? pic->isr : pic->irr;
}

void end_of_interrupt(PicDevice* pic, uint8_t command)
{
    if (command & PIC_OCW2_SPECIFIC) {
        pic->isr &= static_cast<uint8_t>(~(1u << (command & PIC_OCW2_LEVEL)));
        return;
    }
    // Non-specific: the lowest set bit is the highest priority in service.
    pic->isr &= static_cast<uint8_t>(pic->isr - 1);
}

void write_command(PicDevice* pic, uint8_t value)
{
    if (value & PIC_ICW1) {
        pic->imr = 0;
        init_word(pic, PicInitStep::Icw1) = value;
        pic->init_step = PicInitStep::Icw2;
        return;
    }
    if ((value & PIC_OCW3_MASK) == PIC_OCW3) {
        // OCW3 never ends an interrupt: its bit 5 is the special-mask enable.
        if (value & PIC_OCW3_READ_REGISTER) {
            pic->read_isr = (value & PIC_OCW3_READ_ISR) != 0;
        }
        return;
    }
    if (value & PIC_OCW2_EOI) {
        end_of_interrupt(pic, value);
    }
}

void write_data(PicDevice* pic, uint8_t value)
{
    if (pic->init_step == PicInitStep::Icw3 && (init_word(pic, PicInitStep::Icw1) & PIC_ICW1_SINGLE)) {
        pic->init_step = PicInitStep::Icw4;
    }
    if (pic->init_step != PicInitStep::Done) {
        // ICW4 is expected after ICW2 (and ICW3) whatever ICW1 bit 0 says.
        init_word(pic, pic->init_step) = value;
        pic->init_step = static_cast<PicInitStep>(static_cast<uint8_t>(pic->init_step) + 1);
        return;
    }
    pic->imr = value;
}

void pic_io_write(Device* device, uint16_t port, uint8_t value)
{
    PicDevice* pic = as_pic(device);
    if (port == PIC_PORT_DATA) {
        write_data(pic, value);
    } else {
        write_command(pic, value);
    }
    update_intr(pic);
}

void pic_raise_irq(Device* device, int32_t line)
{
    if (line >= 0 && line < PIC_LINES) {
        PicDevice* pic = as_pic(device);
        pic->irr |= static_cast<uint8_t>(1u << line);
        update_intr(pic);
    }
}

// Lowest line first among those requested, unmasked and not themselves in service; a
// line in service does not block the others (no fully nested mode).
int32_t pic_int_ack(Device* device)
{
    PicDevice* pic = as_pic(device);
    const uint8_t ready = static_cast<uint8_t>(pic->irr & ~pic->imr & ~pic->isr);
    if (ready == 0) {
        return -1;
    }
    const int32_t line = std::countr_zero(ready);
    const uint8_t bit = static_cast<uint8_t>(1u << line);
    pic->irr &= static_cast<uint8_t>(~bit);
    if ((init_word(pic, PicInitStep::Icw4) & PIC_ICW4_AUTO_EOI) == 0) {
        pic->isr |= bit;
    }
    update_intr(pic);
    return (init_word(pic, PicInitStep::Icw2) & PIC_ICW2_VECTOR_BASE) | line;
}

const DeviceOps kPicOps = {
    .init = pic_init,
    .reset = pic_reset,
    .io_read = pic_io_read,
    .io_write = pic_io_write,
    .int_ack = pic_int_ack,
    .raise_irq = pic_raise_irq,
};

}  // namespace

PicDevice* pic_create()
{
    PicDevice* pic = bus_new<PicDevice>();
    pic->flags = DeviceClass::InterruptController;
    pic->ops = &kPicOps;
    return pic;
}
