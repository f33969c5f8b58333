/*
 * Extends the base arrow's sticking by moving the stuck arrow from the struck collider to the
 * renderer of the body part it belongs to.
 */
#include "game/arrows/ArrowPID.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "game/arrows/ArrowTargets.h"

namespace Game {

ENGINE_COMPONENT(ArrowPID);

void ArrowPID::Stick(Engine::Collider* hitCollider, Engine::RigidBody* hitBody, const glm::vec3& contactPoint,
                     const glm::vec3& contactNormal) {
    // Must run first: it parents the arrow to the collider, which would otherwise undo the
    // parenting below.
    Arrow::Stick(hitCollider, hitBody, contactPoint, contactNormal);
    if (!hitCollider) return;
    auto* part = hitCollider->gameObject()->GetComponentInParent<IArrowBodyPart>();
    if (Engine::RendererComponent* mesh = part ? part->ChildRenderer() : nullptr)
        transform()->SetParent(mesh->transform(), true);
}

}  // namespace Game
