// SHA-256 (FIPS 180-4) of a byte block: a portable implementation, and the
// platform's hash service (CNG on Windows, the portable one elsewhere).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

using Sha256Digest = std::array<uint8_t, 32>;

Sha256Digest sha256Portable(std::span<const uint8_t> data);
// Nothing when the hash service fails.
std::optional<Sha256Digest> sha256Platform(std::span<const uint8_t> data);
// 64 lower-case hexadecimal digits, high nibble first.
std::string sha256Hex(const Sha256Digest& digest);
