#pragma once

namespace Engine {

/// Whether the platform lets the engine start threads of its own. A browser page gets them only
/// with cross-origin isolation, which hosts such as ad networks do not give, so the browser build
/// runs all its work on the main thread.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool kPlatformHasThreads = false;
#else
inline constexpr bool kPlatformHasThreads = true;
#endif

}  // namespace Engine
