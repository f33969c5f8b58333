#include "game/ragdoll/NonFiniteGuard.h"

#include <cmath>
#include <string>

#include "engine/core/Log.h"

namespace PIDRagdoll {

bool NonFiniteGuard::Passes(const glm::vec3& v, const Engine::Object* context, const char* what) {
    if (std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) return true;
    Refuse(context, what);
    return false;
}

bool NonFiniteGuard::Passes(float v, const Engine::Object* context, const char* what) {
    if (std::isfinite(v)) return true;
    Refuse(context, what);
    return false;
}

void NonFiniteGuard::Refuse(const Engine::Object* context, const char* what) {
    if (warned) return;
    warned = true;
    Engine::Log::Warning(context, std::string(owner) + " non-finite " + what +
                                      " skipped so that it cannot spread NaN through the physics; later ones are skipped without a message");
}

}  // namespace PIDRagdoll
