/*
 * Supplies the scripted parts a session test runs on: a wave device that records its calls, a
 * bundle of services that creates that device and a hook-driven media store on request, and an
 * assets folder with filler files. The rig must outlive the services and the devices made from it,
 * because the factories capture its address and each device writes into its WaveState.
 */
#include "tests/session/session_fakes.h"

#include "host/utf8.h"
#include "tests/support/test_disk.h"
#include "tests/support/test_paths.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace sessiontest {

uint32_t FakeWaveOut::open()
{
    ++state_.opens;
    return state_.openResult;
}

uint32_t FakeWaveOut::prepare(int index, int16_t* samples, uint32_t bytes)
{
    // 1600 bytes are the 800 16-bit samples that write() copies, so another size is refused. The
    // default prepareFailsAt of -1 matches no buffer.
    if (index == state_.prepareFailsAt || bytes != 1600)
        return state_.prepareResult;
    samples_[index] = samples;
    state_.done[index] = false;
    return kWaveNoError;
}

uint32_t FakeWaveOut::write(int index)
{
    // Recorded before the result check, so writes also counts refused attempts while written holds
    // the accepted ones.
    state_.writes.push_back(index);
    if (state_.writeResult != kWaveNoError)
        return state_.writeResult;
    // The samples are copied out, so refilling the buffer later does not change the record.
    state_.written.emplace_back(samples_[index], samples_[index] + 800);
    state_.done[index] = false;
    return kWaveNoError;
}

void FakeWaveOut::reset()
{
    ++state_.resets;
    state_.done.fill(true);
}

SessionServices FakeRig::services(SessionClock* clock)
{
    SessionServices services;
    services.clock = clock;
    services.backend = &backend;
    services.waveOut = [this] { return std::make_unique<FakeWaveOut>(wave); };
    services.mediaStore = [this](const std::wstring&, const std::wstring&, MachineStatus*, MachineBackend&) {
        return std::make_unique<FakeMediaStore>([this](const MediaRequest& request) { return mediaHook(request); });
    };
    return services;
}

std::vector<unsigned char> hardDiskTemplate()
{
    // Built once, then returned by value, so a test can damage its copy without affecting the
    // others.
    static const std::vector<unsigned char> image = testdisk::TestDisk().image;
    return image;
}

SessionFolders::SessionFolders()
{
    std::filesystem::create_directories(assets / "firmware");
    std::filesystem::create_directories(assets / "dos");
    testsupport::writeFile(assets / "firmware" / "glabios.rom", std::vector<unsigned char>(8192, 0xEA));
    testsupport::writeFile(assets / "firmware" / "vxtx.bin", std::vector<unsigned char>(2048, 0x55));
    testsupport::writeFile(assets / "dos" / "msdos400.img", std::vector<unsigned char>(1024, 0xF6));
    testsupport::writeFile(assets / "dos" / "system20.img", hardDiskTemplate());
}

std::wstring SessionFolders::assetsText() const
{
    return testsupport::widePath(assets);
}
std::wstring SessionFolders::dataText() const
{
    return testsupport::widePath(data);
}

std::string SessionFolders::sessionLog() const
{
    std::ifstream in(data / "session.log", std::ios::binary);
    // A log that does not exist reads as an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string lineEnd()
{
#ifdef _WIN32
    return "\r\n";
#else
    return "\n";
#endif
}

}  // namespace sessiontest

#if defined(__SANITIZE_THREAD__)
// libstdc++ itself is not instrumented: the atomic reference count of an exception_ptr
// shared between threads (a broken promise's error) looks like a plain race.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:std::__exception_ptr::exception_ptr::_M_release\n";
}
#endif
