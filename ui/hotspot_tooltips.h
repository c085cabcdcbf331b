// The texts of the six hotspot tooltips (tool id = hotspot number).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct TooltipFacts {
    bool pauseRequest = false;
    int32_t brightness = 100;
    int32_t contrast = 100;
    // A drive bay's summary (drive 0 A:, 1 B:); empty when no media manager exists.
    std::function<std::wstring(int32_t drive)> driveSummary;
};

// The text of tool 1 to 6; empty for any other id.
std::wstring hotspotTooltipText(int32_t toolId, const TooltipFacts& facts);
