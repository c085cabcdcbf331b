// SHA-256: the FIPS 180-4 examples, block-boundary lengths, and the platform's hash
// service (CNG on Windows) agreeing with the portable code.
#include "media/sha256.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Hashes the characters as raw bytes, without a terminating zero, and returns the digest as hex
// text.
std::string hexOf(const std::string& text)
{
    return sha256Hex(sha256Portable({reinterpret_cast<const uint8_t*>(text.data()), text.size()}));
}

TEST(Sha256, StandardVectors)
{
    EXPECT_EQ(hexOf(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(hexOf("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // These 56 bytes no longer leave room for the padding in one block, so a second block is
    // needed.
    EXPECT_EQ(hexOf("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(
        hexOf("abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopq"
              "rstnopqrstu"),
        "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1");
    // A million bytes are exactly 15625 blocks of 64, so the padding gets a block of its own.
    EXPECT_EQ(hexOf(std::string(1000000, 'a')), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256, PlatformServiceAgreesWithPortableCode)
{
    // One generator with a fixed seed runs through all lengths, so the data is repeatable.
    std::mt19937 random(5150);
    // Every length around the one- and two-block padding boundaries, then larger ones.
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 130; ++n)
        lengths.push_back(n);
    for (size_t n : {1000u, 4095u, 65536u, 1000003u})
        lengths.push_back(n);
    for (size_t n : lengths) {
        std::vector<uint8_t> data(n);
        for (uint8_t& byte : data)
            byte = static_cast<uint8_t>(random());
        std::optional<Sha256Digest> platform = sha256Platform(data);
        // ASSERT and not EXPECT, because the next line dereferences the optional, which is
        // undefined when it is empty.
        ASSERT_TRUE(platform) << n;
        EXPECT_EQ(sha256Hex(*platform), sha256Hex(sha256Portable(data))) << n;
    }
}

}  // namespace
