// Starting the real engine folder of the build under Windows: node.exe and
// Oxbrin486.exe through anonymous pipes, the job that ends them, a missing folder.
#ifdef _WIN32
#include "session/engine_command_line.h"
#include "session/engine_launch_win32.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

namespace {

// The folder is found from the test binary's own place, so the tests do not depend on the working
// directory.
std::wstring assetsFolder() { return testsupport::widePath(testsupport::binaryDir() / "assets"); }

// Closes the engine in the destructor, so a test left early by a failed ASSERT still gives up its
// process and handles. Declare it before the stream made from its process, so that the stream is
// destroyed first.
struct LaunchedEngine {
    EngineProcess process;
    ~LaunchedEngine() { closeEngineProcess(process); }
};

bool launch(int model, LaunchedEngine& engine, std::string& error, const std::wstring& base = assetsFolder())
{
    const EngineLaunchCommand command = engineLaunchCommand(base, model);
    HANDLE errorOutput = openEngineErrorOutput();
    const bool started = launchEngineProcess(command.program, command.commandLine, command.engineFolder, errorOutput,
                                             0, engine.process, error);
    // Our handle is closed whether or not the launch worked; a started engine keeps the copy it
    // inherited. Null is accepted as "no error output".
    if (errorOutput != nullptr)
        CloseHandle(errorOutput);
    return started;
}

class EngineLaunch : public ::testing::TestWithParam<int> {};

TEST_P(EngineLaunch, AnswersTheFirstResponseAndQuits)
{
    LaunchedEngine engine;
    std::string error;
    ASSERT_TRUE(launch(GetParam(), engine, error)) << error;
    Win32EngineStream stream(engine.process);
    AtEngineResponse response;
    // The engine speaks first: its opening response has to be read before any request is sent, or
    // later replies would be matched to the wrong request.
    ASSERT_EQ(readResponse(stream, response, error), EngineReply::Ok) << error;
    const std::vector<uint8_t> samples = encodeU32Payload(800);
    ASSERT_EQ(request(stream, response, AtEngineOp::RunSlice, samples.data(), samples.size(), error), EngineReply::Ok)
        << error;
    EXPECT_EQ(response.audio.size(), 800u);
    EXPECT_EQ(request(stream, response, AtEngineOp::Quit, nullptr, 0, error), EngineReply::Ok) << error;
    // The reply to Quit comes while the process still runs, so the exit is waited for before the
    // exit code is read.
    EXPECT_TRUE(waitForEngineExit(engine.process, 3000));
    // Starts at 1 so that a failed GetExitCodeProcess cannot pass for a clean exit with 0.
    DWORD code = 1;
    GetExitCodeProcess(engine.process.process, &code);
    EXPECT_EQ(code, 0u);
}

INSTANTIATE_TEST_SUITE_P(Models, EngineLaunch, ::testing::Values(80386, 80486));

TEST(EngineLaunchJob, ClosingTheJobEndsTheEngine)
{
    LaunchedEngine engine;
    std::string error;
    ASSERT_TRUE(launch(80486, engine, error)) << error;
    Win32EngineStream stream(engine.process);
    AtEngineResponse response;
    ASSERT_EQ(readResponse(stream, response, error), EngineReply::Ok) << error;
    CloseHandle(engine.process.job);
    // Cleared because the destructor passes the same struct to closeEngineProcess, which must not
    // meet a handle that is already closed.
    engine.process.job = nullptr;
    EXPECT_TRUE(waitForEngineExit(engine.process, 10000));
    // The launcher's node.exe went with it: its end of the output pipe is closed (not
    // merely silent).
    uint8_t byte = 0;
    EXPECT_FALSE(readExact(stream, &byte, 1, error, 10000));
    EXPECT_EQ(error, kEngineOutputClosedMessage);
}

TEST(EngineLaunchJob, OnlyThePipesAndErrorOutputAreInherited)
{
    // An inheritable pipe of our own: once we close its writing end, its reader sees the
    // end of the pipe only when no engine holds a copy of that end.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE reader = nullptr;
    HANDLE writer = nullptr;
    // The pipe is made before the launch, since only handles that exist by then could be
    // inherited.
    ASSERT_TRUE(CreatePipe(&reader, &writer, &inherit, 0));
    LaunchedEngine engine;
    std::string error;
    const bool started = launch(80386, engine, error);
    CloseHandle(writer);
    ASSERT_TRUE(started) << error;
    Win32EngineStream stream(engine.process);
    AtEngineResponse response;
    // A first response shows that the engine is alive. Without it, an engine that had already died
    // would also give the broken pipe expected below.
    ASSERT_EQ(readResponse(stream, response, error), EngineReply::Ok) << error;
    DWORD waiting = 0;
    EXPECT_FALSE(PeekNamedPipe(reader, nullptr, 0, nullptr, &waiting, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BROKEN_PIPE));
    CloseHandle(reader);
}

TEST(EngineLaunchJob, AMissingEngineFolderCannotStart)
{
    LaunchedEngine engine;
    std::string error;
    const std::wstring base = testsupport::widePath(testsupport::binaryDir() / "no-such-folder" / "assets");
    EXPECT_FALSE(launch(80386, engine, error, base));
    EXPECT_EQ(error, kEngineCouldNotStartMessage);
    // A failed launch leaves no half-opened handles behind, and the destructor still runs over
    // these nulls.
    EXPECT_EQ(engine.process.process, nullptr);
    EXPECT_EQ(engine.process.inputPipe, nullptr);
    EXPECT_EQ(engine.process.job, nullptr);
}

}  // namespace
#endif
