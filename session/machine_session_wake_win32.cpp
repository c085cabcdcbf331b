/*
 * An event object holds the pending wake-up: SetEvent leaves it signalled until a wait consumes
 * it, and repeated signals merge into one.
 */
#include "session/machine_session_wake.h"

#include <windows.h>

#include <winternl.h>

#include <system_error>

struct MachineSessionWake::State {
    // Auto-reset and initially unsignalled, so a satisfied wait clears it without a separate
    // reset.
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
};

MachineSessionWake::MachineSessionWake() : state_(std::make_unique<State>())
{
    if (state_->event == nullptr)
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category());
}

MachineSessionWake::~MachineSessionWake()
{
    if (state_->event != nullptr)
        CloseHandle(state_->event);
}

void MachineSessionWake::notify()
{
    SetEvent(state_->event);
}

void MachineSessionWake::wait(int64_t timeoutNs)
{
    // A relative time-out in 100 ns units, rounded up: never earlier than asked.
    LARGE_INTEGER timeout;
    // For example, 150 ns gives -2, which is 200 ns.
    timeout.QuadPart = -((timeoutNs + 99) / 100);
    NtWaitForSingleObject(state_->event, FALSE, &timeout);
}
