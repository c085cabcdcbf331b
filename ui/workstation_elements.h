// The live parts drawn over the workstation artwork on every paint, in art units:
// the hard-disk plate, the four lights, the two knob pointers and the power-switch
// cover, with their colours (0xAARRGGBB).
#pragma once

#include "ui/artwork_layout.h"

#include <cstdint>

struct ArtPoint {
    float x = 0;
    float y = 0;
};

constexpr uint32_t kBackgroundColour = 0xFF151C1D;

constexpr ArtRect kHardDiskPlate = {1098, 863, 111, 26};
constexpr uint32_t kHardDiskPlateColour = 0xFF121819;
constexpr ArtRect kHardDiskPlateText = {1100, 863, 109, 26};
constexpr uint32_t kHardDiskPlateTextColour = 0xFFEBEDED;
constexpr float kHardDiskPlateTextSize = 16;

constexpr ArtPoint kLightC = {401, 848};
constexpr ArtPoint kLightA = {401, 882};
constexpr ArtPoint kLightB = {401, 917};
constexpr ArtPoint kLightPower = {1083, 877};
constexpr uint32_t kLightGlowColour = 0x0E5AFF41;
constexpr uint32_t kLightCoreColour = 0xE640FF34;
constexpr uint32_t kLightHighlightColour = 0xF0D3FFA9;
constexpr float kLightCoreDiameter = 12;

constexpr ArtPoint kBrightnessPointer = {1115, 441};
constexpr ArtPoint kContrastPointer = {1115, 552};
constexpr uint32_t kPointerColour = 0xA5DEDDC7;
constexpr float kPointerWidth = 1.6f;
constexpr float kPointerInnerRadius = 12;
constexpr float kPointerOuterRadius = 17;

constexpr ArtRect kPowerSwitchCover = {305, 860, 31, 52};
constexpr uint32_t kPowerSwitchCoverColour = 0xB4140905;

// A knob pointer's angle in radians: 100 percent points straight up, each percent
// turns 0.025 radians clockwise.
float knobPointerAngle(int32_t level);

struct ArtLine {
    ArtPoint from;
    ArtPoint to;
};
ArtLine knobPointerLine(ArtPoint centre, int32_t level);
