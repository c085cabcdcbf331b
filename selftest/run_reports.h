// The files a self-test run leaves in its run folder: one-line pass reports, the guest
// screen text and the JSON summary. They are text files as Windows writes them in text
// mode: every line ends in CR LF on disk, on every platform.
#pragma once

#include "session/backend/processor_model.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace run_file {
inline constexpr char kWindowCapture[] = "window.bmp";
inline constexpr char kGuestText[] = "guest.txt";
inline constexpr char kResult[] = "result.json";
inline constexpr char kMediaWindow[] = "media-window.txt";
inline constexpr char kRemoteInput[] = "remote-input.txt";
inline constexpr char kRemoteInputCapture[] = "remote-input.bmp";
inline constexpr char kMouseWindow[] = "mouse-window.txt";
inline constexpr char kMouseInputCapture[] = "mouse-input.bmp";
inline constexpr char k386Capture[] = "386-window.bmp";
inline constexpr char k486Capture[] = "486-window.bmp";
inline constexpr char kCpuWindow[] = "cpu-window.txt";
inline constexpr char kHeldControl[] = "held-control-recovery.txt";
inline constexpr char kFailure[] = "failure.txt";
}  // namespace run_file

namespace run_report {
inline constexpr char kMediaWindow[] =
    "PASS physical A/B/C bays, native media commands, real C browser, unsupported D controls, asynchronous "
    "browsing while DOS paused.";
inline constexpr char kRemoteInput[] =
    "PASS scanless virtual keys, direct text packets, VK_PACKET translation, physical input after remote text, real "
    "DOS file contents.";
inline constexpr char kMouseWindow[] =
    "PASS Windows absolute pointer messages, movement, rapid left/right clicks and normal capture release through "
    "COM1 and real DOS INT33 callbacks.";
inline constexpr char kCtrlWindow[] =
    "PASS scanless Ctrl down, held Ctrl across two remote text packets, Ctrl up, text-only Ctrl+C through Windows "
    "messages and real DOS BIOS.";
inline constexpr char kCpuWindow[] =
    "PASS default 8088, native menu switches to 386, 286, 486 and back to 8088, persisted choices, real DOS reboots "
    "and saved guest file preserved.";
inline constexpr char kHeldControl[] =
    "PASS OS SendInput right Ctrl held alone for 750 ms, window Ctrl down/up deliberately absent, focused "
    "Windows-state recovery, Unicode chords, release and real 486 DOS BIOS.";
}  // namespace run_report

// The counters of "result.json", from the status copy when the first checks passed.
struct RunSummary {
    uint64_t frames = 0;        // MachineStatus::framesRun
    uint64_t audioBuffers = 0;  // MachineStatus::audioBuffersWritten
    uint64_t nonzeroPcm = 0;    // MachineStatus::nonSilentSamples
    uint64_t audioDrops = 0;    // MachineStatus::audioDrops
    uint64_t scanEvents = 0;    // MachineStatus::keysDelivered
    int32_t dpiLayouts = 0;     // DPI layouts that kept the 4:3 viewport
};

// The report named by a processor: "80386-ctrl-window.txt".
std::string ctrlReportName(ProcessorModel processor);

// Text as text mode writes it: every '\n' becomes CR LF.
std::string textModeText(std::string_view text);
// A one-line report file's content.
std::string reportText(std::string_view line);
// "result.json": one line, keys in a fixed order, the four trailing fields always true.
std::string resultJsonText(const RunSummary& summary);

// Writes the bytes as the file `name` of the folder, replacing any earlier one; false
// when it could not be written in full.
bool writeRunFile(const std::filesystem::path& folder, const std::filesystem::path& name, std::string_view bytes);
