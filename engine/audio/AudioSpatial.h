#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace Engine {

/// Where a listener hears from, in world space.
struct ListenerPose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

/// How one source is heard: a listener-relative direction in OpenAL's axes (+X right, +Y up,
/// -Z ahead; the engine's +Z forward is flipped) and a distance factor on its gain.
struct SpatialMix {
    glm::vec3 direction{0.0f, 0.0f, -1.0f};
    float attenuation = 1.0f;
};

/// Blends a 2D sound (straight ahead, no attenuation) with the 3D one at `spatialBlend` 0..1.
/// The 3D attenuation is inverse distance: minDistance / d, with d clamped to
/// [minDistance, maxDistance], the curve a "logarithmic rolloff" usually means.
SpatialMix Spatialise(const ListenerPose& listener, const glm::vec3& sourcePosition, float spatialBlend,
                      float minDistance, float maxDistance);

}  // namespace Engine
