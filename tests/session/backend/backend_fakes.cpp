#include "tests/session/backend/backend_fakes.h"

#include "host/utf8.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace sessiontest {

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

bool FakeMachine::create(const uint8_t*, uint32_t systemBytes, const uint8_t*, uint32_t diskBytes)
{
    record("create " + std::to_string(systemBytes) + " " + std::to_string(diskBytes));
    running_ = createResult;
    return createResult;
}

void FakeMachine::stop()
{
    record("stop");
    running_ = false;
}

bool FakeMachine::reset()
{
    record("reset");
    return resetResult;
}

void FakeMachine::renderAudio(int16_t* samples, int32_t count)
{
    for (int32_t i = 0; samples && i < count; ++i)
        samples[i] = sampleValue;
}

void FakeMachine::keyScancode(uint8_t code)
{
    char text[16];
    std::snprintf(text, sizeof text, "key %02x", code);
    record(text);
}

void FakeMachine::mouseEvent(int32_t dx, int32_t dy, uint32_t buttons)
{
    record("mouse " + std::to_string(dx) + " " + std::to_string(dy) + " " + std::to_string(buttons));
}

void FakeMachine::mouseRelease()
{
    record("release");
}

const uint32_t* FakeMachine::frame(uint32_t* width, uint32_t* height)
{
    *width = 4;
    *height = 2;
    return pixels.data();
}

void FakeMachine::captureText(char* buffer, size_t length)
{
    if (!buffer || length == 0)
        return;
    size_t n = std::min(text.size(), length - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

bool FakeMachine::mountImage(const wchar_t* path, int drive, bool writable)
{
    std::string name = std::filesystem::path(util_utf8_from_wide(path)).filename().string();
    record("mount " + std::to_string(drive) + (writable ? " w " : " r ") + name);
    return mountResult;
}

bool FakeMachine::flushDrive(int drive)
{
    record("flush " + std::to_string(drive));
    auto found = flushResult.find(drive);
    return found == flushResult.end() || found->second;
}

bool FakeMachine::ejectDrive(int drive)
{
    record("eject " + std::to_string(drive));
    return true;
}

void FakeMachine::setBootDrive(int drive)
{
    record("boot " + std::to_string(drive));
}

bool ScriptedEngine::start(int32_t model, const std::wstring&, std::string& lastError)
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
