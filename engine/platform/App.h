#pragma once

#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/platform/FramePacer.h"

namespace Engine {

class ScriptedInput;
class World;

/// How the App runs: in an SDL window with a GLES 3.0 context, rendering offscreen through EGL
/// with no display (screenshots, render tests), or with no GL at all (fast headless runs).
enum class AppMode { Window, Offscreen, None };

const char* AppModeName(AppMode mode);

struct AppSettings {
    AppMode mode = AppMode::Window;
    int width = 540;             ///< window size in screen points; offscreen: render size in pixels
    int height = 960;
    std::string title = "Brakefin";
    bool vsync = true;
    bool pace = true;            ///< sleep to `Application::targetFrameRate` between frames
};

/// The platform layer of one run: creates the window or offscreen GL context, turns SDL events
/// into pointers and application events, swaps buffers and paces frames.
///
/// One frame: `BeginFrame` (pointer frame, platform events, scripted input), `World::Frame`,
/// the renderer's `FinishFrame`, `Present`. `Frame` does all four.
class App {
public:
    App();
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    /// The live App, or nullptr (headless tests run without one).
    static App* Current();

    /// Window when a display is reachable ($DISPLAY or $WAYLAND_DISPLAY), else Offscreen when an
    /// EGL context can be made, else None.
    static AppMode DefaultMode();

    /// What the window and input run on, with its version, for diagnostics: "SDL 2.26.5".
    static std::string PlatformVersion();

    /// Creates the window or context for `settings.mode`. False with `error` set when that mode
    /// cannot run here; the App is then unusable until another Start succeeds.
    bool Start(const AppSettings& settings, std::string& error);
    void Shutdown();

    AppMode Mode() const { return mode; }
    bool HasGraphics() const { return mode != AppMode::None && started; }
    /// Pixels of the framebuffer the finished frame goes to; zero when there is none
    /// (a surfaceless offscreen context, or no GL).
    glm::ivec2 DrawableSize() const;

    /// Input for a frame: drops last frame's released pointers, pumps SDL events, then delivers
    /// the scripted events of `frame` (the World's frameCount once this frame has run).
    void BeginFrame(int frame);
    /// Swaps buffers (window mode) and paces to the target frame rate.
    void Present();
    /// BeginFrame, world.Frame(elapsedSeconds), the renderer's FinishFrame, Present.
    void Frame(World& world, float elapsedSeconds);

    /// Scripted pointer events delivered by BeginFrame; not owned, may be null.
    void SetScriptedInput(const ScriptedInput* input) { scripted = input; }

    /// True once the user closed the window or Application::Quit was called.
    bool QuitRequested() const;

private:
    struct Platform;
    bool StartWindow(const AppSettings& settings, std::string& error);
    bool StartOffscreen(const AppSettings& settings, std::string& error);
    void PumpEvents();

    std::unique_ptr<Platform> platform;
    AppMode mode = AppMode::None;
    bool started = false;
    bool closeRequested = false;
    bool pace = true;
    const ScriptedInput* scripted = nullptr;
    FramePacer pacer;
};

}  // namespace Engine
