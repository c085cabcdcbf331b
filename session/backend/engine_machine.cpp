/*
 * Turns calls on a machine into payloads for the engine client, and puts in a general message when
 * a call fails without one. Starting, stopping and mounting have client calls of their own; the
 * other requests go through one private helper. The state getters send nothing, so counters,
 * picture and text are only as new as the last response the client took in.
 */
#include "session/backend/engine_machine.h"

#include <algorithm>
#include <cstring>

namespace {

// The same words as kEngineRefusedMessage, so a failure without a reason reads like a refusal by
// the engine.
constexpr char kEngineFailed[] = "The AT engine could not complete this operation. See at-engine.log.";

class EngineMachine final : public Machine {
public:
    explicit EngineMachine(AtEngineClient& client) : client_(client) {}
    EngineMachine(const EngineMachine&) = delete;
    EngineMachine& operator=(const EngineMachine&) = delete;

    bool start(ProcessorModel model, const std::wstring& baseFolder, const std::vector<uint8_t>& systemRom,
               const std::vector<uint8_t>& diskServicesRom, std::string& error) override;
    void stop(std::string& error) override { client_.stop(error); }
    bool reset(std::string& error) override;
    // The engine boots from its own drive order.
    void setBootDrive(DriveNumber) override {}
    bool mount(const wchar_t* path, DriveNumber drive, bool writable, std::string& error) override;
    bool unmount(DriveNumber drive, std::string& error) override;
    bool flush(DriveNumber drive, std::string& error) override;
    void sendScancode(uint8_t code, std::string& error) override;
    void sendMouseMotion(int32_t dx, int32_t dy, uint32_t buttons, std::string& error) override;
    void releaseMouseButtons(std::string& error) override { sendMouseMotion(0, 0, 0, error); }
    bool runSlice(int16_t* samples, int32_t count, std::string& error) override;
    uint32_t webStatus() override { return client_.header().webStatus; }
    std::string_view webRequest() override { return client_.webRequest(); }
    bool answerWebRequest(const std::string& reply, std::string& error) override;
    const uint32_t* frame(uint32_t* width, uint32_t* height) override;
    void copyTextScreen(char* buffer, size_t size) override;
    bool mouseDriverPresent() override { return client_.header().mouseDriverPresent != 0; }
    uint64_t diskReads() override { return client_.header().diskReads; }
    uint64_t diskWrites() override { return client_.header().diskWrites; }
    uint64_t hardDiskOperations() override { return client_.header().hardDiskOperations; }
    uint64_t driveOperations(DriveNumber drive) override { return client_.header().driveOperations[drive.slot()]; }
    // One bit per slot: with dirtyDrives = 5 (binary 101), slots 0 and 2 are dirty and slot 1 is
    // not.
    bool driveDirty(DriveNumber drive) override { return ((client_.header().dirtyDrives >> drive.slot()) & 1) != 0; }
    bool takeDiskSaveFailure() override { return client_.takeDiskSaveFailure(); }

private:
    bool request(AtEngineOp op, const std::vector<uint8_t>& payload, std::string& error);

    AtEngineClient& client_;
};

// Only the model and the base folder reach the client; the ROM images are ignored here.
bool EngineMachine::start(ProcessorModel model, const std::wstring& baseFolder, const std::vector<uint8_t>&,
                          const std::vector<uint8_t>&, std::string& error)
{
    // Cleared first, or text left from an earlier call would pass for the reason of this failure
    // in the empty test below.
    error.clear();
    if (client_.start(model, baseFolder, error))
        return true;
    if (error.empty())
        error = kEngineFailed;
    return false;
}

// On false `error` is never empty: the general message stands in when the client gave none.
bool EngineMachine::request(AtEngineOp op, const std::vector<uint8_t>& payload, std::string& error)
{
    error.clear();
    if (client_.request(op, payload.data(), static_cast<uint32_t>(payload.size()), error))
        return true;
    if (error.empty())
        error = kEngineFailed;
    return false;
}

bool EngineMachine::reset(std::string& error)
{
    return request(AtEngineOp::Reset, {}, error);
}

bool EngineMachine::mount(const wchar_t* path, DriveNumber drive, bool writable, std::string& error)
{
    error.clear();
    if (client_.mountDisk(path, drive, writable, error))
        return true;
    if (error.empty())
        error = kEngineFailed;
    return false;
}

bool EngineMachine::unmount(DriveNumber drive, std::string& error)
{
    // The slot goes out as four bytes, low byte first: slot 2 becomes 02 00 00 00.
    return request(AtEngineOp::Unmount, encodeU32Payload(static_cast<uint32_t>(drive.slot())), error);
}

bool EngineMachine::flush(DriveNumber drive, std::string& error)
{
    return request(AtEngineOp::Flush, encodeU32Payload(static_cast<uint32_t>(drive.slot())), error);
}

void EngineMachine::sendScancode(uint8_t code, std::string& error)
{
    request(AtEngineOp::Key, encodeKeyPayload(code), error);
}

void EngineMachine::sendMouseMotion(int32_t dx, int32_t dy, uint32_t buttons, std::string& error)
{
    request(AtEngineOp::Mouse, encodeMousePayload(dx, dy, buttons), error);
}

bool EngineMachine::runSlice(int16_t* samples, int32_t count, std::string& error)
{
    // A negative count is sent as 0, since -1 cast directly would ask for 4,294,967,295 samples.
    // The slice runs even when `samples` is null.
    const bool done = request(AtEngineOp::RunSlice, encodeU32Payload(static_cast<uint32_t>(std::max(count, 0))), error);
    if (samples && count > 0) {
        // Silence first, so a failed or short slice leaves no stale sound: with count 800 and 600
        // samples received, the last 200 stay 0.
        std::fill(samples, samples + count, int16_t{0});
        if (done) {
            const std::vector<int16_t>& audio = client_.audio();
            std::copy_n(audio.begin(), std::min<size_t>(audio.size(), static_cast<size_t>(count)), samples);
        }
    }
    return done;
}

bool EngineMachine::answerWebRequest(const std::string& reply, std::string& error)
{
    return request(AtEngineOp::WebReply, std::vector<uint8_t>(reply.begin(), reply.end()), error);
}

// Width and height are set even when the result is null. The pixels are not copied here, so a
// later response that changes the client's buffer can invalidate the pointer.
const uint32_t* EngineMachine::frame(uint32_t* width, uint32_t* height)
{
    const AtEngineResponseHeader& header = client_.header();
    if (width)
        *width = header.screenWidth;
    if (height)
        *height = header.screenHeight;
    // A picture whose size changed in a response without pixels is not handed out:
    // the pixels held would be too few.
    const std::vector<uint32_t>& pixels = client_.pixels();
    // Multiplied in 64 bits because 65,536 x 65,536 would wrap to 0 in 32, and a header without a
    // pixel block arrives with its sizes unchecked.
    uint64_t needed = uint64_t{header.screenWidth} * header.screenHeight;
    if (needed == 0 || pixels.size() < needed)
        return nullptr;
    return pixels.data();
}

void EngineMachine::copyTextScreen(char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return;
    const std::string& text = client_.textScreen();
    // One byte is kept for the NUL: a size of 2001 takes at most 2,000 bytes of text and cuts the
    // rest.
    size_t length = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

}  // namespace

// The machine keeps a reference to `client`, which must outlive it.
std::unique_ptr<Machine> makeEngineMachine(AtEngineClient& client)
{
    return std::make_unique<EngineMachine>(client);
}

Machine& processEngineMachine()
{
    // Built on the first call; later calls return the same object.
    static EngineMachine machine(processAtEngineClient());
    return machine;
}
