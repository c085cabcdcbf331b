// Registration of the chipset devices.
#include "pc/chipset.h"

#include "pc/bus.h"
#include "pc/dma.h"
#include "pc/pic.h"
#include "pc/pit.h"
#include "pc/ppi.h"

bool pc_register_chipset(const char* name)
{
    bus_register(pic_create(), name);
    bus_register(pit_create(), name);
    bus_register(dma_create(), name);
    bus_register(ppi_create(), name);
    return true;
}
