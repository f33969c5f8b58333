/*
 * Logs the warning for a skipped value once per guard: the first refusal sets the flag, and
 * nothing here clears it again.
 */
#include "game/ragdoll/NonFiniteGuard.h"

#include <string>

#include "engine/core/Log.h"

namespace PIDRagdoll {

void NonFiniteGuard::Refuse(const Engine::Object* context, const char* what) {
    if (warned) return;
    warned = true;
    Engine::Log::Warning(context, std::string(owner) + " non-finite " + what +
                                      " skipped so that it cannot spread NaN through the physics; later ones are skipped without a message");
}

}  // namespace PIDRagdoll
