// A machine built from our firmware images, with helpers to mount images made at test
// time, type at the keyboard's pace, wait for text and read the records that the
// firmware test programs leave in low memory.
#pragma once

#include "pc/machine.h"
#include "tests/support/temp_dir.h"
#include "tools/guest-kit/guest_disks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fwtest {

using namespace guestdisks;

// One record of a test program: the registers after a step (guest_boot.inc).
struct Record {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, es = 0, flags = 0;
    bool carry() const { return flags & 0x0001; }
    bool zero() const { return flags & 0x0040; }
    bool interrupts() const { return flags & 0x0200; }
};

// What one record must hold; fields left unset are not checked.
class Expected {
public:
    Expected(size_t index, const char* step) : index_(index), step_(step) {}
    Expected& ax(uint16_t v) { return set(0, v); }
    Expected& bx(uint16_t v) { return set(1, v); }
    Expected& cx(uint16_t v) { return set(2, v); }
    Expected& dx(uint16_t v) { return set(3, v); }
    Expected& si(uint16_t v) { return set(4, v); }
    Expected& di(uint16_t v) { return set(5, v); }
    Expected& es(uint16_t v) { return set(6, v); }
    Expected& carry(bool v)
    {
        carry_ = v;
        return *this;
    }
    Expected& zero(bool v)
    {
        zero_ = v;
        return *this;
    }

    // Compares with the record at this index (registers AX BX CX DX SI DI ES in order).
    void check(const std::vector<Record>& records) const;

private:
    Expected& set(int reg, uint16_t v)
    {
        registers_[reg] = v;
        return *this;
    }

    size_t index_;
    const char* step_;
    std::optional<uint16_t> registers_[7];
    std::optional<bool> carry_, zero_;
};

class FirmwareTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    bool create();
    // Writes the image into the test's folder under `name` and mounts it.
    std::filesystem::path mountImage(const Image& image, const std::string& name, int drive, bool writable);
    bool mount(const std::filesystem::path& path, int drive, bool writable);
    // A test program from tests/firmware/asm on a 1.44 MB floppy in A:.
    void mountProgram(const std::string& program);

    // Runs whole frames of 800 samples, handing queued key codes over two a frame as the
    // front end does; returns the speaker samples.
    std::vector<int16_t> runSeconds(double seconds);
    bool runUntilText(const std::string& text, double limitSeconds);
    // Runs until the program has written `count` records (or marked itself done when
    // count is 0); false after the limit.
    bool runUntilRecords(size_t count, double limitSeconds);

    void pressKeys(const std::vector<uint8_t>& codes);
    void typeText(const std::string& text);  // '\r' is Enter
    bool keysPending() const { return !pendingKeys_.empty(); }
    // Off: codes go in two a frame whether or not the guest reads them.
    void setTypingPaced(bool paced) { typingPaced_ = paced; }

    std::string screen() const;
    std::vector<Record> records() const;

    std::vector<uint8_t> systemRom_;
    std::vector<uint8_t> diskRom_;
    testsupport::TempDir dir_;

private:
    std::vector<uint8_t> pendingKeys_;
    bool typingPaced_ = true;
};

uint8_t peek(uint32_t address);
uint16_t peekWord(uint32_t address);

}  // namespace fwtest
