/*
 * Marks an arrow's first touch of an obstacle layer with a sound and an effect, and hands back the
 * surface point for the arrow to use. A flag set by the first impact blocks further ones until
 * `Activate` clears it, so that call has to come before each new shot.
 */
#include "game/arrows/ArrowObstacleImpact.h"

#include "engine/audio/AudioClip.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/LayerFields.h"
#include "engine/resources/Fields.h"
#include "engine/resources/Template.h"
#include "game/arrows/ArrowEffects.h"

namespace Game {

ENGINE_COMPONENT(ArrowObstacleImpact);

void ArrowObstacleImpact::Describe(Engine::Fields& f) {
    f("obstacleLayerMask", obstacleLayerMask)("hitClips", hitClips)("hitVolume", hitVolume);
    f("hitEffectTemplate", hitEffectTemplate)("destroyArrowOnImpact", destroyArrowOnImpact);
}

bool ArrowObstacleImpact::TryImpact(const Engine::Collision& collision, const glm::vec3& referencePoint,
                                    glm::vec3& surfacePoint) {
    // Written before the checks, so the caller has a usable point even when the result is false.
    surfacePoint = referencePoint;
    if (hasImpacted || !collision.gameObject) return false;
    int layer = collision.gameObject->layer();
    if (!obstacleLayerMask.Contains(layer)) return false;

    // Stays zero without contacts, which makes `SpawnEffectAlong` leave the effect unrotated.
    glm::vec3 contactNormal{0.0f};
    if (collision.contactCount() > 0) contactNormal = collision.GetContact(0).normal;
    if (collision.collider) surfacePoint = collision.collider->ClosestPoint(referencePoint);
    // A closest point at the world origin is taken for no answer; the contact point stands in.
    if (glm::dot(surfacePoint, surfacePoint) <= 0.0001f && collision.contactCount() > 0)
        surfacePoint = collision.GetContact(0).point;

    ArrowEffects::PlayRandomClipAt(hitClips, surfacePoint, hitVolume);
    ArrowEffects::SpawnEffectAlong(hitEffectTemplate, surfacePoint, contactNormal);
    // The impact counts even if no clip or effect is set, since the results of both calls are
    // ignored.
    hasImpacted = true;
    return true;
}

}  // namespace Game
