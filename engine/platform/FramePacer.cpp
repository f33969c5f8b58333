/*
 * Sleeps until a stored deadline, then moves that deadline on by one period.
 */
#include "engine/platform/FramePacer.h"

#include <thread>

namespace Engine {

void FramePacer::Wait(int framesPerSecond) {
    if (framesPerSecond <= 0) {
        started = false;
        return;
    }
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / framesPerSecond));
    Clock::time_point now = Clock::now();
    // At 60 frames per second, lateness beyond about 67 ms restarts the rhythm; smaller delays are
    // caught up by not sleeping.
    if (!started || now - nextFrame > 4 * period) {
        started = true;
        nextFrame = now + period;
        return;
    }
    if (now < nextFrame) std::this_thread::sleep_until(nextFrame);
    nextFrame += period;
}

}  // namespace Engine
