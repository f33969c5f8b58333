/*
 * Turns a listener pose and a source position into a direction and a gain factor, moving both from
 * the plain 2D values towards the 3D ones by the blend.
 */
#include "engine/audio/AudioSpatial.h"

#include <algorithm>

namespace Engine {

SpatialMix Spatialise(const ListenerPose& listener, const glm::vec3& sourcePosition, float spatialBlend,
                      float minDistance, float maxDistance) {
    SpatialMix mix;
    float blend = std::clamp(spatialBlend, 0.0f, 1.0f);
    if (blend <= 0.0f) return mix;

    glm::vec3 local = glm::inverse(listener.rotation) * (sourcePosition - listener.position);
    glm::vec3 toSource(local.x, local.y, -local.z);
    float distance = glm::length(toSource);

    // The floor keeps the division below away from zero.
    float nearest = std::max(minDistance, 1e-4f);
    float clamped = std::clamp(distance, nearest, std::max(nearest, maxDistance));
    // With minDistance 1, distance 4 and blend 0.5 this is 1 + (0.25 - 1) * 0.5 = 0.625.
    mix.attenuation = 1.0f + (nearest / clamped - 1.0f) * blend;

    // A source at the listener has no direction; it is heard straight ahead.
    if (distance > 1e-5f) {
        glm::vec3 blended = mix.direction + (toSource / distance - mix.direction) * blend;
        // A source directly behind at blend 0.5 cancels to a zero vector, which cannot be
        // normalised; the direction then stays straight ahead.
        if (glm::length(blended) > 1e-4f) mix.direction = glm::normalize(blended);
    }
    return mix;
}

}  // namespace Engine
