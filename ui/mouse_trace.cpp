/*
 * Formats mouse events as text lines and appends them to a trace file once a folder has been set;
 * until then lines are dropped.
 */
#include "ui/mouse_trace.h"

#include <fstream>

std::string mouseTraceLine(uint32_t message, uint64_t wParam, const MouseTraceFacts& facts)
{
    const auto bit = [](bool value) { return value ? "1" : "0"; };
    return std::to_string(message) + " " + std::to_string(wParam) + " driver " + bit(facts.driver) + " enabled " +
           bit(facts.enabled) + " paused " + bit(facts.paused) + " focus " + bit(facts.focus) + "\n";
}

std::string mouseReleaseLine(uint64_t tickMs)
{
    return "release at " + std::to_string(tickMs) + "\n";
}

void MouseTrace::start(const std::filesystem::path& folder)
{
    file_ = folder / kMouseTraceFile;
}

void MouseTrace::append(std::string_view line) const
{
    if (file_.empty())
        return;
    // Opened and closed for each line, so earlier lines are already in the file; binary mode keeps
    // the bare line feed.
    std::ofstream out(file_, std::ios::binary | std::ios::app);
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
}
