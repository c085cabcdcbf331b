// Starting the real engine folder of the build under Windows: node.exe and
// Oxbrin486.exe through anonymous pipes, the job that ends them (and has no other
// limit), a missing folder; the web service's job and environment.
#ifdef _WIN32
#include "session/backend/engine_launch_win32.h"
#include "session/backend/engine_command_line.h"
#include "session/backend/web_service_host_win32.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <set>
#include <sstream>

namespace {

std::wstring assetsFolder()
{
    return testsupport::widePath(testsupport::binaryDir() / "assets");
}

struct LaunchedEngine {
    EngineProcess process;
    ~LaunchedEngine() { closeEngineProcess(process); }
};

bool launch(ProcessorModel model, LaunchedEngine& engine, std::string& error, const std::wstring& base = assetsFolder())
{
    const EngineLaunchCommand command = engineLaunchCommand(base, model);
    HANDLE errorOutput = openEngineErrorOutput();
    const bool started = launchEngineProcess(command.program, command.commandLine, command.engineFolder, errorOutput,
                                             engine.process, error, {.overlappedPipes = true});
    if (errorOutput != nullptr)
        CloseHandle(errorOutput);
    return started;
}

class EngineLaunch : public ::testing::TestWithParam<ProcessorModel> {};

TEST_P(EngineLaunch, AnswersTheFirstResponseAndQuits)
{
    LaunchedEngine engine;
    std::string error;
    ASSERT_TRUE(launch(GetParam(), engine, error)) << error;
    Win32EngineStream stream(engine.process);
    AtEngineResponse response;
    ASSERT_EQ(readResponse(stream, response, error), EngineReply::Ok) << error;
    const std::vector<uint8_t> samples = encodeU32Payload(800);
    ASSERT_EQ(request(stream, response, AtEngineOp::RunSlice, samples.data(), samples.size(), error), EngineReply::Ok)
        << error;
    EXPECT_EQ(response.audio.size(), 800u);
    EXPECT_EQ(request(stream, response, AtEngineOp::Quit, nullptr, 0, error), EngineReply::Ok) << error;
    EXPECT_TRUE(waitForEngineEnd(stream, 3000));
    DWORD code = 1;
    GetExitCodeProcess(engine.process.process, &code);
    EXPECT_EQ(code, 0u);
}

TEST_P(EngineLaunch, AReadThatRunsOutOfTimeLosesNothing)
{
    LaunchedEngine engine;
    std::string error;
    ASSERT_TRUE(launch(GetParam(), engine, error)) << error;
    Win32EngineStream stream(engine.process);
    // The engine is still starting: nothing comes within 0 ms, and the read stays under
    // way for the next one.
    uint8_t byte = 0;
    EXPECT_FALSE(readExact(stream, &byte, 1, error, 0));
    EXPECT_EQ(error, kEngineNotRespondingMessage);
    AtEngineResponse response;
    error.clear();
    ASSERT_EQ(readResponse(stream, response, error), EngineReply::Ok) << error;
    EXPECT_EQ(request(stream, response, AtEngineOp::Quit, nullptr, 0, error), EngineReply::Ok) << error;
    EXPECT_TRUE(waitForEngineEnd(stream, 3000));
}

// Records the extended limits this program sets on a job, by replacing the entry of
// SetInformationJobObject in the program's import table while it lives: Wine answers
// QueryInformationJobObject with zeroed limits, so asking the job proves nothing there.
class JobLimitRecorder {
public:
    JobLimitRecorder()
    {
        slot_ = importSlot("SetInformationJobObject");
        if (slot_ == nullptr)
            return;
        original_ = reinterpret_cast<SetInformation>(*slot_);
        current_ = this;
        write(reinterpret_cast<ULONG_PTR>(&record));
    }
    ~JobLimitRecorder()
    {
        if (slot_ != nullptr)
            write(reinterpret_cast<ULONG_PTR>(original_));
        current_ = nullptr;
    }
    bool installed() const { return slot_ != nullptr; }
    std::optional<JOBOBJECT_EXTENDED_LIMIT_INFORMATION> limits;

private:
    using SetInformation = BOOL(WINAPI*)(HANDLE, JOBOBJECTINFOCLASS, LPVOID, DWORD);

