/*
 * Opens an EGL display, picks a pbuffer-capable OpenGL ES 3 configuration and makes a new context
 * current on the calling thread. Create stores each handle in the result once it exists, so on an
 * early return the destructor releases what was made so far. Available goes through the same
 * display and configuration steps without creating a context, and keeps its first answer for the
 * rest of the process.
 */
#include "engine/platform/OffscreenContext.h"

#include <cstdio>
#include <cstring>

#include <EGL/egl.h>
#include <EGL/eglext.h>

namespace Engine {

namespace {
// Matches whole names in a space-separated list, since a bare strstr would also accept a longer
// name that contains this one. A null list, which eglQueryString returns on failure, counts as
// having no extensions.
bool HasExtension(const char* list, const char* name) {
    if (!list) return false;
    std::size_t length = std::strlen(name);
    for (const char* p = std::strstr(list, name); p; p = std::strstr(p + length, name))
        if ((p == list || p[-1] == ' ') && (p[length] == ' ' || p[length] == '\0')) return true;
    return false;
}

// Availability and creation ask for the same configuration: the surfaceless platform offers only
// pbuffer-capable configs, so asking without a surface type (which defaults to windows) finds none.
const EGLint kConfigAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT,
                                    EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                    EGL_NONE};

EGLDisplay OpenDisplay() {
    // Client extensions are queried before a display exists. Where EGL does not support that, the
    // result is null and the default display below is used.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay) {
            EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            // A surfaceless display that fails to initialise is not an error yet; control falls
            // through to the default display.
            if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr)) return display;
        }
    }
    EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr)) return display;
    return EGL_NO_DISPLAY;
}

std::string EglError(const char* what) {
    char code[16];
    // eglGetError also resets the stored code, so this has to run right after the failing call,
    // before another EGL call replaces it.
    std::snprintf(code, sizeof code, "0x%04x", static_cast<unsigned>(eglGetError()));
    return std::string(what) + " failed (EGL error " + code + ")";
}
}  // namespace

std::unique_ptr<OffscreenContext> OffscreenContext::Create(std::string& error) {
    EGLDisplay display = OpenDisplay();
    if (display == EGL_NO_DISPLAY) {
        error = "no EGL display could be opened (no GPU driver or Mesa installed?)";
        return nullptr;
    }
    auto result = std::unique_ptr<OffscreenContext>(new OffscreenContext());
    result->display = display;

    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig can succeed with no match, so the count is checked as well.
    if (!eglChooseConfig(display, kConfigAttributes, &config, 1, &count) || count == 0) {
        error = "no EGL configuration supports OpenGL ES 3";
        return nullptr;
    }
    // eglCreateContext makes a context for the API currently bound on this thread, so OpenGL ES
    // must be bound first.
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        error = EglError("eglBindAPI");
        return nullptr;
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) {
        error = EglError("eglCreateContext (OpenGL ES 3.0)");
        return nullptr;
    }
    result->context = context;

    EGLSurface surface = EGL_NO_SURFACE;
    // With this extension the context can be made current without a surface, and surface stays
    // EGL_NO_SURFACE.
    if (!HasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context")) {
        const EGLint pbufferAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        surface = eglCreatePbufferSurface(display, config, pbufferAttributes);
        if (surface == EGL_NO_SURFACE) {
            error = EglError("eglCreatePbufferSurface");
            return nullptr;
        }
        result->surface = surface;
    }
    if (!eglMakeCurrent(display, surface, surface, context)) {
        error = EglError("eglMakeCurrent");
        return nullptr;
    }
    return result;
}

OffscreenContext::~OffscreenContext() {
    if (!display) return;
    // Unbinding comes first because EGL puts off destroying a context or surface while it is
    // current.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (surface) eglDestroySurface(display, surface);
    if (context) eglDestroyContext(display, context);
    // The display stays initialised: EGL displays are shared per process, and terminating one
    // under another live context (a second App in the same test run) would pull it away.
}

bool OffscreenContext::Available() {
    static const bool available = [] {
        EGLDisplay display = OpenDisplay();
        if (display == EGL_NO_DISPLAY) return false;
        EGLConfig config = nullptr;
        EGLint count = 0;
        return eglChooseConfig(display, kConfigAttributes, &config, 1, &count) && count > 0;
    }();
    return available;
}

}  // namespace Engine
