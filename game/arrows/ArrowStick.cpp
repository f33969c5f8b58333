// Sticking into a target, the surface probe, and the pushes and reactions that go with a hit.

#include <cmath>

#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/RigidBody.h"
#include "game/arrows/Arrow.h"
#include "game/arrows/ArrowAudio.h"
#include "game/arrows/ArrowChargeEmission.h"
#include "game/arrows/ArrowTargets.h"
#include "game/arrows/TipDetector.h"

namespace Game {

namespace {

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

// Searches the collider's object and its parents, and accepts a null collider.
IArrowHitReactor* ReactorOf(Engine::Collider* collider) {
    return collider ? collider->gameObject()->GetComponentInParent<IArrowHitReactor>() : nullptr;
}

// A missing body counts as not dynamic, so callers use this as their null check as well.
bool IsDynamic(const Engine::RigidBody* body) { return body && !body->isKinematic(); }

}  // namespace

void Arrow::StickFromContact(const Engine::Collision& collision) {
    Engine::Collider* hitCollider = collision.collider;
    // Without contacts the tip stands in for the point, and the reversed flight direction for the
    // normal.
    glm::vec3 point = collision.contactCount() > 0 ? collision.GetContact(0).point : TipPoint();
    glm::vec3 normal = collision.contactCount() > 0 ? collision.GetContact(0).normal : -FlightDirection();
    glm::vec3 probePoint, probeNormal;
    // A hit of the probe on the struck collider takes precedence over the contact data. The probe
    // writes to separate variables because it zeroes its outputs when it misses.
    if (TryRaycastSurface(hitCollider, probePoint, probeNormal)) {
        point = probePoint;
        normal = probeNormal;
    }

    if (isTipHit && tipDetector)
        tipDetector->NotifyHit(hitCollider, point, glm::length(velocityBeforeStep), SafeNormalize(velocityBeforeStep),
                               hitCollider->attachedRigidbody(), isChargedShot);
    NotifyEyePupilOrbit(collision.transform());
    // Has to precede `Stick`, which clears the arrow velocity that gives the push its direction.
    if (isTipHit) ApplyGrazingCompensation(collision);
    // The call is virtual, so `ArrowPID` adds its own parenting here.
    Stick(hitCollider, collision.rigidbody, point, normal);
}

void Arrow::Stick(Engine::Collider* hitCollider, Engine::RigidBody* /*hitBody*/, const glm::vec3& contactPoint,
                  const glm::vec3& contactNormal) {
    // Read before the body is stopped below. Exactly zero velocity falls back to the forward axis,
    // so `lastImpactVelocity` then holds a direction and not a real speed.
    glm::vec3 velocity = rb ? rb->velocity() : glm::vec3(0.0f);
    lastImpactVelocity = velocity != glm::vec3(0.0f) ? velocity : transform()->forward();

    if (arrowAudio) arrowAudio->NotifyStick(contactPoint, hitCollider);
    if (chargeEmission) chargeEmission->StopChargeFx();

    // An arrow without a tip detector stays where it is, with no piercing.
    if (tipDetector) {
        glm::vec3 d = DirectionOr(lastImpactVelocity, transform()->forward());
        if (glm::dot(contactNormal, contactNormal) > 0.0001f) {
            // The 0.3 limit catches flights within about 17 degrees of the surface. With d =
            // (0.98, -0.2, 0) and n = (0, 1, 0) the dot product is 0.2, so d becomes (0, -1, 0).
            glm::vec3 n = glm::normalize(contactNormal);
            // A glancing hit would slide the tip along the surface: push it straight in instead.
            if (std::abs(glm::dot(-d, n)) < 0.3f) d = -n;
        }
        // Subtracting the offset from origin to tip puts the tip on the contact, then d sinks it
        // in. With the tip 1 ahead of the origin on z, a contact at z = 5 and a depth of 0.2, the
        // origin lands at 4.2 and the tip at 5.2.
        glm::vec3 position = transform()->position();
        transform()->SetPosition(contactPoint - (TipPoint() - position) + d * pierceDepth);
    }

    isStuck = true;
    // The body is stopped first and then made kinematic, so that forces and gravity no longer pull
    // the arrow off its target.
    if (rb) {
        rb->SetVelocity(glm::vec3(0.0f));
        rb->SetAngularVelocity(glm::vec3(0.0f));
        rb->SetCollisionDetectionMode(Engine::CollisionDetectionMode::Discrete);
        rb->SetIsKinematic(true);
    }
    SetCollidersEnabled(false);

    // Without a collider the arrow keeps its current parent.
    if (hitCollider) transform()->SetParent(hitCollider->transform(), true);
    StopTrail();
    // Called last, so listeners find the arrow stuck, stopped and parented. `ArrowPID` moves it
    // under the mesh only after this returns.
    if (OnHit) OnHit(this);
}

bool Arrow::TryRaycastSurface(Engine::Collider* target, glm::vec3& point, glm::vec3& normal) const {
    point = glm::vec3(0.0f);
    normal = glm::vec3(0.0f);
    if (!target) return false;
    glm::vec3 dir = FlightDirection();
    // Starting 0.5 behind the origin lets the ray meet a surface the arrow has already entered.
    // With a reach of 2 it covers up to 1.5 ahead of the origin, and it tests the target alone.
    Engine::Ray ray{transform()->position() - dir * 0.5f, dir};
    Engine::RaycastHit hit;
    if (!target->Raycast(ray, hit, 2.0f)) return false;
    point = hit.point;
    normal = hit.normal;
    return true;
}

void Arrow::ApplyGrazingCompensation(const Engine::Collision& collision) {
    // A threshold of zero or less switches the compensation off, and kinematic or missing bodies
    // get no push.
    if (grazingImpulseThreshold <= 0.0f || !IsDynamic(collision.rigidbody) || collision.contactCount() == 0) return;
    float impulse = glm::length(collision.impulse);
    if (impulse >= grazingImpulseThreshold) return;
    glm::vec3 dir = DirectionOr(rb ? rb->velocity() : glm::vec3(0.0f), transform()->forward());
    // Adds just the shortfall: with a threshold of 5 and a contact impulse of 2, the body gets 3
    // more along the arrow's flight.
    collision.rigidbody->AddForceAtPosition(dir * (grazingImpulseThreshold - impulse), collision.GetContact(0).point,
                                            Engine::ForceMode::Impulse);
}

void Arrow::ApplyVoxelBodyReaction(const Engine::Collision& collision, const glm::vec3& arrowVelAtImpact,
                                   float reactionMultiplier) {
    glm::vec3 contactPoint = collision.contactCount() > 0 ? collision.GetContact(0).point : TipPoint();
    // The impulse is the arrow's own change of momentum. A mass of 0.1 slowed from 50 to 10 along
    // z gives 0.1 * (10 - 50) = -4, against the flight.
    if (IsDynamic(collision.rigidbody) && rb)
        // Takes back the push the solver's contact response gave the struck body.
        collision.rigidbody->AddForceAtPosition(rb->mass() * (arrowVelAtImpact - velocityBeforeStep), contactPoint,
                                                Engine::ForceMode::Impulse);
    // Runs for kinematic and missing bodies too. The first speed is the one at impact, the later
    // one the speed before the step.
    if (IArrowHitReactor* reactor = ReactorOf(collision.collider))
        reactor->ReactToHit(glm::length(arrowVelAtImpact) * reactionMultiplier, collision.rigidbody, contactPoint,
                            SafeNormalize(velocityBeforeStep), glm::length(velocityBeforeStep) * reactionMultiplier,
                            isChargedShot);
}

// Works from a point instead of a collision report, so it takes back no impulse and passes the
// speed before the step for both values.
void Arrow::ApplyVoxelBodyReactionAt(Engine::Collider* hitCollider, const glm::vec3& point, float reactionMultiplier) {
    IArrowHitReactor* reactor = ReactorOf(hitCollider);
    if (!reactor) return;
    float speed = glm::length(velocityBeforeStep) * reactionMultiplier;
    reactor->ReactToHit(speed, hitCollider->attachedRigidbody(), point, FlightDirection(), speed, isChargedShot);
}

void Arrow::NotifyEyePupilOrbit(Engine::Transform* hitTransform) {
    if (!hitTransform) return;
    Engine::GameObject* hit = hitTransform->gameObject();
    IArrowEye* eye = nullptr;
    // A body part's answer is final: if it reports no struck eye, the parents are not searched for
    // one.
    if (auto* part = hit->GetComponentInParent<IArrowBodyPart>())
        eye = part->StruckEye();
    else
        eye = hit->GetComponentInParent<IArrowEye>();
    if (eye) eye->TriggerSpin();
}

void Arrow::CancelReflectRecoil(const Engine::Collision& collision, const glm::vec3& arrowVelAtImpact) {
    // Uses the same momentum difference as `ApplyVoxelBodyReaction`, but only when the setting
    // asks for it, and without telling a reactor.
    if (!cancelReflectRecoil || !IsDynamic(collision.rigidbody) || !rb) return;
    glm::vec3 contactPoint = collision.contactCount() > 0 ? collision.GetContact(0).point : TipPoint();
    collision.rigidbody->AddForceAtPosition(rb->mass() * (arrowVelAtImpact - velocityBeforeStep), contactPoint,
                                            Engine::ForceMode::Impulse);
}

void Arrow::ApplyPostReflect(const Engine::Collision& collision) {
    if (collision.contactCount() == 0) {
        // The zero normal means no lift: the arrow stays in place and just loses its contacts.
        ApplyPostReflect(transform()->position(), glm::vec3(0.0f));
        return;
    }
    const Engine::ContactPoint& first = collision.GetContact(0);
    ApplyPostReflect(first.point, first.normal);
}

void Arrow::ApplyPostReflect(const glm::vec3& point, const glm::vec3& normal) {
    // Lifts the arrow's origin, not its tip, 1.5 units off the surface for a unit normal. A point
    // at y = 2 with an upward normal gives y = 3.5.
    transform()->SetPosition(point + normal * 1.5f);
    SetCollidersEnabled(false);
    if (rb) rb->SetCollisionDetectionMode(Engine::CollisionDetectionMode::Discrete);
}

void Arrow::PlaceTipOn(const glm::vec3& surfacePoint) {
    glm::vec3 position = transform()->position();
    // Rests the tip exactly on the point, without the depth that `Stick` adds. The arrow is
    // stopped but neither parented, made kinematic nor flagged as stuck here.
    transform()->SetPosition(tipDetector ? surfacePoint - (TipPoint() - position) : surfacePoint);
    if (rb) {
        rb->SetVelocity(glm::vec3(0.0f));
        rb->SetAngularVelocity(glm::vec3(0.0f));
    }
}

}  // namespace Game
