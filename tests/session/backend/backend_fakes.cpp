/*
 * Takes the place of the emulated PC and of the engine client in back end tests. The machine
 * writes most calls that change it as lines of text, which calls() hands over and clears, while
 * slices, frames and text copies leave no line. Results come from public fields that a test sets
 * beforehand. The scripted engine keeps its requests in a plain list and looks up failures by
 * operation.
 */
#include "tests/session/backend/backend_fakes.h"

#include "host/utf8.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace sessiontest {

// Swaps the list out under the lock, so no line is lost or given twice when another thread is
// recording.
std::vector<std::string> FakeMachine::calls()
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> taken;
    taken.swap(calls_);
    return taken;
}

void FakeMachine::record(std::string call)
{
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
}

// Records the sizes of the two ROMs, not their contents: 16 and 4 bytes give "create 16 4". The
// error is left alone on success.
bool FakeMachine::start(ProcessorModel, const std::wstring&, const std::vector<uint8_t>& systemRom,
                        const std::vector<uint8_t>& diskServicesRom, std::string& error)
{
    record("create " + std::to_string(systemRom.size()) + " " + std::to_string(diskServicesRom.size()));
    running_ = createResult;
    if (!createResult)
        error = kBuiltInStartFailed;
    return createResult;
}

void FakeMachine::stop(std::string&)
{
    record("stop");
    running_ = false;
}

bool FakeMachine::reset(std::string&)
{
    record("reset");
    return resetResult;
}

// A null buffer or a count of zero writes nothing and still succeeds.
bool FakeMachine::runSlice(int16_t* samples, int32_t count, std::string&)
{
    for (int32_t i = 0; samples && i < count; ++i)
        samples[i] = sampleValue;
    return true;
}

void FakeMachine::sendScancode(uint8_t code, std::string&)
{
    char text[16];
    std::snprintf(text, sizeof text, "key %02x", code);
    record(text);
}

void FakeMachine::sendMouseMotion(int32_t dx, int32_t dy, uint32_t buttons, std::string&)
{
    record("mouse " + std::to_string(dx) + " " + std::to_string(dy) + " " + std::to_string(buttons));
}

void FakeMachine::releaseMouseButtons(std::string&)
{
    record("release");
}

// The fixed 4 x 2 size matches the eight pixels the field starts with; a test that replaces them
// has to keep at least eight.
const uint32_t* FakeMachine::frame(uint32_t* width, uint32_t* height)
{
    *width = 4;
    *height = 2;
    return pixels.data();
}

void FakeMachine::copyTextScreen(char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return;
    // Leaves room for the terminator: with a size of 4, the five characters of the default text
    // are cut to three.
    size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

bool FakeMachine::mount(const wchar_t* path, DriveNumber drive, bool writable, std::string&)
{
    // Keeps the file name alone, so expected lines do not depend on the folder a test runs in.
    std::string name = std::filesystem::path(util_utf8_from_wide(path)).filename().string();
    record("mount " + std::to_string(drive.bios()) + (writable ? " w " : " r ") + name);
    return mountResult;
}

bool FakeMachine::flush(DriveNumber drive, std::string&)
{
    record("flush " + std::to_string(drive.bios()));
    // A drive without an entry flushes successfully, so tests list just the failures.
    auto found = flushResult.find(drive.bios());
    return found == flushResult.end() || found->second;
}

bool FakeMachine::unmount(DriveNumber drive, std::string&)
{
    record("eject " + std::to_string(drive.bios()));
    return true;
}

void FakeMachine::setBootDrive(DriveNumber drive)
{
    record("boot " + std::to_string(drive.bios()));
}

bool ScriptedEngine::start(ProcessorModel model, const std::wstring&, std::string& lastError)
{
    ++starts;
    startedModel = model;
    if (!startResult)
        lastError = startMessage;
    return startResult;
}

void ScriptedEngine::stop(std::string&)
{
    ++stops;
    if (saveFailsAtStop)
        noteDiskSaveFailure();
}

// Writes the operation and each payload byte in decimal: operation 5 with the byte 0x1e gives "5
// 30". The line is stored before the failure is looked up, so failed requests are listed too.
bool ScriptedEngine::request(AtEngineOp op, const uint8_t* payload, uint32_t length, std::string& lastError)
{
    std::string line = std::to_string(static_cast<uint32_t>(op));
    for (uint32_t i = 0; i < length; ++i)
        line += " " + std::to_string(payload[i]);
    requests.push_back(line);
    auto failure = failures.find(op);
    if (failure != failures.end()) {
        lastError = failure->second;
        return false;
    }
    return true;
}

}  // namespace sessiontest
