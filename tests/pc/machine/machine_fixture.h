// A machine built from the test ROM, with a test floppy holding the test boot sector.
#pragma once

#include "pc/machine.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

constexpr uint32_t kFloppyBytes = 368640;
constexpr int32_t kFrameSamples = 800;

class MachineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    bool create();
    // Runs whole 800-sample frames; returns the samples.
    std::vector<int16_t> runFrames(int frames);
    std::vector<int16_t> runSeconds(double seconds);
    std::string screen() const;
    bool screenContains(const std::string& text) const;
    // Runs frames until the screen contains the text; false after the limit.
    bool runUntilText(const std::string& text, double limitSeconds);
    // A floppy image whose sector 1 is the test boot sector and sector 2 is zeros.
    std::filesystem::path makeBootFloppy(const std::string& name);
    bool mount(const std::filesystem::path& image, int drive, bool writable);

    std::vector<uint8_t> systemRom_;
    std::vector<uint8_t> diskRom_ = std::vector<uint8_t>(16, 0xCB);  // RETF: no disk services
    testsupport::TempDir dir_;
};
