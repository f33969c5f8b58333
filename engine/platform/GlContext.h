#pragma once

namespace Engine {

/// True when this thread has a current GL context to draw with (a window's, an offscreen one,
/// or the browser canvas's WebGL 2 context).
bool HasCurrentGlContext();

}  // namespace Engine
