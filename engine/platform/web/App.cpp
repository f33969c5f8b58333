/*
 * Runs the engine inside a web page: it owns the WebGL context, sizes the canvas and turns browser
 * events into engine input. Start builds a fresh Platform for the chosen mode, and a window start
 * makes the context, fits the canvas and only then listens for events. The handlers merely queue
 * what they receive; PumpEvents later drains the queues into Application and PointerInput,
 * refitting the canvas first when its size changed. Without a context PumpEvents does nothing.
 */
#include "engine/platform/App.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "engine/core/World.h"
#include "engine/platform/Application.h"
#include "engine/platform/Pointer.h"
#include "engine/platform/Screen.h"
#include "engine/platform/ScriptedInput.h"
#include "engine/render/Renderer.h"

namespace Engine {

namespace {
// The first App constructed becomes current, a later successful Start takes the place over, and
// the destructor clears it only if it still points at itself.
App* currentApp = nullptr;
constexpr int kMousePointerId = -1;
constexpr const char* kCanvas = "#canvas";
/// Browsers lay pages out at 96 CSS pixels to the inch.
constexpr float kCssDpi = 96.0f;

// clang-format off
EM_JS(int, brakefin_page_has_canvas, (), {
    return typeof document !== "undefined" && document.getElementById("canvas") !== null;
});

// Browsers start audio suspended until the user touches the page; OpenAL's contexts are Web
// Audio contexts, resumed from inside the event handler of such a touch.
EM_JS(void, brakefin_resume_audio, (), {
    if (typeof AL === "undefined" || !AL.contexts) return;
    for (var id in AL.contexts) {
        // Contexts in a state other than suspended are left alone, so calling this on every
        // release does no harm to running audio.
        var context = AL.contexts[id];
        if (context && context.audioCtx && context.audioCtx.state === "suspended") context.audioCtx.resume();
    }
});
// clang-format on

}  // namespace

/// The page's canvas and its WebGL 2 context. The browser's event handlers run between frames;
/// they queue what they saw, and BeginFrame hands it on, as the desktop does with SDL's queue.
struct App::Platform {
    struct PointerEvent {
        enum Kind { Press, Move, Release } kind;
        int id;
        // Stays in CSS pixels until PumpEvents, because the render size may change before the
        // event is handed on.
        glm::vec2 css;  ///< CSS pixels from the canvas's top-left corner
    };

    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
    std::vector<PointerEvent> events;
    // An entry lives from the first event of a touch until its release, which frees the id for the
    // next finger.
    std::map<long, int> touchIds;  ///< browser touch identifier -> pointer id (lowest free from 0)
    glm::vec2 cssSize{1.0f};
    glm::vec2 lastMouse{0.0f};
    bool mouseDown = false;
    // A flag rather than a queue: several resize events between two pumps lead to one FitCanvas.
    bool resized = false;
    // A list rather than the latest value, so a page hidden and shown again between two pumps
    // still reports both changes.
    std::vector<bool> pauses;   ///< visibility changes, in order
    std::vector<bool> focuses;  ///< focus changes, in order

    ~Platform() {
        // Without a context nothing was registered or created. Otherwise the listeners go first,
        // since they hold a raw pointer to this object.
        if (!context) return;
        emscripten_html5_remove_all_event_listeners();
        emscripten_webgl_destroy_context(context);
    }

    // Gives a known touch its id again and a new one the lowest id not in use. With fingers 0 and
    // 1 down, lifting 0 lets the next finger take 0 while 1 keeps its id.
    int PointerIdFor(long touch) {
        if (auto it = touchIds.find(touch); it != touchIds.end()) return it->second;
        int id = 0;
        while (std::any_of(touchIds.begin(), touchIds.end(), [id](const auto& t) { return t.second == id; })) ++id;
        touchIds[touch] = id;
        return id;
    }

    /// The canvas's backing store follows its CSS size times the device pixel ratio.
    void FitCanvas() {
        double width = 0.0, height = 0.0;
        emscripten_get_element_css_size(kCanvas, &width, &height);
        // The lower bound keeps the density above zero even if the browser reports a ratio of 0.
        const double ratio = std::max(emscripten_get_device_pixel_ratio(), 1e-3);
        // At least 1 on each side, because PumpEvents divides by this size; a hidden canvas can
        // measure zero.
        cssSize = {std::max(static_cast<float>(width), 1.0f), std::max(static_cast<float>(height), 1.0f)};
        // A canvas 411 CSS pixels wide at a ratio of 2.625 gets round(1078.875) = 1079 pixels, and
        // the density becomes 96 * 2.625 = 252.
        const int pixelsWide = std::max(1, static_cast<int>(std::lround(width * ratio)));
        const int pixelsHigh = std::max(1, static_cast<int>(std::lround(height * ratio)));
        emscripten_set_canvas_element_size(kCanvas, pixelsWide, pixelsHigh);
        // This resets the render size too, so a resolution set through Screen::SetResolution lasts
        // only until the next fit.
        Screen::SetSize(pixelsWide, pixelsHigh);
        Screen::SetDpi(kCssDpi * static_cast<float>(ratio));
    }

