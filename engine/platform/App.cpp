/*
 * Starts the program with an SDL window, an offscreen GL context or no graphics at all, then feeds
 * input and frame pacing. Start() first drops whatever ran before, builds the chosen mode into a
 * fresh Platform and discards that again on failure. While running, PumpEvents() turns SDL events
 * into pointer, focus, pause and size changes, and Present() shows the frame and waits out the
 * pace. The Platform owns the native handles, so replacing it is how everything is released.
 */
#include "engine/platform/App.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include <SDL.h>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/Application.h"
#include "engine/platform/Display.h"
#include "engine/platform/OffscreenContext.h"
#include "engine/platform/Pointer.h"
#include "engine/platform/Screen.h"
#include "engine/platform/ScriptedInput.h"
#include "engine/render/Renderer.h"

namespace Engine {

namespace {
// Set by the first App constructed while none is current, then taken over by an App that starts
// successfully. It is cleared when the App it points to is destroyed.
App* currentApp = nullptr;
constexpr int kMousePointerId = -1;
}  // namespace

struct App::Platform {
    SDL_Window* window = nullptr;
    SDL_GLContext glContext = nullptr;
    std::unique_ptr<OffscreenContext> offscreen;
    bool sdlVideo = false;
    std::map<SDL_FingerID, int> fingerIds;  ///< SDL finger -> pointer id (lowest free from 0)

    // Releases in reverse order of creation: the context before its window, and the video
    // subsystem last. The checks let a Platform that was only partly built, after a failed start,
    // be torn down the same way.
    ~Platform() {
        offscreen.reset();
        if (glContext) SDL_GL_DeleteContext(glContext);
        if (window) SDL_DestroyWindow(window);
        if (sdlVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // Gives a new finger the lowest id not in use. With fingers on 0, 1 and 2, lifting the one on
    // 1 lets the next finger take 1. A known finger keeps its id until it is erased on release.
    int PointerIdFor(SDL_FingerID finger) {
        if (auto it = fingerIds.find(finger); it != fingerIds.end()) return it->second;
        int id = 0;
        while (std::any_of(fingerIds.begin(), fingerIds.end(), [id](const auto& f) { return f.second == id; })) ++id;
        fingerIds[finger] = id;
        return id;
    }
};

App::App() : platform(std::make_unique<Platform>()) {
    if (!currentApp) currentApp = this;
}

App::~App() {
    Shutdown();
    if (currentApp == this) currentApp = nullptr;
}

App* App::Current() { return currentApp; }

AppMode App::DefaultMode() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display.
    if ((x11 && *x11) || (wayland && *wayland)) return AppMode::Window;
    return OffscreenContext::Available() ? AppMode::Offscreen : AppMode::None;
}

std::string App::PlatformVersion() {
    SDL_version sdl;
    SDL_GetVersion(&sdl);
    return "SDL " + std::to_string(sdl.major) + "." + std::to_string(sdl.minor) + "." + std::to_string(sdl.patch);
}

bool App::Start(const AppSettings& settings, std::string& error) {
    Shutdown();
    mode = settings.mode;
    pace = settings.pace;
    closeRequested = false;
    bool ok = true;
    switch (mode) {
        case AppMode::Window: ok = StartWindow(settings, error); break;
        case AppMode::Offscreen: ok = StartOffscreen(settings, error); break;
        case AppMode::None:
            if (settings.width > 0 && settings.height > 0) Screen::SetSize(settings.width, settings.height);
            break;
    }
    if (!ok) {
        // Frees what the failed start had already created and leaves an empty Platform.
        platform = std::make_unique<Platform>();
        return false;
    }
    started = true;
    currentApp = this;
    pacer.Reset();
    return true;
}

// The pointer is replaced, not cleared, so platform is never null here and other methods can test
// its members directly. Repeated calls are harmless for the same reason.
void App::Shutdown() {
    platform = std::make_unique<Platform>();
    started = false;
}

bool App::StartWindow(const AppSettings& settings, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("SDL video could not start: ") + SDL_GetError();
        return false;
    }
    // Recorded right after the successful init, so the later failure returns still balance it with
    // a quit.
    platform->sdlVideo = true;
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    // These two hints stop SDL from inventing mouse events for touches and touches for the mouse,
    // which would report one contact twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // SDL reads the GL attributes when it creates the window and context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // the renderer draws into its own targets
    platform->window = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        std::max(settings.width, 1), std::max(settings.height, 1),
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!platform->window) {
        error = std::string("the window could not be created: ") + SDL_GetError();
        return false;
    }
    platform->glContext = SDL_GL_CreateContext(platform->window);
    if (!platform->glContext) {
        error = std::string("no OpenGL ES 3.0 context: ") + SDL_GetError();
        return false;
    }
    SDL_GL_SetSwapInterval(settings.vsync ? 1 : 0);

