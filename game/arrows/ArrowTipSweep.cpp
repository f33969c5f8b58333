// The tip sweep: every physics step a small sphere follows the path the tip travelled since the
// previous step, and what it touched is resolved nearest first, so an arrow can pass several
// targets within one step. Each hit is a table of outcomes over `ClassifyHit`, in the sweep's
// own order; the contact handler (ArrowContacts.cpp) has its own.

#include <span>

#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "game/arrows/Arrow.h"
#include "game/arrows/ArrowHit.h"
#include "game/arrows/ArrowReflector.h"
#include "game/arrows/ArrowTargets.h"
#include "game/arrows/TipDetector.h"

namespace Game {

namespace {

/// Nearest first; hits at equal distance keep the order the engine reported them in.
void SortByDistanceStable(std::span<Engine::RaycastHit> hits) {
    for (std::size_t i = 1; i < hits.size(); ++i) {
        Engine::RaycastHit key = hits[i];
        std::size_t j = i;
        for (; j > 0 && hits[j - 1].distance > key.distance; --j) hits[j] = hits[j - 1];
        hits[j] = key;
    }
}

}  // namespace

void Arrow::PenetrationSweep() {
    glm::vec3 tip = TipPoint();
    if (!rb || rb->isKinematic()) {
        lastTipSweepPos = tip;
        return;
    }
    glm::vec3 delta = tip - lastTipSweepPos;
    float dist = glm::length(delta);
    // Slow movement accumulates until it is worth a cast: the origin stays where it was.
    if (dist <= 0.0001f) return;

    int count = Engine::PhysicsWorld::Of(*world()).SphereCastNonAlloc(
        lastTipSweepPos, penetrationSweepRadius, delta / dist, std::span<Engine::RaycastHit>(sweepHits), dist,
        Engine::kAllLayers, Engine::QueryTriggerInteraction::Ignore);
    std::span<Engine::RaycastHit> hits(sweepHits.data(), static_cast<std::size_t>(count));
    SortByDistanceStable(hits);

    for (const Engine::RaycastHit& hit : hits) {
        if (!hit.collider || hit.collider->attachedRigidbody() == rb.get()) continue;
        if (!enemyTriggerDetection) {
            // A pierced arrow of the solid mode: the sweep only carries on the damage.
            const ArrowHit struck = ClassifyHit(hit.collider, hit.collider->gameObject()->layer());
            if (struck.damageable) HitDamageable(struck.damageable, hit.collider, nullptr, false);
        } else if (!ProcessSweepHit(hit)) {
            return;
        }
        if (isStuck || isExpired || !penetrationSweepActive) return;
    }
    lastTipSweepPos = tip;
}

bool Arrow::ProcessSweepHit(const Engine::RaycastHit& sweepHit) {
    Engine::Collider* hitCollider = sweepHit.collider;
    const ArrowHit hit = ClassifyHit(hitCollider, hitCollider->gameObject()->layer());
    const bool reflected = reflector && reflector->HasReflected();

    // The order decides what wins when a collider matches several tests.
    if (hit.ground) return true;
    if (hit.BrokenDebris()) return true;  // the ghost of broken debris is transparent
    if (hit.ReflectiveDebris() && reflector) return ReflectFromSweep(sweepHit);
    if (hit.damageable) {
        HitDamageable(hit.damageable, hitCollider, nullptr, false);
        return true;
    }
    if (hit.destroysArrow) {
        if (hit.shootable) hit.shootable->NotifyArrowHit(sweepHit.point);
        DestroyArrow();
        return false;
    }
    if (hit.reflectLayer && !reflected) return ReflectFromSweep(sweepHit);
    if (hit.reflectLayer) {
        // A second reflective surface after the bounce: the arrow flies on touching nothing.
        penetrationSweepActive = false;
        SetCollidersEnabled(false);
        return false;
    }
    if (reflected || !hit.stickLayer) return true;
    StickFromSweep(hit, sweepHit);
    return false;
}

bool Arrow::ReflectFromSweep(const Engine::RaycastHit& sweepHit) {
    // A refusal leaves the sweep running from the same origin, so the path is swept again.
    if (!reflector->ForceReflectAt(sweepHit.point, sweepHit.normal, rb.get(), velocityBeforeStep)) return false;
    penetrationSweepActive = false;
    ApplyPostReflect(sweepHit.point, sweepHit.normal);
    return false;
}

void Arrow::StickFromSweep(const ArrowHit& hit, const Engine::RaycastHit& sweepHit) {
    glm::vec3 dir = FlightDirection();
    if (hit.chunkVoxel) hit.chunkVoxel->NotifyArrowHitChunk(damageSourceId, sweepHit.point, dir);
    Engine::RigidBody* hitBody = hit.collider->attachedRigidbody();
    if (tipDetector)
        tipDetector->NotifyHit(hit.collider, sweepHit.point, glm::length(velocityBeforeStep), dir, hitBody,
                               isChargedShot);
    NotifyEyePupilOrbit(hit.collider->transform());
    Stick(hit.collider, hitBody, sweepHit.point, sweepHit.normal);
}

}  // namespace Game
