/*
 * Builds the run's report texts in memory with their final line endings, then writes them byte for
 * byte. Every text passes through textModeText once, because a second pass would double the
 * carriage returns.
 */
#include "selftest/run_reports.h"

#include <fstream>

std::string ctrlReportName(ProcessorModel processor)
{
    return std::to_string(processorModelNumber(processor)) + "-ctrl-window.txt";
}

std::string textModeText(std::string_view text)
{
    std::string out;
    // Room for one added carriage return per 64 characters; more only costs a reallocation.
    out.reserve(text.size() + text.size() / 64);
    for (char ch : text) {
        if (ch == '\n')
            out += '\r';
        out += ch;
    }
    return out;
}

std::string reportText(std::string_view line)
{
    return textModeText(std::string(line) + '\n');
}

std::string resultJsonText(const RunSummary& summary)
{
    // The true values are fixed text, so call this only after those checks have passed.
    const std::string json = "{\"passed\":true,\"frames\":" + std::to_string(summary.frames) +
                             ",\"audioBuffers\":" + std::to_string(summary.audioBuffers) +
                             ",\"nonzeroPcm\":" + std::to_string(summary.nonzeroPcm) +
                             ",\"audioDrops\":" + std::to_string(summary.audioDrops) +
                             ",\"scanEvents\":" + std::to_string(summary.scanEvents) +
                             ",\"dpiLayouts\":" + std::to_string(static_cast<uint32_t>(summary.dpiLayouts)) +
                             ",\"focusRelease\":true,\"pauseResume\":true,\"resetPersistence\":true,"
                             "\"windowedOnly\":true}\n";
    return textModeText(json);
}

bool writeRunFile(const std::filesystem::path& folder, const std::filesystem::path& name, std::string_view bytes)
{
    // Binary mode, since text mode on Windows would turn CR LF into CR CR LF.
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a late write error shows in fail(), as does a failed open.
    out.close();
    return !out.fail();
}
