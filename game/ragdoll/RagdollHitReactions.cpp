// The hit reactions of `RagdollController`: stagger, impact impulse and arm recoil, in the order
// a hit calls them.

#include <glm/glm.hpp>

#include "engine/core/Random.h"
#include "game/ragdoll/RagdollController.h"

namespace PIDRagdoll {

using Engine::ForceMode;
using Engine::RigidBody;

// Returns the id the handler was stored under and then advances the counter, so `Remove` with the
// id of a handler already removed finds nothing.
int ImpactForceEvent::Add(Handler handler) {
    handlers.emplace_back(nextId, std::move(handler));
    return nextId++;
}

void ImpactForceEvent::Remove(int id) {
    std::erase_if(handlers, [id](const auto& entry) { return entry.first == id; });
}

void ImpactForceEvent::Invoke(RigidBody* body, const glm::vec3& impulse) {
    // A copy, so listeners may add or remove listeners (themselves included) while being called.
    auto current = handlers;
    // Because the copy is walked, a handler removed during this call is still called in it, and
    // one added now waits for the next `Invoke`.
    for (auto& [id, handler] : current) handler(body, impulse);
}

void RagdollController::ApplyStagger(float impactSpeed) {
    // A non-finite shock would never decay and would make every later torque NaN.
    if (!finiteGuard.Passes(impactSpeed, gameObject(), "impact speed")) return;
    // While the walker is active the shock goes to its accumulator alone, so one hit is not
    // counted in both modes.
    if (ActiveWalkerEnabled()) {
        walkerFkPid->ApplyStagger(impactSpeed);
        return;
    }
    if (settings) shock.AddStagger(settings->shock, impactSpeed);
}

void RagdollController::ApplyImpactForce(RigidBody* hitRb, const glm::vec3& contactPoint, const glm::vec3& impactDir,
                                         float impactSpeed, bool isChargedShot) {
    const ImpactForceSettings* s = EffImpactForce();
    if (!s || !s->enabled || !hitRb) return;
    // A direction shorter than 0.01 gives no usable heading, and normalising a zero vector would
    // produce NaN.
    if (glm::dot(impactDir, impactDir) < 1e-4f) return;
    float multiplier = isChargedShot ? s->chargedMultiplier : s->multiplier;
    glm::vec3 impulse = glm::normalize(impactDir) * (multiplier * impactSpeed);
    // The cap is a change of speed, made an impulse by the body's mass: a `maxHitVelocity` of 3 on
    // a 2 kg body allows 6, so an impulse of 10 is scaled by 0.6 and keeps its direction.
    if (settings && hitReactionFeaturesAllowed && settings->reactionCap.enabled) {
        float cap = settings->reactionCap.maxHitVelocity * hitRb->mass();
        float length = glm::length(impulse);
        if (length > cap) impulse *= cap / length;
    }
    if (!finiteGuard.Passes(impulse, gameObject(), "impact impulse") ||
        !finiteGuard.Passes(contactPoint, gameObject(), "impact point"))
        return;
    // Listeners get the impulse after the cap, once both guards have passed and before the force
    // is added.
    OnImpactForceApplied.Invoke(hitRb, impulse);
    hitRb->AddForceAtPosition(impulse, contactPoint, ForceMode::Impulse);
}

void RagdollController::ApplyLimbRecoil(const glm::vec3& impactDir) {
    const LimbRecoilSettings* s = EffLimbRecoil();
    if (!s || !s->enabled) return;
    if (glm::dot(impactDir, impactDir) < 1e-4f) return;
    // One draw decides for both arms; only the strength is drawn separately for each.
    if (Engine::Random::value() > s->probability) return;
    // The bias is added to a unit vector, so its effect does not depend on the hit's length: a
    // level hit with a bias of 1 is bent up by 45 degrees. If the bias cancels a hit from straight
    // above, the length is near zero and the direction becomes zero instead of NaN.
    glm::vec3 bent = glm::normalize(impactDir) + glm::vec3(0.0f, s->upwardBias, 0.0f);
    float length = glm::length(bent);
    glm::vec3 direction = length > 1e-5f ? bent / length : glm::vec3(0.0f);
    ApplyArmRecoil(upperArmL.get(), direction, *s);
    ApplyArmRecoil(upperArmR.get(), direction, *s);
}

// Each reaction makes its own checks, so one that declines does not hold up the next.
void RagdollController::ReactToHit(float staggerSpeed, RigidBody* hitRb, const glm::vec3& contactPoint,
                                   const glm::vec3& impactDir, float impactSpeed, bool isChargedShot) {
    ApplyStagger(staggerSpeed);
    ApplyImpactForce(hitRb, contactPoint, impactDir, impactSpeed, isChargedShot);
    ApplyLimbRecoil(impactDir);
}

void RagdollController::ApplyArmRecoil(RigidBody* arm, const glm::vec3& direction, const LimbRecoilSettings& s) {
    if (!arm || arm->isKinematic()) return;
    // A `velocity` of 5 with a `variance` of 0.2 gives between 4 and 6.
    float speed = s.velocity * (1.0f + Engine::Random::Range(-s.variance, s.variance));
    glm::vec3 velocityChange = direction * speed;
    if (!finiteGuard.Passes(velocityChange, gameObject(), "recoil velocity")) return;
    // The event carries impulses while the arm receives a velocity change, hence the mass: 2 m/s
    // on a 3 kg arm is reported as 6.
    if (OnImpactForceApplied.HasListeners()) OnImpactForceApplied.Invoke(arm, velocityChange * arm->mass());
    arm->AddForce(velocityChange, ForceMode::VelocityChange);
}

}  // namespace PIDRagdoll
