// The PC/XT chipset as one registration step of machine assembly.
#pragma once

// Creates and registers, in this order and all under the given name, the interrupt
// controller, the interval timer, the DMA controller and the keyboard controller; false
// when any of them could not be registered (the others stay registered).
bool pc_register_chipset(const char* name);
