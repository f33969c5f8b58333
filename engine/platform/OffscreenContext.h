#pragma once

#include <memory>
#include <string>

namespace Engine {

/// An OpenGL ES 3.0 context with no window: EGL on Mesa's surfaceless platform (falling back to
/// the default display), current on the calling thread. Rendering goes to framebuffer objects;
/// a 1x1 pbuffer is made only where the driver cannot bind a context without a surface.
class OffscreenContext {
public:
    static std::unique_ptr<OffscreenContext> Create(std::string& error);
    ~OffscreenContext();
    OffscreenContext(const OffscreenContext&) = delete;
    OffscreenContext& operator=(const OffscreenContext&) = delete;

    /// Quick probe used to pick a default mode: can a context be made at all?
    static bool Available();

private:
    OffscreenContext() = default;
    // EGL's handles; the browser's stand-in has none.
    [[maybe_unused]] void* display = nullptr;
    [[maybe_unused]] void* context = nullptr;
    [[maybe_unused]] void* surface = nullptr;
};

}  // namespace Engine
