// Registration of the chipset devices.
#include "pc/chipset.h"

#include "pc/bus.h"
#include "pc/dma.h"
#include "pc/pic.h"
#include "pc/pit.h"
#include "pc/ppi.h"

// Each result is stored before the final test, so a failed registration does not keep the later
// devices from being created and registered.
bool pc_register_chipset(const char* name)
{
    const bool pic = bus_register(pic_create(), name) >= 0;
    const bool pit = bus_register(pit_create(), name) >= 0;
    const bool dma = bus_register(dma_create(), name) >= 0;
    const bool ppi = bus_register(ppi_create(), name) >= 0;
    return pic && pit && dma && ppi;
}
