#pragma once

#include <cmath>

#include <glm/glm.hpp>

namespace Engine {
class Object;
}

namespace PIDRagdoll {

/// Keeps non-finite values out of the physics and out of a ragdoll's own state. One NaN torque
/// or impulse on a body would spread through its joints and contacts to the whole world; the
/// bodies refuse such pushes too, but warn on every one, and a broken input tends to come back
/// for every bone in every step. So the ragdoll code skips the value itself and reports only the
/// first skip of each owner.
class NonFiniteGuard {
public:
    /// `owner` prefixes the warning, e.g. "[RagdollController]"; it must outlive the guard.
    explicit NonFiniteGuard(const char* owner) : owner(owner) {}

    /// True when every component of `v` is finite; otherwise false, warning on the first refusal
    /// that a `what` was skipped.
    bool Passes(const glm::vec3& v, const Engine::Object* context, const char* what) {
        if (std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) return true;
        Refuse(context, what);
        return false;
    }
    bool Passes(float v, const Engine::Object* context, const char* what) {
        if (std::isfinite(v)) return true;
        Refuse(context, what);
        return false;
    }

private:
    // Out of line: every torque of every bone is checked, and almost none is refused.
    [[gnu::noinline, gnu::cold]] void Refuse(const Engine::Object* context, const char* what);

    const char* owner;
    bool warned = false;
};

}  // namespace PIDRagdoll
