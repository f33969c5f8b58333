#pragma once

namespace Engine {

/// Clock values of the current world's frame. Inside a physics step `deltaTime` reads as the
/// fixed step and `time` as the fixed time, so code shared by both ticks needs no special case.
struct Time {
    static float deltaTime();
    static float unscaledDeltaTime();
    static float fixedDeltaTime();
    static float timeScale();
    static void SetTimeScale(float scale);
    /// A paused clock advances no scaled time (no physics steps, no scaled waits or tweens)
    /// while `timeScale` keeps its value for when the pause ends; unscaled time runs on.
    static bool paused();
    static void SetPaused(bool paused);
    /// Scaled seconds since the world started (at the start of this frame).
    static double time();
    static double unscaledTime();
    static double fixedTime();
    /// Real seconds since the world started; with a fixed frame time it advances by that instead.
    static double realtimeSinceStartup();
    static int frameCount();
    static bool inFixedTimeStep();
};

}  // namespace Engine
