// The parts of the App that are the same on every platform: one frame's order of work.
#include "engine/core/World.h"
#include "engine/platform/App.h"
#include "engine/platform/Application.h"
#include "engine/platform/Pointer.h"
#include "engine/platform/ScriptedInput.h"
#include "engine/render/Renderer.h"

namespace Engine {

const char* AppModeName(AppMode mode) {
    switch (mode) {
        case AppMode::Window: return "window";
        case AppMode::Offscreen: return "offscreen";
        case AppMode::None: return "none";
    }
    return "none";
}

bool App::QuitRequested() const { return closeRequested || Application::quitRequested(); }

// Starting the pointer frame comes first because it clears the pressed and released flags; run
// after the events, it would wipe this frame's input before the world saw it.
void App::BeginFrame(int frame) {
    PointerInput::Current().BeginFrame();
    PumpEvents();
    if (scripted) scripted->Deliver(frame, PointerInput::Current());
}

void App::Frame(World& world, float elapsedSeconds) {
    // frameCount still holds the previous frame here: at 41, the scripted events of frame 42 are
    // delivered before world.Frame runs.
    BeginFrame(world.clock.frameCount + 1);
    world.Frame(elapsedSeconds);
    if (!world.headless)
        if (Renderer* renderer = world.GetSystem<Renderer>()) renderer->FinishFrame();
    Present();
}

}  // namespace Engine
