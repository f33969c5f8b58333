#include "engine/platform/OffscreenContext.h"

namespace Engine {

// A page draws only into its canvas: there is no GL context without one, so the browser's
// headless runs go without GL.
std::unique_ptr<OffscreenContext> OffscreenContext::Create(std::string& error) {
    error = "the browser has no offscreen GL context; render into the page's canvas";
    return nullptr;
}

OffscreenContext::~OffscreenContext() = default;

bool OffscreenContext::Available() { return false; }

}  // namespace Engine