    // Serves all four mouse events. Only the left button presses and releases, while moves are
    // queued whether or not it is held.
    static EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* user) {
        auto* self = static_cast<Platform*>(user);
        const glm::vec2 at(static_cast<float>(e->targetX), static_cast<float>(e->targetY));
        if (type == EMSCRIPTEN_EVENT_MOUSEDOWN && e->button == 0) {
            self->mouseDown = true;
            self->events.push_back({PointerEvent::Press, kMousePointerId, at});
        } else if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
            self->events.push_back({PointerEvent::Move, kMousePointerId, at});
        } else if ((type == EMSCRIPTEN_EVENT_MOUSEUP && e->button == 0) ||
                   (type == EMSCRIPTEN_EVENT_MOUSELEAVE && self->mouseDown)) {
            // Leaving the canvas (it fills the page) ends a drag where the mouse left it.
            self->mouseDown = false;
            // A leave event may lie outside the canvas, so the release uses the position of the
            // event before it.
            self->events.push_back({PointerEvent::Release, kMousePointerId, type == EMSCRIPTEN_EVENT_MOUSEUP ? at : self->lastMouse});
            brakefin_resume_audio();
        }
        // Must follow the branches above, which still need the previous position.
        self->lastMouse = at;
        return EM_TRUE;
    }

    static EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* user) {
        auto* self = static_cast<Platform*>(user);
        for (int i = 0; i < e->numTouches; ++i) {
            const EmscriptenTouchPoint& touch = e->touches[i];
            // The browser lists every finger with each event; only those that changed are queued,
            // or a resting finger would repeat its press.
            if (!touch.isChanged) continue;
            const glm::vec2 at(static_cast<float>(touch.targetX), static_cast<float>(touch.targetY));
            const int id = self->PointerIdFor(touch.identifier);
            if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
                self->events.push_back({PointerEvent::Press, id, at});
            } else if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
                self->events.push_back({PointerEvent::Move, id, at});
            } else {
                // Both the end and the cancelling of a touch arrive here, so an interrupted touch
                // does not leave its pointer held down.
                self->events.push_back({PointerEvent::Release, id, at});
                // Erased after the id was used, so the release carries the same id as the press.
                self->touchIds.erase(touch.identifier);
            }
        }
        // A cancelled touch is left out, as browsers do not count it as a user gesture that may
        // start audio.
        if (type == EMSCRIPTEN_EVENT_TOUCHEND) brakefin_resume_audio();
        return EM_TRUE;  // no scrolling, zooming or emulated mouse events
    }

    static EM_BOOL OnResize(int, const EmscriptenUiEvent*, void* user) {
        static_cast<Platform*>(user)->resized = true;
        return EM_FALSE;
    }

    static EM_BOOL OnOrientation(int, const EmscriptenOrientationChangeEvent*, void* user) {
        static_cast<Platform*>(user)->resized = true;
        return EM_FALSE;
    }

    static EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
        static_cast<Platform*>(user)->pauses.push_back(e->hidden);
        return EM_FALSE;
    }

    static EM_BOOL OnFocus(int type, const EmscriptenFocusEvent*, void* user) {
        // Registered for both focus and blur: the event type tells gain from loss.
        static_cast<Platform*>(user)->focuses.push_back(type == EMSCRIPTEN_EVENT_FOCUS);
        return EM_FALSE;
    }

    // Hands the browser a raw pointer to this object, which therefore must stay at its address
    // until the destructor removes the listeners.
    void Listen() {
        emscripten_set_mousedown_callback(kCanvas, this, EM_TRUE, &OnMouse);
        emscripten_set_mousemove_callback(kCanvas, this, EM_TRUE, &OnMouse);
        emscripten_set_mouseup_callback(kCanvas, this, EM_TRUE, &OnMouse);
        emscripten_set_mouseleave_callback(kCanvas, this, EM_TRUE, &OnMouse);
        emscripten_set_touchstart_callback(kCanvas, this, EM_TRUE, &OnTouch);
        emscripten_set_touchmove_callback(kCanvas, this, EM_TRUE, &OnTouch);
        emscripten_set_touchend_callback(kCanvas, this, EM_TRUE, &OnTouch);
        emscripten_set_touchcancel_callback(kCanvas, this, EM_TRUE, &OnTouch);
        emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, &OnResize);
        emscripten_set_orientationchange_callback(this, EM_FALSE, &OnOrientation);
        emscripten_set_visibilitychange_callback(this, EM_FALSE, &OnVisibility);
        emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, &OnFocus);
        emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, &OnFocus);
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

// Outside a page, or in a page without the canvas element, the engine defaults to running without
// a window.
AppMode App::DefaultMode() { return brakefin_page_has_canvas() ? AppMode::Window : AppMode::None; }

