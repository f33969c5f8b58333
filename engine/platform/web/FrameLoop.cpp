#include "engine/platform/FrameLoop.h"

#include <emscripten/emscripten.h>

namespace Engine {

namespace {

struct Loop {
    std::function<bool()> frame;
    std::function<int()> finish;
};

void RunOne(void* state) {
    auto* loop = static_cast<Loop*>(state);
    if (loop->frame()) return;
    emscripten_cancel_main_loop();
    const int status = loop->finish();
    delete loop;
    emscripten_force_exit(status);
}

}  // namespace

int RunFrameLoop(const std::function<bool()>& frame, const std::function<int()>& finish) {
    // Zero frames per second: the browser's animation frames set the rhythm. The last argument
    // leaves this call by a JavaScript exception, keeping the caller's stack.
    emscripten_set_main_loop_arg(&RunOne, new Loop{frame, finish}, 0, 1);
    return 0;
}

}  // namespace Engine