    static BOOL WINAPI record(HANDLE job, JOBOBJECTINFOCLASS kind, LPVOID info, DWORD length)
    {
        if (kind == JobObjectExtendedLimitInformation && length >= sizeof(JOBOBJECT_EXTENDED_LIMIT_INFORMATION)) {
            current_->limits.emplace();
            std::memcpy(&*current_->limits, info, sizeof(JOBOBJECT_EXTENDED_LIMIT_INFORMATION));
        }
        return current_->original_(job, kind, info, length);
    }

    // The import-address-table entry of a KERNEL32 function in this program, or null.
    static ULONG_PTR* importSlot(const char* function)
    {
        auto* base = reinterpret_cast<unsigned char*>(GetModuleHandleW(nullptr));
        auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
        auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
        const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        for (auto* desc = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); desc->Name != 0;
             ++desc) {
            if (_stricmp(reinterpret_cast<const char*>(base + desc->Name), "kernel32.dll") != 0)
                continue;
            auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + desc->OriginalFirstThunk);
            auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + desc->FirstThunk);
            for (; names->u1.AddressOfData != 0; ++names, ++slots) {
                if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                    continue;
                auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
                if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0)
                    return reinterpret_cast<ULONG_PTR*>(&slots->u1.Function);
            }
        }
        return nullptr;
    }

    void write(ULONG_PTR value)
    {
        DWORD old = 0;
        VirtualProtect(slot_, sizeof *slot_, PAGE_READWRITE, &old);
        *slot_ = value;
        VirtualProtect(slot_, sizeof *slot_, old, &old);
    }

    static inline JobLimitRecorder* current_ = nullptr;
    ULONG_PTR* slot_ = nullptr;
    SetInformation original_ = nullptr;
};

TEST_P(EngineLaunch, TheJobsOnlyLimitIsKillOnClose)
{
    LaunchedEngine engine;
    std::string error;
    JobLimitRecorder recorder;
    ASSERT_TRUE(recorder.installed());
    ASSERT_TRUE(launch(GetParam(), engine, error)) << error;
    ASSERT_TRUE(recorder.limits.has_value()) << "no extended limits were set on the job";
    EXPECT_EQ(recorder.limits->BasicLimitInformation.LimitFlags, DWORD{JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE});
    EXPECT_EQ(recorder.limits->ProcessMemoryLimit, 0u);
    EXPECT_EQ(recorder.limits->JobMemoryLimit, 0u);

    // Windows reports the limits the job holds (Wine reports none).
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION held{};
    ASSERT_TRUE(
        QueryInformationJobObject(engine.process.job, JobObjectExtendedLimitInformation, &held, sizeof held, nullptr));
    if (held.BasicLimitInformation.LimitFlags != 0) {
        EXPECT_EQ(held.BasicLimitInformation.LimitFlags, DWORD{JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE});
    }
}

INSTANTIATE_TEST_SUITE_P(Models, EngineLaunch, ::testing::Values(ProcessorModel::Cpu80386, ProcessorModel::Cpu80486));

