// How the machine thread sleeps until its next frame is due or a command arrives: one
// system wait per sleep (a condition variable over the system's threads costs several).
#pragma once

#include <cstdint>
#include <memory>

class MachineSessionWake {
public:
    MachineSessionWake();
    ~MachineSessionWake();
    MachineSessionWake(const MachineSessionWake&) = delete;
    MachineSessionWake& operator=(const MachineSessionWake&) = delete;

    // Ends the current wait, or the next one when nobody waits.
    void notify();
    // Returns once notified or after timeoutNs.
    void wait(int64_t timeoutNs);

private:
    struct State;
    std::unique_ptr<State> state_;
};
