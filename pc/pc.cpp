// Machine layer over the device bus and the processor.
#include "pc/pc.h"

#include "pc/bus.h"
#include "pc/memory.h"

bool pc_create()
{
    bus_reset_registry();
    // The registry has just been emptied, so Main Memory gets index 0; any other answer counts as
    // failure.
    if (bus_register(ram_create(), nullptr) != 0) {
        return false;
    }
    bus_set_clock_hz(PC_CLOCK_HZ);
    return true;
}

bool pc_init()
{
    if (!bus_init_all()) {
        return false;
    }
    // Resets come after the inits because a reset may use what init set up, such as a timer index.
    if (!bus_reset_all()) {
        return false;
    }
    cpu_reset();
    return true;
}

bool pc_reset()
{
    if (!bus_reset_all()) {
        return false;
    }
    cpu_reset();
    return true;
}

void pc_destroy()
{
    bus_destroy_all();
}
