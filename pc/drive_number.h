// A drive of the drive table by its BIOS number (0 A:, 1 B:, 0x80 C:) and its slot
// (0, 1, 2) in every table of drives: the one mapping between the two.
#pragma once

#include <optional>

class DriveNumber {
public:
    static constexpr int kSlots = 3;

    // The drive of a BIOS number; nothing for a number outside the table.
    static constexpr std::optional<DriveNumber> fromBios(int bios)
    {
        for (int slot = 0; slot < kSlots; ++slot) {
            if (kBiosNumbers[slot] == bios)
                return DriveNumber(slot);
        }
        return std::nullopt;
    }
    // The drive of slot 0, 1 or 2.
    static constexpr DriveNumber fromSlot(int slot) { return DriveNumber(slot); }
    // The drive of a slot read from outside; nothing for a number outside 0-2.
    static constexpr std::optional<DriveNumber> fromIndex(int slot)
    {
        if (slot < 0 || slot >= kSlots)
            return std::nullopt;
        return DriveNumber(slot);
    }

    constexpr int bios() const { return kBiosNumbers[slot_]; }
    constexpr int slot() const { return slot_; }
    constexpr bool operator==(const DriveNumber&) const = default;

private:
    static constexpr int kBiosNumbers[kSlots] = {0, 1, 0x80};

    constexpr explicit DriveNumber(int slot) : slot_(slot) {}

    int slot_;
};

inline constexpr DriveNumber kDriveA = DriveNumber::fromSlot(0);
inline constexpr DriveNumber kDriveB = DriveNumber::fromSlot(1);
inline constexpr DriveNumber kDriveC = DriveNumber::fromSlot(2);
