/*
 * Reports whether a WebGL context is current, whoever made it so.
 */
#include "engine/platform/GlContext.h"

#include <emscripten/html5.h>

namespace Engine {

bool HasCurrentGlContext() { return emscripten_webgl_get_current_context() != 0; }

}  // namespace Engine
