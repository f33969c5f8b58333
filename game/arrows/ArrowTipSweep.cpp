// The tip sweep: every physics step a small sphere follows the path the tip travelled since the
// previous step, and what it touched is resolved nearest first, so an arrow can pass several
// targets within one step.

#include <span>

#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "game/arrows/Arrow.h"
#include "game/arrows/ArrowReflector.h"
#include "game/arrows/IArrowDamageable.h"
#include "game/arrows/TipDetector.h"
#include "game/hazards/CannonBullet.h"
#include "game/voxels/DurableObstacleVoxel.h"
#include "game/voxels/VoxelDebris.h"
#include "game/voxels/VoxelReflect.h"

namespace Game {

namespace {

bool InMask(Engine::LayerMask mask, int layer) { return mask.Contains(layer); }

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
            auto* dmgable = hit.collider->gameObject()->GetComponentInParent<IArrowDamageable>();
            if (dmgable && dmgable->CanBeDamagedByArrow()) HitDamageable(dmgable, hit.collider, nullptr, false);
        } else if (!ProcessSweepHit(hit)) {
            return;
        }
        if (isStuck || isExpired || !penetrationSweepActive) return;
    }
    lastTipSweepPos = tip;
}

bool Arrow::ProcessSweepHit(const Engine::RaycastHit& sweepHit) {
    Engine::Collider* hitCollider = sweepHit.collider;
    Engine::GameObject* hitObject = hitCollider->gameObject();
    int layer = hitObject->layer();

    // The order decides what wins when a collider matches several tests.
    if (InMask(groundLayerMask, layer)) return true;

    auto* debris = hitObject->GetComponentInParent<VoxelDebris>();
    if (debris && debris->IsBroken()) return true;  // the ghost of broken debris is transparent
    if (debris && debris->GetComponent<VoxelReflect>() && reflector) return ReflectFromSweep(sweepHit);

    if (auto* dmgable = hitObject->GetComponentInParent<IArrowDamageable>(); dmgable && dmgable->CanBeDamagedByArrow()) {
        HitDamageable(dmgable, hitCollider, nullptr, false);
        return true;
    }

    if (InMask(destroyOnHitLayerMask, layer)) {
        if (auto* bullet = hitObject->GetComponentInParent<CannonBullet>()) bullet->NotifyArrowHit(sweepHit.point);
        DestroyArrow();
        return false;
    }

    bool reflected = reflector && reflector->HasReflected();
    if (reflector && reflector->IsReflectLayer(layer)) {
        if (!reflected) return ReflectFromSweep(sweepHit);
        // A second reflective surface after the bounce: the arrow flies on touching nothing.
        penetrationSweepActive = false;
        SetCollidersEnabled(false);
        return false;
    }
    if (reflected || !InMask(hitLayerMask, layer)) return true;

    glm::vec3 dir = FlightDirection();
    if (auto* voxel = hitObject->GetComponentInParent<DurableObstacleVoxel>())
        voxel->NotifyArrowHitChunk(damageSourceId, sweepHit.point, dir);
    Engine::RigidBody* hitBody = hitCollider->attachedRigidbody();
    if (tipDetector)
        tipDetector->NotifyHit(hitCollider, sweepHit.point, glm::length(velocityBeforeStep), dir, hitBody,
                               isChargedShot);
    NotifyEyePupilOrbit(hitCollider->transform());
    Stick(hitCollider, hitBody, sweepHit.point, sweepHit.normal);
    return false;
}

bool Arrow::ReflectFromSweep(const Engine::RaycastHit& sweepHit) {
    // A refusal leaves the sweep running from the same origin, so the path is swept again.
    if (!reflector->ForceReflectAt(sweepHit.point, sweepHit.normal, rb.get(), velocityBeforeStep)) return false;
    penetrationSweepActive = false;
    ApplyPostReflect(sweepHit.point, sweepHit.normal);
    return false;
}

}  // namespace Game
