/*
 * Turns a knob level into its pointer line by finding the angle, then placing both ends along it
 * at the inner and outer radius.
 */
#include "ui/workstation_elements.h"

#include <cmath>

float knobPointerAngle(int32_t level)
{
    return (static_cast<float>(level) - 100.0f) * 0.025f - 1.5708f;
}

ArtLine knobPointerLine(ArtPoint centre, int32_t level)
{
    float angle = knobPointerAngle(level);
    float c = std::cos(angle);
    float s = std::sin(angle);
    return {{centre.x + kPointerInnerRadius * c, centre.y + kPointerInnerRadius * s},
            {centre.x + kPointerOuterRadius * c, centre.y + kPointerOuterRadius * s}};
}
