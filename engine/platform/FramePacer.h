#pragma once

#include <chrono>

namespace Engine {

/// Sleeps so frames start at a steady rate. Deadlines advance by whole frame periods, so a short
/// frame does not shift the rhythm; after a long stall the rhythm restarts rather than rushing
/// through the frames it missed.
class FramePacer {
public:
    /// Waits until the next frame is due at `framesPerSecond`; 0 or less returns at once.
    void Wait(int framesPerSecond);
    void Reset() { started = false; }

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point nextFrame{};
    bool started = false;
};

}  // namespace Engine
