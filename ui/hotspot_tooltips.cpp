/*
 * Turns a hotspot number and the current facts into the tooltip's text. The switch holds the fixed
 * texts and inserts the knob levels, while both drive bays go through one helper that prefers the
 * live summary.
 */
#include "ui/hotspot_tooltips.h"

#include "ui/artwork_layout.h"

namespace {

std::wstring bayText(int32_t drive, const TooltipFacts& facts)
{
    // Calling an empty std::function throws, so it is tested first and the plain drive name stands
    // in.
    if (facts.driveSummary)
        return facts.driveSummary(drive);
    return drive == 0 ? L"A: floppy" : L"B: floppy";
}

}  // namespace

std::wstring hotspotTooltipText(int32_t toolId, const TooltipFacts& facts)
{
    switch (static_cast<Hotspot>(toolId)) {
    case Hotspot::PowerSwitch:
        return facts.pauseRequest ? L"Resume machine" : L"Pause machine (keeps your DOS session)";
    case Hotspot::HardDisk:
        return L"Manage C: - persistent hard disk and backups";
    case Hotspot::BrightnessKnob:
        return L"Brightness " + std::to_wstring(facts.brightness) + L"% - turn with the mouse wheel or click";
    case Hotspot::ContrastKnob:
        return L"Contrast " + std::to_wstring(facts.contrast) + L"% - turn with the mouse wheel or click";
    case Hotspot::DriveABay:
        return bayText(0, facts);
    case Hotspot::DriveBBay:
        return bayText(1, facts);
    case Hotspot::None:
        break;
    }
    // Ids outside the enum match no case and end here too.
    return {};
}
