// The engine client on the build's real engine folder under Windows: each profile
// starts through node.exe or Oxbrin486.exe, runs a slice and stops; the job ends an
// engine the client drops without stopping it; a missing folder cannot start.
#ifdef _WIN32
#include "session/backend/at_engine_client.h"
#include "session/backend/engine_starter_win32.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

namespace {

// The client takes the engine folder to be the sibling of this one, so the build has to place the
// two side by side.
std::wstring assetsFolder()
{
    return testsupport::widePath(testsupport::binaryDir() / "assets");
}

// The platform's starter, keeping its own handle on each engine process it starts.
class WatchingStarter final : public EngineStarter {
public:
    // Closes just the duplicate made in start(); the connection's own handle is not touched.
    ~WatchingStarter() override
    {
        if (process != nullptr)
            CloseHandle(process);
    }
    // Passes the call on and then duplicates the process handle. A handle of its own lets the test
    // wait for the engine and read its exit code after the client has dropped the connection, and
    // holding it does not keep the engine running.
    std::unique_ptr<EngineConnection> start(const EngineLaunchCommand& command, std::string& error) override
    {
        std::unique_ptr<EngineConnection> connection = platformEngineStarter().start(command, error);
        // A failed start gives a null connection; the cast then gives null too, and process stays
        // null.
        auto* win32 = dynamic_cast<Win32EngineConnection*>(connection.get());
        if (win32 != nullptr)
            DuplicateHandle(GetCurrentProcess(), win32->process().process, GetCurrentProcess(), &process,
                            SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, 0);
        return connection;
    }
    // A wait of 0 just asks for the current state. Without a process the answer is false, so a
    // failed start cannot pass for an ended engine.
    bool ended(DWORD waitMs) const
    {
        return process != nullptr && WaitForSingleObject(process, waitMs) == WAIT_OBJECT_0;
    }
    DWORD exitCode() const
    {
        // Windows reports 259 for a process that is still running. Starting from it means that a
        // failed query cannot look like the clean exit code 0.
        DWORD code = 259;
        GetExitCodeProcess(process, &code);
        return code;
    }
    HANDLE process = nullptr;
};

class AtEngineClientProfile : public ::testing::TestWithParam<ProcessorModel> {};

TEST_P(AtEngineClientProfile, StartsRunsASliceAndStops)
{
    WatchingStarter starter;
    PipedAtEngineClient client(starter);
    std::string error;
    ASSERT_TRUE(client.start(GetParam(), assetsFolder(), error)) << error;
    const std::vector<uint8_t> samples = encodeU32Payload(800);
    ASSERT_TRUE(client.request(AtEngineOp::RunSlice, samples.data(), 4, error)) << error;
    EXPECT_EQ(client.audio().size(), 800u);
    EXPECT_GT(client.header().screenWidth, 0u);
    // The width is widened to size_t first, so the product is not computed in 32 bits.
    EXPECT_EQ(client.pixels().size(), size_t{client.header().screenWidth} * client.header().screenHeight);

    client.stop(error);
    EXPECT_TRUE(error.empty()) << error;
    EXPECT_TRUE(starter.ended(0)) << "stop returns once the engine has ended";
    EXPECT_EQ(starter.exitCode(), 0u) << "the engine quit on its own";
    EXPECT_TRUE(client.pixels().empty());
    EXPECT_FALSE(client.request(AtEngineOp::RunSlice, samples.data(), 4, error));
    EXPECT_EQ(error, kEngineNotRunningMessage);
}

INSTANTIATE_TEST_SUITE_P(Models, AtEngineClientProfile,
                         ::testing::Values(ProcessorModel::Cpu80286, ProcessorModel::Cpu80386,
                                           ProcessorModel::Cpu80486));

TEST(AtEngineClientJob, DroppingTheClientEndsTheEngine)
{
    // Declared outside the block, so its handle outlives the client whose destruction is being
    // tested.
    WatchingStarter starter;
    {
        PipedAtEngineClient client(starter);
        std::string error;
        ASSERT_TRUE(client.start(ProcessorModel::Cpu80486, assetsFolder(), error)) << error;
        // Shows that the engine was alive before the drop; otherwise the wait below would prove
        // nothing.
        ASSERT_FALSE(starter.ended(0));
    }
    // The end may come a little after the client is gone, so up to ten seconds are allowed.
    EXPECT_TRUE(starter.ended(10000));
}

TEST(AtEngineClientJob, AMissingEngineFolderGivesTheStartMessage)
{
    PipedAtEngineClient client(platformEngineStarter());
    std::string error;
    // The parent folder does not exist either, so there can be no engine folder beside this path.
    const std::wstring base = testsupport::widePath(testsupport::binaryDir() / "no-such-folder" / "assets");
    EXPECT_FALSE(client.start(ProcessorModel::Cpu80386, base, error));
    EXPECT_EQ(error, kEngineCouldNotStartMessage);
    EXPECT_FALSE(client.engineRunning());
}

}  // namespace
#endif
