// How a flying arrow resolves what it touches: the physics reports' collision and trigger
// handlers, damage dispatch to damageable objects, sticking, and the pushes and reactions that go
// with a hit.

#include <algorithm>
#include <cmath>

#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/RigidBody.h"
#include "game/arrows/Arrow.h"
#include "game/arrows/ArrowAudio.h"
#include "game/arrows/ArrowChargeEmission.h"
#include "game/arrows/ArrowObstacleImpact.h"
#include "game/arrows/ArrowReflector.h"
#include "game/arrows/ArrowView.h"
#include "game/arrows/ArrowVoxelPenetrator.h"
#include "game/arrows/IArrowDamageable.h"
#include "game/arrows/TipDetector.h"
#include "game/ragdoll/BodyPartHp.h"
#include "game/ragdoll/EyePupilOrbit.h"
#include "game/ragdoll/RagdollController.h"
#include "game/voxels/VoxelDebris.h"
#include "game/voxels/VoxelReflect.h"

namespace Game {

namespace {

bool InMask(Engine::LayerMask mask, int layer) { return mask.Contains(layer); }

/// Unit vector, or zero for a length of 0.00001 or less.
glm::vec3 SafeNormalize(const glm::vec3& v) {
    float length = glm::length(v);
    return length > 0.00001f ? v / length : glm::vec3(0.0f);
}

/// Unit vector, or `fallback` while the squared length is 0.0001 or less.
glm::vec3 DirectionOr(const glm::vec3& v, const glm::vec3& fallback) {
    float lengthSquared = glm::dot(v, v);
    return lengthSquared > 0.0001f ? v / std::sqrt(lengthSquared) : fallback;
}

/// The damageable on the collider's object or a parent, when it takes arrow damage.
IArrowDamageable* LiveDamageable(Engine::Collider* collider) {
    // The search takes the nearest damageable upwards; if that one refuses arrow damage the result
    // is null, and the caller treats the collider as an ordinary surface.
    auto* found = collider->gameObject()->GetComponentInParent<IArrowDamageable>();
    return found && found->CanBeDamagedByArrow() ? found : nullptr;
}

PIDRagdoll::RagdollController* ControllerOf(Engine::Collider* collider) {
    return collider ? collider->gameObject()->GetComponentInParent<PIDRagdoll::RagdollController>() : nullptr;
}

bool IsDynamic(const Engine::RigidBody* body) { return body && !body->isKinematic(); }

}  // namespace

// The first matching case decides: reflecting debris, damageable object, destroy layer, ground
// layer, reflection, a repeated contact with a reflecting layer, and last sticking or obstacle
// impact. The order matters: a damageable object that also lies on a destroy or ground layer takes
// its damage before those layers can end the arrow.
void Arrow::OnCollisionEnter(const Engine::Collision& collision) {
    if (isExpired || isStuck || !collision.collider) return;
    Engine::Collider* hitCollider = collision.collider;
    int colliderLayer = hitCollider->gameObject()->layer();
    // The two layers can differ when the collider sits on a child object. The destroy and
    // repeated-reflection tests use the collider's own layer, the ground and stick tests the
    // struck object's.
    int objectLayer = collision.gameObject ? collision.gameObject->layer() : colliderLayer;

    if (auto* debris = hitCollider->gameObject()->GetComponentInParent<VoxelDebris>();
        debris && debris->GetComponent<VoxelReflect>() && reflector) {
        // Sampled before the reflection gets the body, because CancelReflectRecoil needs the
        // velocity the contact left, not the reflected one.
        glm::vec3 impactVelocity = rb ? rb->velocity() : glm::vec3(0.0f);
        if (reflector->HasReflected()) return;
        reflector->ReflectCore(collision, rb.get(), velocityBeforeStep);
        CancelReflectRecoil(collision, impactVelocity);
        ApplyPostReflect(collision);
        return;
    }

    if (IArrowDamageable* dmgable = LiveDamageable(hitCollider)) {
        HitDamageable(dmgable, hitCollider, &collision, true);
        return;
    }

    if (InMask(destroyOnHitLayerMask, colliderLayer)) {
        DestroyArrow();
        return;
    }

    if (InMask(groundLayerMask, objectLayer)) {
        // A ground hit leaves the arrow lying where it landed; it does not stick.
        isExpired = true;
        // The expired flag is already set here, so the hook sees a finished arrow and further
        // contacts are ignored.
        StopTrail();
        Expire(OnGroundHit);
        return;
    }

    glm::vec3 impactVelocity = rb ? rb->velocity() : glm::vec3(0.0f);
    if (reflector && reflector->TryReflect(collision, rb.get(), velocityBeforeStep)) {
        CancelReflectRecoil(collision, impactVelocity);
        ApplyPostReflect(collision);
        return;
    }

    if (reflector && reflector->HasReflected() && reflector->IsReflectLayer(colliderLayer)) {
        // Already bounced once this shot: fly on through as if the contact had not happened.
        if (rb) rb->SetVelocity(velocityBeforeStep);
        SetCollidersEnabled(false);
        return;
    }

    // Decided afresh for each contact: first from the collider pairs in the report, then from the
    // distance between tip and struck collider.
    isTipHit = false;
    if (tipCol)
        for (const Engine::ContactPoint& p : collision.contacts())
            if (p.thisCollider == tipCol.get()) isTipHit = true;
    if (!isTipHit) isTipHit = TipTouches(hitCollider);

    // An arrow that has reflected no longer sticks through this handler, whatever layer it meets;
    // it can only reach the obstacle impact below.
    bool stickTarget = !(reflector && reflector->HasReflected()) && InMask(hitLayerMask, objectLayer);
    if (!stickTarget) {
        if (!obstacleImpact) return;
        glm::vec3 surfacePoint(0.0f);
        if (!obstacleImpact->TryImpact(collision, TipPoint(), surfacePoint)) return;
        if (obstacleImpact->DestroyArrowOnImpact()) {
            DestroyArrow();
            return;
        }
        // This stops the arrow at the surface without setting isStuck, so later contacts are still
        // handled.
        PlaceTipOn(surfacePoint);
        return;
    }

    // Point and normal start from the first contact, or from the tip and the reversed flight
    // direction if the report has none. The ray result replaces both when it hits.
    glm::vec3 point = collision.contactCount() > 0 ? collision.GetContact(0).point : TipPoint();
    glm::vec3 normal = collision.contactCount() > 0 ? collision.GetContact(0).normal : -FlightDirection();
    glm::vec3 probePoint, probeNormal;
    // The probe has its own variables because TryRaycastSurface zeroes its outputs even when it
    // fails, which would wipe the fallback values.
    if (TryRaycastSurface(hitCollider, probePoint, probeNormal)) {
        point = probePoint;
        normal = probeNormal;
    }

    if (isTipHit && tipDetector)
        tipDetector->NotifyHit(hitCollider, point, glm::length(velocityBeforeStep), SafeNormalize(velocityBeforeStep),
                               hitCollider->attachedRigidbody(), isChargedShot);
    NotifyEyePupilOrbit(collision.transform());
    // Must come before Stick, which zeroes the velocity that gives the compensation its direction.
    if (isTipHit) ApplyGrazingCompensation(collision);
    Stick(hitCollider, collision.rigidbody, point, normal);
}

bool Arrow::TipTouches(Engine::Collider* other) const {
    // Contacts are reported per collider pair, and a fast arrow sinks shaft and tip into a target
    // within one step, so the shaft's report may come first. A solid tip touching the same
    // collider makes it a tip hit all the same, as one report of the whole arrow would.
    if (!tipCol || !other || !tipCol->enabled() || tipCol->isTrigger()) return false;
    glm::vec3 tip = TipPoint();
    glm::vec3 extents = tipCol->bounds().extents;
    // The smallest half-extent of the bounds serves as the tip's radius: extents of 0.06, 0.06 and
    // 0.2 give a reach of 0.06, so a long tip does not count as touching from its full length
    // away.
    float reach = std::min(extents.x, std::min(extents.y, extents.z));
    return glm::distance(other->ClosestPoint(tip), tip) <= reach;
}

void Arrow::OnTriggerEnter(Engine::Collider* other) {
    if (isExpired || isStuck || enemyTriggerDetection || !penetrator || !other) return;
    // Only solid colliders entering the arrow's own trigger matter; other trigger volumes the
    // arrow flies through are no targets.
    if (other->isTrigger()) return;
    // Contacts count here only once the arrow has broken through a first object, the point at
    // which StartPiercing turns its collider into a trigger.
    if (!penetrator->IsActive() || !penetrator->HasCollidedOnce()) return;

    if (IArrowDamageable* dmgable = LiveDamageable(other); dmgable && damageBudget > 0) {
        HitDamageable(dmgable, other, nullptr, false);
        return;
    }
    // A trigger report carries no contact points, so the closest point to the tip and the reversed
    // flight direction stand in for them.
    glm::vec3 point = other->ClosestPoint(TipPoint());
    Stick(other, other->attachedRigidbody(), point, -FlightDirection());
    // Stick is virtual, so an override may leave the arrow free. A stuck arrow is moved from the
    // collider's transform to that of the debris object above it.
    if (isStuck)
        if (auto* debris = other->gameObject()->GetComponentInParent<VoxelDebris>())
            transform()->SetParent(debris->transform(), true);
}

// Spends the shot's damage budget on one object and decides how the arrow goes on. With a budget
// of 3, a first object that takes 2 and breaks leaves 1, so an active penetrator carries the arrow
// on; a second that takes 1 and breaks leaves 0, and the arrow is destroyed. An object that
// survives its damage stops the arrow there, even with budget left. The damageable and its
// collider are still used after destruction is reported, so they must stay valid until this method
// returns.
void Arrow::HitDamageable(IArrowDamageable* dmgable, Engine::Collider* hitCollider,
                          const Engine::Collision* collision, bool isEntry) {
    if (!dmgable || !hitCollider) return;
    glm::vec3 dir = FlightDirection();

    glm::vec3 point, normal;
    // The ray gives the point where the flight path enters the surface; contact data and then the
    // closest point are used only if it misses.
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
    // Both conditions are needed: an object that breaks without consuming any budget still counts
    // as a hit.
    if (consumed == 0 && !destroyed) {
        // Already counted for this shot (or gone): pass on as if the contact had not happened.
        if (collision && isEntry && rb) {
            rb->SetVelocity(velocityBeforeStep);
            rb->SetAngularVelocity(glm::vec3(0.0f));
        }
        return;
    }
    damageBudget -= consumed;

    // One reaction per shot, so piercing several voxels of one body does not multiply the stagger.
    // It has to run before StartPiercing, which resets the velocity to velocityBeforeStep and
    // would leave no difference to take back.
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
    // All four must hold to fly on. The budget was reduced above, so the object just broken has
    // already been paid for.
    bool passes = penetrator && penetrator->IsActive() && !blocked && damageBudget >= 1;
    if (!passes) {
        DestroyArrow();
        return;
    }
    // Hits found by the trigger or the sweep come from an arrow that is already piercing, so the
    // switch is made only for the solid entry contact.
    if (!isEntry) return;
    StartPiercing();
}

void Arrow::StartPiercing() {
    // The first object broken through a solid contact: from here the arrow flies on without
    // solid tip contacts, and its trigger and the sweep find what lies behind.
    penetrator->MarkFirstCollision();
    if (Engine::Collider* piercing = tipCol ? tipCol.get() : col.get()) piercing->SetIsTrigger(true);
    penetrationSweepActive = true;
    // Starts the sweep at the present tip, so that its first segment does not reach back to a
    // position from before the break.
    lastTipSweepPos = TipPoint();
    if (rb) {
        // Undoes the braking and spin from the solid contact, so the object broken through costs
        // damage budget but no speed.
        rb->SetVelocity(velocityBeforeStep);
        rb->SetAngularVelocity(glm::vec3(0.0f));
    }
    // Realigns the arrow with its path, since the contact may have turned it. At 0.01 m/s or less
    // the velocity gives no usable direction and the rotation stays.
    if (glm::dot(velocityBeforeStep, velocityBeforeStep) > 0.0001f) transform()->SetForward(velocityBeforeStep);
}

// Takes the arrow out of the simulation and attaches it to what it struck. The velocity is read
// first because the body is stopped further down, and the later steps and the OnHit hook rely on
// lastImpactVelocity.
void Arrow::Stick(Engine::Collider* hitCollider, Engine::RigidBody* /*hitBody*/, const glm::vec3& contactPoint,
                  const glm::vec3& contactNormal) {
    glm::vec3 velocity = rb ? rb->velocity() : glm::vec3(0.0f);
    // A body at rest falls back to the forward axis, so the stored vector still has a direction,
    // though its length of 1 is then no measured speed.
    lastImpactVelocity = velocity != glm::vec3(0.0f) ? velocity : transform()->forward();

    if (arrowAudio) arrowAudio->NotifyStick(contactPoint, hitCollider);
    if (chargeEmission) chargeEmission->StopChargeFx();

    if (tipDetector) {
        glm::vec3 d = DirectionOr(lastImpactVelocity, transform()->forward());
        if (glm::dot(contactNormal, contactNormal) > 0.0001f) {
            // Below 0.3 the path is within about 17 degrees of the surface. For d = (0.98, 0,
            // -0.2) and n = (0, 0, 1) the product is 0.2, so d becomes (0, 0, -1).
            glm::vec3 n = glm::normalize(contactNormal);
            // A glancing hit would slide the tip along the surface: push it straight in instead.
            if (std::abs(glm::dot(-d, n)) < 0.3f) d = -n;
        }
        glm::vec3 position = transform()->position();
        // Subtracting the offset from origin to tip puts the tip, not the origin, at pierceDepth
        // past the contact. Along one axis, with the origin at 0, the tip at 0.8, the contact at 5
        // and a depth of 0.1, the origin moves to 4.3 and the tip to 5.1.
        transform()->SetPosition(contactPoint - (TipPoint() - position) + d * pierceDepth);
    }

    isStuck = true;
    if (rb) {
        rb->SetVelocity(glm::vec3(0.0f));
        rb->SetAngularVelocity(glm::vec3(0.0f));
        rb->SetCollisionDetectionMode(Engine::CollisionDetectionMode::Discrete);
        // A kinematic body ignores forces and contacts, so the arrow can follow the transform it
        // is parented to below.
        rb->SetIsKinematic(true);
    }
    SetCollidersEnabled(false);

    if (hitCollider) transform()->SetParent(hitCollider->transform(), true);
    StopTrail();
    // Called last, so the hook finds the arrow placed, parented and marked as stuck.
    if (OnHit) OnHit(this);
}

// Tests only the given collider, so other objects in the way do not matter. The outputs are zero
// on failure.
bool Arrow::TryRaycastSurface(Engine::Collider* target, glm::vec3& point, glm::vec3& normal) const {
    point = glm::vec3(0.0f);
    normal = glm::vec3(0.0f);
    if (!target) return false;
    glm::vec3 dir = FlightDirection();
    // The ray starts 0.5 behind the arrow's origin, so a surface the arrow has already sunk into
    // can still lie ahead of it. Its length of 2 therefore reaches 1.5 past the origin.
    Engine::Ray ray{transform()->position() - dir * 0.5f, dir};
    Engine::RaycastHit hit;
    if (!target->Raycast(ray, hit, 2.0f)) return false;
    point = hit.point;
    normal = hit.normal;
    return true;
}

void Arrow::ApplyGrazingCompensation(const Engine::Collision& collision) {
    if (grazingImpulseThreshold <= 0.0f || !IsDynamic(collision.rigidbody) || collision.contactCount() == 0) return;
    float impulse = glm::length(collision.impulse);
    if (impulse >= grazingImpulseThreshold) return;
    glm::vec3 dir = DirectionOr(rb ? rb->velocity() : glm::vec3(0.0f), transform()->forward());
    // Adds only what is missing: with a threshold of 2 and a measured impulse of 0.5, the body
    // gets another 1.5 along the arrow's flight.
    collision.rigidbody->AddForceAtPosition(dir * (grazingImpulseThreshold - impulse), collision.GetContact(0).point,
                                            Engine::ForceMode::Impulse);
}

// Replaces the solver's push with the ragdoll's own reaction. For a mass of 0.1 slowed from 50 to
// 10, the impulse is 0.1 * (10 - 50) = -4, which cancels the 4 the body received. The correction
// also applies to a body without a controller. Stagger scales with the speed after the contact,
// the impact force with the speed before the step.
void Arrow::ApplyVoxelBodyReaction(const Engine::Collision& collision, const glm::vec3& arrowVelAtImpact,
                                   float reactionMultiplier) {
    glm::vec3 contactPoint = collision.contactCount() > 0 ? collision.GetContact(0).point : TipPoint();
    if (IsDynamic(collision.rigidbody) && rb)
        // Takes back the push the solver's contact response gave the struck body.
        collision.rigidbody->AddForceAtPosition(rb->mass() * (arrowVelAtImpact - velocityBeforeStep), contactPoint,
                                                Engine::ForceMode::Impulse);
    PIDRagdoll::RagdollController* controller = ControllerOf(collision.collider);
    if (!controller) return;
    glm::vec3 dir = SafeNormalize(velocityBeforeStep);
    controller->ApplyStagger(glm::length(arrowVelAtImpact) * reactionMultiplier);
    controller->ApplyImpactForce(collision.rigidbody, contactPoint, dir,
                                 glm::length(velocityBeforeStep) * reactionMultiplier, isChargedShot);
    controller->ApplyLimbRecoil(dir);
}

// Used when no solid contact took place, so there is no solver push to take back, and both
// reactions scale with the speed before the step.
void Arrow::ApplyVoxelBodyReactionAt(Engine::Collider* hitCollider, const glm::vec3& point, float reactionMultiplier) {
    PIDRagdoll::RagdollController* controller = ControllerOf(hitCollider);
    if (!controller) return;
    float speed = glm::length(velocityBeforeStep);
    glm::vec3 dir = FlightDirection();
    controller->ApplyStagger(speed * reactionMultiplier);
    controller->ApplyImpactForce(hitCollider->attachedRigidbody(), point, dir, speed * reactionMultiplier,
                                 isChargedShot);
    controller->ApplyLimbRecoil(dir);
}

void Arrow::NotifyEyePupilOrbit(Engine::Transform* hitTransform) {
    if (!hitTransform) return;
    Engine::GameObject* hit = hitTransform->gameObject();
    // A body part decides alone: if it names no eye, the parents are not searched for one.
    EyePupilOrbit* eye = nullptr;
    if (auto* part = hit->GetComponentInParent<BodyPartHp>())
        eye = part->GetEyePupilOrbit();
    else
        eye = hit->GetComponentInParent<EyePupilOrbit>();
    if (eye) eye->TriggerSpin();
}

void Arrow::CancelReflectRecoil(const Engine::Collision& collision, const glm::vec3& arrowVelAtImpact) {
    // Needs the velocity sampled before the reflection; the reflected one would put the arrow's
    // new motion into the impulse.
    if (!cancelReflectRecoil || !IsDynamic(collision.rigidbody) || !rb) return;
    glm::vec3 contactPoint = collision.contactCount() > 0 ? collision.GetContact(0).point : TipPoint();
    collision.rigidbody->AddForceAtPosition(rb->mass() * (arrowVelAtImpact - velocityBeforeStep), contactPoint,
                                            Engine::ForceMode::Impulse);
}

void Arrow::ApplyPostReflect(const Engine::Collision& collision) {
    if (collision.contactCount() == 0) {
        // The zero normal makes the offset vanish, so the arrow keeps its position while its
        // colliders are still switched off.
        ApplyPostReflect(transform()->position(), glm::vec3(0.0f));
        return;
    }
    const Engine::ContactPoint& first = collision.GetContact(0);
    ApplyPostReflect(first.point, first.normal);
}

void Arrow::ApplyPostReflect(const glm::vec3& point, const glm::vec3& normal) {
    // Moves the origin 1.5 along the normal, away from the surface just struck; the velocity is
    // left as the reflection set it.
    transform()->SetPosition(point + normal * 1.5f);
    SetCollidersEnabled(false);
    if (rb) rb->SetCollisionDetectionMode(Engine::CollisionDetectionMode::Discrete);
}

void Arrow::PlaceTipOn(const glm::vec3& surfacePoint) {
    glm::vec3 position = transform()->position();
    // Shifts the arrow so that its tip lies on the point, with the rotation unchanged; without a
    // tip object the origin itself goes there.
    transform()->SetPosition(tipDetector ? surfacePoint - (TipPoint() - position) : surfacePoint);
    if (rb) {
        rb->SetVelocity(glm::vec3(0.0f));
        rb->SetAngularVelocity(glm::vec3(0.0f));
    }
}

}  // namespace Game