    // The drawable is measured in pixels and can be larger than the requested window size on a
    // high-DPI display, so rendering uses this size.
    glm::ivec2 drawable = DrawableSize();
    Screen::SetSize(drawable.x, drawable.y);
    int displayIndex = SDL_GetWindowDisplayIndex(platform->window);
    float dpi = 0.0f;
    if (SDL_GetDisplayDPI(displayIndex, &dpi, nullptr, nullptr) == 0 && dpi > 0.0f) Screen::SetDpi(dpi);
    SDL_DisplayMode displayMode{};
    // SDL gives a refresh rate of 0 when it is unknown; the display's earlier rate then stays.
    if (SDL_GetCurrentDisplayMode(displayIndex, &displayMode) == 0 && displayMode.refresh_rate > 0)
        Display::SetRefreshRate({static_cast<std::uint32_t>(displayMode.refresh_rate), 1});
    return true;
}

bool App::StartOffscreen(const AppSettings& settings, std::string& error) {
    platform->offscreen = OffscreenContext::Create(error);
    if (!platform->offscreen) return false;
    if (settings.width > 0 && settings.height > 0) Screen::SetSize(settings.width, settings.height);
    return true;
}

glm::ivec2 App::DrawableSize() const {
    if (!platform->window) return {0, 0};
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(platform->window, &width, &height);
    return {width, height};
}

void App::PumpEvents() {
    // Without SDL video there is no window to measure and no events to poll.
    if (!platform->sdlVideo) return;
    PointerInput& pointers = PointerInput::Current();
    int windowWidth = 1, windowHeight = 1;
    SDL_GetWindowSize(platform->window, &windowWidth, &windowHeight);
    // Window points to render pixels, y flipped so the origin is the bottom-left corner.
    auto fromWindow = [&](float x, float y) {
        // With an 800x600 window and 1600x1200 render pixels both factors are 2: x 10 becomes 20,
        // y 599 becomes 0 and y 0 becomes 1198.
        float sx = static_cast<float>(Screen::width()) / std::max(windowWidth, 1);
        float sy = static_cast<float>(Screen::height()) / std::max(windowHeight, 1);
        return glm::vec2(x * sx, std::max(0.0f, (static_cast<float>(windowHeight) - 1.0f - y) * sy));
    };
    // SDL gives touches as fractions from 0 to 1 with y downwards. The top edge, y 0, would map to
    // h, one past the last row, so results are capped at w - 1 and h - 1.
    auto fromTouch = [&](float x, float y) {
        float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
        return glm::vec2(std::min(x * w, w - 1.0f), std::min((1.0f - y) * h, h - 1.0f));
    };

    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
            case SDL_QUIT: closeRequested = true; break;
            case SDL_APP_LOWMEMORY: Application::NotifyLowMemory(); break;
            case SDL_APP_WILLENTERBACKGROUND: Application::NotifyPause(true); break;
            case SDL_APP_DIDENTERFOREGROUND: Application::NotifyPause(false); break;
            case SDL_WINDOWEVENT:
                switch (event.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_GAINED: Application::NotifyFocus(true); break;
                    case SDL_WINDOWEVENT_FOCUS_LOST: Application::NotifyFocus(false); break;
                    case SDL_WINDOWEVENT_MINIMIZED: Application::NotifyPause(true); break;
                    case SDL_WINDOWEVENT_RESTORED: Application::NotifyPause(false); break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED: {
                        glm::ivec2 drawable = DrawableSize();
                        Screen::SetSize(drawable.x, drawable.y);
                        // fromWindow captures these sizes by reference, so mouse events later in
                        // this same loop are already mapped with the new size.
                        SDL_GetWindowSize(platform->window, &windowWidth, &windowHeight);
                        break;
                    }
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
                // Touches arrive through the finger events below, so a mouse event made from one
                // is skipped here.
                if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT)
                    pointers.Press(kMousePointerId, fromWindow(static_cast<float>(event.button.x), static_cast<float>(event.button.y)));
                break;
            case SDL_MOUSEMOTION:
                if (event.motion.which != SDL_TOUCH_MOUSEID)
                    pointers.Move(kMousePointerId, fromWindow(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)));
                break;
            case SDL_MOUSEBUTTONUP:
                if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT)
                    pointers.Release(kMousePointerId, fromWindow(static_cast<float>(event.button.x), static_cast<float>(event.button.y)));
                break;
            case SDL_FINGERDOWN:
                if (event.tfinger.touchId != SDL_MOUSE_TOUCHID)
                    pointers.Press(platform->PointerIdFor(event.tfinger.fingerId), fromTouch(event.tfinger.x, event.tfinger.y));
                break;
            case SDL_FINGERMOTION:
                if (event.tfinger.touchId != SDL_MOUSE_TOUCHID)
                    pointers.Move(platform->PointerIdFor(event.tfinger.fingerId), fromTouch(event.tfinger.x, event.tfinger.y));
                break;
            case SDL_FINGERUP:
                if (event.tfinger.touchId != SDL_MOUSE_TOUCHID) {
                    pointers.Release(platform->PointerIdFor(event.tfinger.fingerId), fromTouch(event.tfinger.x, event.tfinger.y));
                    // Erased only after the release, which still needs the id; from then on
                    // another finger can take it.
                    platform->fingerIds.erase(event.tfinger.fingerId);
                }
                break;
        }
    }
}

void App::Present() {
    if (platform->window) SDL_GL_SwapWindow(platform->window);
    // Pacing does not depend on a window, so offscreen and windowless runs can be held to the
    // target frame rate too.
    if (pace) pacer.Wait(Application::targetFrameRate());
}

}  // namespace Engine