std::string App::PlatformVersion() {
    return "browser, emscripten " + std::to_string(__EMSCRIPTEN_major__) + "." + std::to_string(__EMSCRIPTEN_minor__) +
           "." + std::to_string(__EMSCRIPTEN_tiny__);
}

// Can be called again on a running App, as it shuts down first. On failure it returns false with
// the reason in `error`, and `started` stays false as Shutdown left it.
bool App::Start(const AppSettings& settings, std::string& error) {
    Shutdown();
    mode = settings.mode;
    closeRequested = false;
    // The browser calls each frame on its own display rhythm: nothing to pace here.
    pace = false;
    bool ok = true;
    switch (mode) {
        case AppMode::Window: ok = StartWindow(settings, error); break;
        case AppMode::Offscreen: ok = StartOffscreen(settings, error); break;
        case AppMode::None:
            // A size that is not positive keeps the one Screen already has.
            if (settings.width > 0 && settings.height > 0) Screen::SetSize(settings.width, settings.height);
            break;
    }
    if (!ok) {
        // Replaces whatever a failed start left half made.
        platform = std::make_unique<Platform>();
        return false;
    }
    started = true;
    currentApp = this;
    return true;
}

void App::Shutdown() {
    // Replacing the Platform destroys the old one with its listeners and context, and leaves an
    // empty one, so `platform` is never null for the methods that read it.
    platform = std::make_unique<Platform>();
    started = false;
}

// Ignores the settings: the size comes from the page's layout through FitCanvas.
bool App::StartWindow(const AppSettings&, std::string& error) {
    if (!brakefin_page_has_canvas()) {
        error = "the page has no element with the id \"canvas\" to draw into";
        return false;
    }
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    // An opaque canvas, so alpha values left by drawing do not let the page show through.
    attributes.alpha = EM_FALSE;
    attributes.depth = EM_FALSE;  // the renderer draws into its own targets
    attributes.stencil = EM_FALSE;
    attributes.antialias = EM_FALSE;
    platform->context = emscripten_webgl_create_context(kCanvas, &attributes);
    if (platform->context <= 0) {
        // Failure can be a negative value; zero is what the other methods test for as "no
        // context".
        platform->context = 0;
        error = "the browser gave no WebGL 2 context";
        return false;
    }
    // Creating a context does not make it current, and GL calls act on the current one.
    emscripten_webgl_make_context_current(platform->context);
    platform->FitCanvas();
    platform->Listen();
    return true;
}

bool App::StartOffscreen(const AppSettings&, std::string& error) {
    error = "the browser has no offscreen GL context; render into the page's canvas";
    return false;
}

// Asks the context rather than Screen, because a browser may give a smaller drawing buffer than
// the canvas asks for.
glm::ivec2 App::DrawableSize() const {
    if (!platform->context) return {0, 0};
    int width = 0, height = 0;
    emscripten_webgl_get_drawing_buffer_size(platform->context, &width, &height);
    return {width, height};
}

// All pause changes go out before all focus changes: order is kept within each queue but not
// between them.
void App::PumpEvents() {
    if (!platform->context) return;
    for (bool paused : platform->pauses) Application::NotifyPause(paused);
    for (bool focused : platform->focuses) Application::NotifyFocus(focused);
    platform->pauses.clear();
    platform->focuses.clear();
    if (platform->resized) {
        platform->resized = false;
        // Has to come before the sizes are read below, or pointers would be scaled by the old
        // ones.
        platform->FitCanvas();
    }
    // CSS pixels to render pixels, y flipped so the origin is the bottom-left corner.
    const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    auto toScreen = [&](glm::vec2 css) {
        // With a 400x800 CSS canvas and an 800x1600 render size, CSS (100, 200) becomes x = 100 *
        // 800 / 400 = 200 and y = (800 - 200) * 1600 / 800 = 1200.
        const float x = css.x * w / platform->cssSize.x, y = (platform->cssSize.y - css.y) * h / platform->cssSize.y;
        // The top edge, CSS y = 0, maps to h itself; the clamp brings it back to the last row, h -
        // 1.
        return glm::vec2(std::clamp(x, 0.0f, w - 1.0f), std::clamp(y, 0.0f, h - 1.0f));
    };
    PointerInput& pointers = PointerInput::Current();
    for (const Platform::PointerEvent& event : platform->events) {
        switch (event.kind) {
            case Platform::PointerEvent::Press: pointers.Press(event.id, toScreen(event.css)); break;
            case Platform::PointerEvent::Move: pointers.Move(event.id, toScreen(event.css)); break;
            case Platform::PointerEvent::Release: pointers.Release(event.id, toScreen(event.css)); break;
        }
    }
    // Emptied only after the hand-over, so each event reaches PointerInput once.
    platform->events.clear();
}

void App::Present() {
    // The browser shows the canvas when the frame's callback returns.
}

}  // namespace Engine
