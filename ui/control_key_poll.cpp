/*
 * Two stateless decisions: one unfavourable fact is enough to forbid polling, and the two sides
 * combine as bits, so both held gives 1 | 2 = 3.
 */
#include "ui/control_key_poll.h"

bool controlPollAllowed(const ControlPollFacts& facts)
{
    return !facts.inMenu && !facts.panelOpen && facts.running && !facts.paused && facts.windowEnabled &&
           facts.focused && facts.foreground && !facts.keyMessageWaiting;
}

uint8_t controlKeyState(bool leftDown, bool rightDown, bool eitherDown)
{
    const uint8_t state = static_cast<uint8_t>((leftDown ? 1 : 0) | (rightDown ? 2 : 0));
    if (state == 0 && eitherDown)
        return 1;
    return state;
}
