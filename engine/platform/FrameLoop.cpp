/*
 * Calls frame until it returns false, then returns finish's result.
 */
#include "engine/platform/FrameLoop.h"

namespace Engine {

int RunFrameLoop(const std::function<bool()>& frame, const std::function<int()>& finish) {
    while (frame()) {
    }
    return finish();
}

}  // namespace Engine
