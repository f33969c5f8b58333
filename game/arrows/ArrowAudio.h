#pragma once

#include <limits>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace Engine {
class AudioClip;
}

namespace Game {

/// Companion of an arrow that plays its impact sound when it breaks through a damageable object
/// and its stick sound when it sticks, as one-shots at the contact point.
class ArrowAudio final : public Engine::Component {
public:
    // Settings (serialised; defaults are the values a new component starts with)
    std::vector<std::shared_ptr<const Engine::AudioClip>> impactClips;  ///< one, chosen at random, per break
    float impactVolume = 1.0f;
    /// Seconds of game time between two impact sounds, so a piercing arrow that breaks several
    /// voxels almost at once plays one.
    float impactMinInterval = 0.08f;
    std::vector<std::shared_ptr<const Engine::AudioClip>> stickClips;   ///< one, chosen at random, per stick
    float stickVolume = 1.0f;

    /// The arrow destroyed a damageable object at `contactPoint`.
    void NotifyImpact(const glm::vec3& contactPoint);
    /// The arrow stuck into a surface at `contactPoint`.
    void NotifyStick(const glm::vec3& contactPoint);

    void Describe(Engine::Fields& f) override;

private:
    float lastImpactTime = -std::numeric_limits<float>::infinity();  ///< game time of the last impact sound
};

}  // namespace Game