TEST(EngineLaunchJob, ClosingTheJobEndsTheEngine)
{
    LaunchedEngine engine;
    std::string error;
    ASSERT_TRUE(launch(ProcessorModel::Cpu80486, engine, error)) << error;
    Win32EngineStream stream(engine.process);
    AtEngineResponse response;
    ASSERT_EQ(readResponse(stream, response, error), EngineReply::Ok) << error;
    CloseHandle(engine.process.job);
    engine.process.job = nullptr;
    EXPECT_TRUE(waitForEngineEnd(stream, 10000));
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
    ASSERT_TRUE(CreatePipe(&reader, &writer, &inherit, 0));
    LaunchedEngine engine;
    std::string error;
    const bool started = launch(ProcessorModel::Cpu80386, engine, error);
    CloseHandle(writer);
    ASSERT_TRUE(started) << error;
    Win32EngineStream stream(engine.process);
    AtEngineResponse response;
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
    EXPECT_FALSE(launch(ProcessorModel::Cpu80386, engine, error, base));
    EXPECT_EQ(error, kEngineCouldNotStartMessage);
    EXPECT_EQ(engine.process.process, nullptr);
    EXPECT_EQ(engine.process.inputPipe, nullptr);
    EXPECT_EQ(engine.process.job, nullptr);
}

// The guest browser's web service: its own job, which also holds it to 256 MiB.
TEST(WebServiceLaunch, ItsJobKillsOnCloseAndLimitsMemory)
{
    JobLimitRecorder recorder;
    ASSERT_TRUE(recorder.installed());
    std::unique_ptr<WebServiceProcess> service = platformWebServiceHost().launch(assetsFolder(), "file:///x");
    ASSERT_NE(service, nullptr);
    ASSERT_TRUE(recorder.limits.has_value()) << "no extended limits were set on the job";
    EXPECT_EQ(recorder.limits->BasicLimitInformation.LimitFlags,
              DWORD{JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_PROCESS_MEMORY});
    EXPECT_EQ(recorder.limits->ProcessMemoryLimit, 268435456u);
    EXPECT_EQ(recorder.limits->JobMemoryLimit, 0u);
}

// The web service's environment holds only what node.exe needs, whatever ours holds: the
// host starts a node.exe that prints the names of its variables instead of the service.
TEST(WebServiceLaunch, ItsEnvironmentHoldsOnlyWhatNodeNeeds)
{
    SetEnvironmentVariableW(L"OXBRIN_ROAMER_TEST_PORT", L"8080");
    SetEnvironmentVariableW(L"NODE_OPTIONS", L"--max-old-space-size=64");
    Win32WebServiceHost host([](const std::wstring& base) {
        EngineLaunchCommand command = webServiceLaunchCommand(base);
        command.commandLine =
            L"\"" + command.program + L"\" -e \"process.stdout.write(Object.keys(process.env).join(' '))\"";
        return command;
    });
    std::unique_ptr<WebServiceProcess> printer = host.launch(assetsFolder(), "x");
    SetEnvironmentVariableW(L"OXBRIN_ROAMER_TEST_PORT", nullptr);
    SetEnvironmentVariableW(L"NODE_OPTIONS", nullptr);
    ASSERT_NE(printer, nullptr);
    std::string output;
    const ULONGLONG start = GetTickCount64();
    bool ended = false;
    while (!ended && GetTickCount64() - start < 60000) {
        ended = printer->exited();
        for (std::optional<size_t> waiting; (waiting = printer->waitingBytes()) && *waiting > 0;) {
            std::string block(*waiting, '\0');
            block.resize(printer->read(block.data(), block.size()));
            output += block;
        }
        if (!ended)
            Sleep(10);
    }
    ASSERT_TRUE(ended);
    EXPECT_EQ(printer->exitCode(), 0u);
    std::set<std::string> names;
    std::istringstream words(output);
    for (std::string name; words >> name;)
        names.insert(name);
    EXPECT_EQ(names.count("OXBRIN_ROAMER_TEST_PORT"), 0u) << output;
    EXPECT_EQ(names.count("NODE_OPTIONS"), 0u) << output;
    EXPECT_EQ(names.count("SystemRoot"), 1u) << output;
    // Wine adds its own WINE* variables to every process it starts.
    const std::set<std::string> needed = {"SystemDrive", "SystemRoot", "TEMP", "TMP", "windir"};
    for (const std::string& name : names)
        EXPECT_TRUE(needed.count(name) == 1 || name.rfind("WINE", 0) == 0) << name << " in " << output;
}

}  // namespace
#endif
