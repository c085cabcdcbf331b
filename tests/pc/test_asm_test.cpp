// The build's NASM test programs reach the test programs (natively and under Wine).
#include "tests/support/temp_dir.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

TEST(TestAsm, AssembledProgramIsFound)
{
    auto bytes = testsupport::readFile(testsupport::testAsm("smoke"));
    const std::vector<unsigned char> expected = {0xB8, 0x34, 0x12, 0xF4};
    EXPECT_EQ(bytes, expected);
}
