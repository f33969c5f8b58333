#pragma once

#include <functional>

namespace Engine {

/// Runs `frame` once per frame until it returns false, then `finish`, whose result is the
/// program's exit status. On the desktop this is a plain loop and returns that status. In the
/// browser the page's animation frames call `frame`; this never returns (the caller's stack
/// stays as it is, so `frame` may use the caller's locals), and the program ends with the
/// status once `finish` has run.
int RunFrameLoop(const std::function<bool()>& frame, const std::function<int()>& finish);

}  // namespace Engine
