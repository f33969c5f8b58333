#include "engine/platform/GlContext.h"

#include <EGL/egl.h>
#include <SDL.h>

namespace Engine {

bool HasCurrentGlContext() {
    // Offscreen contexts are EGL; a window's comes from SDL (EGL or GLX underneath).
    return eglGetCurrentContext() != EGL_NO_CONTEXT || SDL_GL_GetCurrentContext() != nullptr;
}

}  // namespace Engine
