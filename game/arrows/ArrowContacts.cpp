// How a flying arrow resolves what it touches: the physics reports' collision and trigger
// handlers, and damage dispatch to damageable objects. Each handler is a table of outcomes over
// `ClassifyHit`, in its own order; the tip sweep (ArrowTipSweep.cpp) has its own.

#include <algorithm>

#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/RigidBody.h"
#include "game/arrows/Arrow.h"
#include "game/arrows/ArrowAudio.h"
#include "game/arrows/ArrowHit.h"
#include "game/arrows/ArrowObstacleImpact.h"
#include "game/arrows/ArrowReflector.h"
#include "game/arrows/ArrowTargets.h"
#include "game/arrows/ArrowVoxelPenetrator.h"
#include "game/arrows/IArrowDamageable.h"

namespace Game {

void Arrow::OnCollisionEnter(const Engine::Collision& collision) {
    if (isExpired || isStuck || !collision.collider) return;
    Engine::Collider* hitCollider = collision.collider;
    Engine::GameObject* struckObject = collision.gameObject ? collision.gameObject : hitCollider->gameObject();
    const ArrowHit hit = ClassifyHit(hitCollider, struckObject->layer());
    const bool reflected = reflector && reflector->HasReflected();

    // The order decides what wins when a collider matches several tests.
    if (hit.ReflectiveDebris() && reflector) {
        if (!reflected) ReflectFromContact(collision);
    } else if (hit.damageable) {
        HitDamageable(hit.damageable, hitCollider, &collision, true);
    } else if (hit.destroysArrow) {
        DestroyArrow();
    } else if (hit.ground) {
        EndOnGround();
    } else if (hit.reflectLayer && !reflected) {
        ReflectFromContact(collision);
    } else if (hit.reflectLayer) {
        // Already bounced once this shot: fly on through as if the contact had not happened.
        if (rb) rb->SetVelocity(velocityBeforeStep);
        SetCollidersEnabled(false);
    } else {
        isTipHit = IsTipContact(collision);
        if (reflected || !hit.stickLayer)
            ImpactObstacle(collision);
        else
            StickFromContact(collision);
    }
}

void Arrow::OnTriggerEnter(Engine::Collider* other) {
    if (isExpired || isStuck || enemyTriggerDetection || !penetrator || !other) return;
    // Only solid colliders entering the arrow's own trigger matter; other trigger volumes the
    // arrow flies through are no targets.
    if (other->isTrigger()) return;
    if (!penetrator->IsActive() || !penetrator->HasCollidedOnce()) return;
    const ArrowHit hit = ClassifyHit(other, other->gameObject()->layer());

    if (hit.damageable && damageBudget > 0) {
        HitDamageable(hit.damageable, other, nullptr, false);
        return;
    }
    Stick(other, other->attachedRigidbody(), other->ClosestPoint(TipPoint()), -FlightDirection());
    if (isStuck && hit.debris) transform()->SetParent(hit.debris->DebrisTransform(), true);
}

void Arrow::ReflectFromContact(const Engine::Collision& collision) {
    glm::vec3 impactVelocity = rb ? rb->velocity() : glm::vec3(0.0f);
    reflector->ReflectCore(collision, rb.get(), velocityBeforeStep);
    CancelReflectRecoil(collision, impactVelocity);
    ApplyPostReflect(collision);
}

void Arrow::EndOnGround() {
    // A ground hit leaves the arrow lying where it landed; it does not stick.
    isExpired = true;
    StopTrail();
    Expire(OnGroundHit);
}

bool Arrow::IsTipContact(const Engine::Collision& collision) const {
    if (tipCol)
        for (const Engine::ContactPoint& p : collision.contacts())
            if (p.thisCollider == tipCol.get()) return true;
    return TipTouches(collision.collider);
}

bool Arrow::TipTouches(Engine::Collider* other) const {
    // Contacts are reported per collider pair, and a fast arrow sinks shaft and tip into a target
    // within one step, so the shaft's report may come first. A solid tip touching the same
    // collider makes it a tip hit all the same, as one report of the whole arrow would.
    if (!tipCol || !other || !tipCol->enabled() || tipCol->isTrigger()) return false;
    glm::vec3 tip = TipPoint();
    glm::vec3 extents = tipCol->bounds().extents;
    float reach = std::min(extents.x, std::min(extents.y, extents.z));
    return glm::distance(other->ClosestPoint(tip), tip) <= reach;
}

void Arrow::ImpactObstacle(const Engine::Collision& collision) {
    // Without the companion, or when it declines, the engine's bounce stands.
    glm::vec3 surfacePoint(0.0f);
    if (!obstacleImpact || !obstacleImpact->TryImpact(collision, TipPoint(), surfacePoint)) return;
    if (obstacleImpact->DestroyArrowOnImpact())
        DestroyArrow();
    else
        PlaceTipOn(surfacePoint);
}

void Arrow::HitDamageable(IArrowDamageable* dmgable, Engine::Collider* hitCollider,
                          const Engine::Collision* collision, bool isEntry) {
    if (!dmgable || !hitCollider) return;
    glm::vec3 dir = FlightDirection();

    glm::vec3 point, normal;
    if (!TryRaycastSurface(hitCollider, point, normal)) {
        if (collision && collision->contactCount() > 0) {
            point = collision->GetContact(0).point;
            normal = collision->GetContact(0).normal;
        } else {
            point = hitCollider->ClosestPoint(TipPoint());
            normal = -dir;
        }
    }

    bool destroyed = false;
    int consumed = dmgable->ApplyArrowDamage(damageSourceId, damageBudget, point, dir, levelRoot.get(), destroyed);
    if (consumed == 0 && !destroyed) {
        // Already counted for this shot (or gone): pass on as if the contact had not happened.
        if (collision && isEntry && rb) {
            rb->SetVelocity(velocityBeforeStep);
            rb->SetAngularVelocity(glm::vec3(0.0f));
        }
        return;
    }
    damageBudget -= consumed;

    if (!bodyReactionApplied) {
        bodyReactionApplied = true;
        float rm = dmgable->ReactionMultiplier();
        if (collision)
            ApplyVoxelBodyReaction(*collision, rb ? rb->velocity() : glm::vec3(0.0f), rm);
        else if (enemyTriggerDetection)
            ApplyVoxelBodyReactionAt(hitCollider, point, rm);
    }
    NotifyEyePupilOrbit(hitCollider->transform());

    if (!destroyed) {
        Stick(hitCollider, hitCollider->attachedRigidbody(), point, normal);
        return;
    }

    if (arrowAudio) arrowAudio->NotifyImpact(point);
    bool blocked = stopPenetrationAtDurable && dmgable->BlocksPenetration();
    bool passes = penetrator && penetrator->IsActive() && !blocked && damageBudget >= 1;
    if (!passes) {
        DestroyArrow();
        return;
    }
    if (!isEntry) return;
    StartPiercing();
}

void Arrow::StartPiercing() {
    // The first object broken through a solid contact: from here the arrow flies on without
    // solid tip contacts, and its trigger and the sweep find what lies behind.
    penetrator->MarkFirstCollision();
    if (Engine::Collider* piercing = tipCol ? tipCol.get() : col.get()) piercing->SetIsTrigger(true);
    penetrationSweepActive = true;
    lastTipSweepPos = TipPoint();
    if (rb) {
        rb->SetVelocity(velocityBeforeStep);
        rb->SetAngularVelocity(glm::vec3(0.0f));
    }
    if (glm::dot(velocityBeforeStep, velocityBeforeStep) > 0.0001f) transform()->SetForward(velocityBeforeStep);
}

}  // namespace Game
