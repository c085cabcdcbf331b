// A 512 MiB FAT16 C: (over 1,024 cylinders) made from the guest kit's C: mounts and boots
// to the DOS prompt through the engine client under Windows, inside the engine's job, on
// the 80386 and the 80486. CTest makes the disk in <build>/large-c before this program runs.
#ifdef _WIN32
#include "session/backend/at_engine_client.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

bool promptShown(const std::string& text)
{
    return text.find("C:\\>") != std::string::npos;
}

class LargeHardDisk : public ::testing::TestWithParam<ProcessorModel> {};

TEST_P(LargeHardDisk, BootsToThePrompt)
{
    OXB_REQUIRE_GUEST_KIT();
    const std::filesystem::path image = testsupport::binaryDir() / "large-c" / "c512.img";
    ASSERT_TRUE(std::filesystem::is_regular_file(image)) << image << " was not made (CTest makes it first)";
    PipedAtEngineClient client(platformEngineStarter());
    std::string error;
    ASSERT_TRUE(client.start(GetParam(), testsupport::widePath(testsupport::binaryDir() / "assets"), error)) << error;
    ASSERT_TRUE(client.mountDisk(testsupport::widePath(image).c_str(), kDriveC, true, error)) << error;
    const std::vector<uint8_t> samples = encodeU32Payload(800);
    // At most a minute of emulated time.
    for (int slice = 0; slice < 3600 && !promptShown(client.textScreen()); ++slice)
        ASSERT_TRUE(client.request(AtEngineOp::RunSlice, samples.data(), 4, error)) << error;
    EXPECT_TRUE(promptShown(client.textScreen())) << client.textScreen();
    client.stop(error);
    EXPECT_TRUE(error.empty()) << error;
}

INSTANTIATE_TEST_SUITE_P(Models, LargeHardDisk, ::testing::Values(ProcessorModel::Cpu80386, ProcessorModel::Cpu80486));

}  // namespace
#endif
