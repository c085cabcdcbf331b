// The bridge with the real service under Windows: node.exe runs roamer-service.mjs
// from the build's engine folder and fetches from a server on 127.0.0.1 (started through
// the tests' harness, which allows that server's port); every poll returns at once.
#ifdef _WIN32
#include "session/backend/web_service_bridge.h"
#include "session/backend/web_service_host_win32.h"
#include "session/backend/web_service_replies.h"
#include "tests/session/backend/loopback_http_server.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

constexpr uint32_t kSubmitted = 1;
constexpr uint64_t kAnswerBoundMs = 60000;  // a cold node.exe under Wine takes seconds

std::wstring assetsFolder()
{
    return (testsupport::binaryDir() / "assets").wstring();
}

// The service's command line through the tests' harness, which allows loopback
// addresses on `port`.
EngineLaunchCommand harnessCommand(const std::wstring& baseFolder, uint16_t port)
{
    EngineLaunchCommand command = webServiceLaunchCommand(baseFolder);
    const std::wstring harness =
        testsupport::widePath(testsupport::sourceDir() / "tests" / "engine" / "roamer_service_harness.mjs");
    command.commandLine = L"\"" + command.program + L"\" --no-warnings \"" + harness + L"\" \"" + command.engineFolder +
                          L"\\roamer-service.mjs\" " + std::to_wstring(port);
    return command;
}

struct ServiceBridge : ::testing::Test {
    uint16_t allowedPort = 0;  // 0: the service as the bridge starts it
    Win32WebServiceHost host{[this](const std::wstring& base) {
        return allowedPort ? harnessCommand(base, allowedPort) : webServiceLaunchCommand(base);
    }};
    WebServiceBridge bridge{host};
    uint32_t sequence = 1;

    // Submits `request` as a new guest request and polls once per 10 ms until it is
    // answered; the polls made are counted.
    std::string fetch(const std::string& request, int* polls = nullptr)
    {
        ++sequence;
        const uint32_t status = sequence << 8 | kSubmitted;
        const uint64_t start = GetTickCount64();
        int count = 0;
        std::string answer;
        while (answer.empty() && GetTickCount64() - start < kAnswerBoundMs) {
            answer = bridge.poll(status, request, assetsFolder());
            ++count;
            if (answer.empty())
                Sleep(10);
        }
        if (polls)
            *polls = count;
        return answer;
    }
    void TearDown() override
    {
        bridge.end();
        SetEnvironmentVariableW(L"OXBRIN_ROAMER_TEST_PORT", nullptr);
    }
};

TEST_F(ServiceBridge, PageFromTheLocalServer)
{
    LoopbackHttpServer server("text/plain", "Hello from the host");
    ASSERT_TRUE(server.listening());
    allowedPort = server.port();
    int polls = 0;
    const std::string page = fetch(server.url("/hello"), &polls);
    ASSERT_GE(page.size(), 10u);
    EXPECT_EQ(page.substr(0, 4), std::string("RM1\0", 4));
    EXPECT_NE(page.find(std::string("\0Hello from the host\0", 21)), std::string::npos);
    EXPECT_GT(polls, 2) << "the answer is collected over several polls, none of them waiting";
    EXPECT_EQ(server.requests(), 1);
    EXPECT_FALSE(bridge.serviceRunning());
}

// The service as the bridge starts it refuses loopback targets, also with the port
// switch of earlier versions set in our environment.
TEST_F(ServiceBridge, RefusedTargetsAnswerTheServicesErrorPage)
{
    LoopbackHttpServer server("text/plain", "must not be reached");
    ASSERT_TRUE(server.listening());
    SetEnvironmentVariableW(L"OXBRIN_ROAMER_TEST_PORT", std::to_wstring(server.port()).c_str());
    for (const std::string& request : {server.url("/"), std::string("file:///C:/windows/win.ini")}) {
        SCOPED_TRACE(request);
        const std::string page = fetch(request);
        ASSERT_GE(page.size(), 17u);
        EXPECT_EQ(page.substr(0, 14), std::string("RM1\0\1\0\0Roamer\0", 14));
    }
    EXPECT_EQ(server.requests(), 0);
}

TEST_F(ServiceBridge, DownloadIsServedInChunks)
{
    std::string file(60000, '\0');
    for (size_t i = 0; i < file.size(); ++i)
        file[i] = static_cast<char>((i * 31 + i / 256) & 0xFF);
    LoopbackHttpServer server("application/octet-stream", file);
    ASSERT_TRUE(server.listening());
    allowedPort = server.port();
    std::string reassembled;
    for (int chunk = 0; chunk < 4 && reassembled.size() < file.size(); ++chunk) {
        const std::string request = "!GET!" + std::to_string(reassembled.size()) + "!" + server.url("/f.bin");
        const std::string frame = fetch(request);
        ASSERT_GE(frame.size(), 16u);
        ASSERT_EQ(frame.substr(0, 3), "NF2");
        reassembled += frame.substr(16);
    }
    EXPECT_TRUE(reassembled == file);
    EXPECT_EQ(server.requests(), 1) << "later chunks come from the cache";
}

TEST_F(ServiceBridge, MissingEngineFolderAnswersThatTheServiceCouldNotStart)
{
    ++sequence;
    const uint32_t status = sequence << 8 | kSubmitted;
    const std::wstring nowhere = (testsupport::binaryDir() / "no-such-folder" / "assets").wstring();
    EXPECT_EQ(bridge.poll(status, "http://a/", nowhere), "");
    EXPECT_EQ(bridge.poll(status, "http://a/", nowhere), makeErrorPage(kServiceCouldNotStart));
}

}  // namespace
#endif
