/*
 * Reads and writes the clock of whichever world is current at the moment of each call; nothing is
 * cached here.
 */
#include "engine/core/Time.h"

#include "engine/core/World.h"

namespace Engine {

namespace {
const Clock& C() { return World::Current().clock; }
}  // namespace

float Time::deltaTime() { return C().inFixedTimeStep ? C().fixedDeltaTime : C().deltaTime; }
float Time::unscaledDeltaTime() { return C().unscaledDeltaTime; }
float Time::fixedDeltaTime() { return C().fixedDeltaTime; }
float Time::timeScale() { return C().timeScale; }
// A negative scale is stored as zero, so -0.5 becomes 0, while 3 is kept: there is no upper limit.
void Time::SetTimeScale(float scale) { World::Current().clock.timeScale = scale < 0.0f ? 0.0f : scale; }
bool Time::paused() { return C().paused; }
void Time::SetPaused(bool paused) { World::Current().clock.paused = paused; }
// Tests the same flag as deltaTime, so both switch clocks together.
double Time::time() { return C().inFixedTimeStep ? C().fixedTime : C().time; }
double Time::unscaledTime() { return C().unscaledTime; }
double Time::fixedTime() { return C().fixedTime; }
double Time::realtimeSinceStartup() { return C().realtimeSinceStartup; }
int Time::frameCount() { return C().frameCount; }
bool Time::inFixedTimeStep() { return C().inFixedTimeStep; }

}  // namespace Engine
