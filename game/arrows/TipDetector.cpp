/*
 * Contacts take two separate routes: NotifyHit hands a hit to the struck body part, while the
 * physics callbacks only inform the optional OnTipHit listener and deliver no hit themselves.
 */
#include "game/arrows/TipDetector.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "game/arrows/ArrowTargets.h"

namespace Game {

ENGINE_COMPONENT(TipDetector);

void TipDetector::NotifyHit(Engine::Collider* hitCollider, const glm::vec3& contactPoint, float impactSpeed,
                            const glm::vec3& impactDir, Engine::RigidBody* hitRb, bool isChargedShot) {
    if (!hitCollider) return;
    // A collider with no body part on itself or above it drops the hit silently.
    if (auto* part = hitCollider->gameObject()->GetComponentInParent<IArrowBodyPart>())
        part->ReceiveHit(contactPoint, impactSpeed, impactDir, hitRb, isChargedShot);
}

void TipDetector::OnTriggerEnter(Engine::Collider* other) {
    if (OnTipHit) OnTipHit(other);
}

void TipDetector::OnCollisionEnter(const Engine::Collision& collision) {
    if (OnTipHit) OnTipHit(collision.collider);
}

}  // namespace Game
