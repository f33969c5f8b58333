#pragma once

#include <limits>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "game/arrows/HitSurface.h"

namespace Engine {
class AudioClip;
class Collider;
}  // namespace Engine

namespace Game {

/// The stick sound of one surface kind.
struct SurfaceClips {
    HitSurfaceKind surface = HitSurfaceKind::None;
    std::vector<std::shared_ptr<const Engine::AudioClip>> clips;  ///< one, chosen at random, per stick
    float volume = 1.0f;

    void Describe(Engine::Fields& f);
};

/// Companion of an arrow that plays its impact sound when it breaks through a damageable object
/// and its stick sound when it sticks, as one-shots at the contact point. The stick sound is the
/// struck surface's (`HitSurface`) when one is listed for it, else the general one.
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
    std::vector<SurfaceClips> surfaceClips;  ///< stick sounds by surface kind

    /// The arrow destroyed a damageable object at `contactPoint`.
    void NotifyImpact(const glm::vec3& contactPoint);
    /// The arrow stuck into `surface` (may be null) at `contactPoint`.
    void NotifyStick(const glm::vec3& contactPoint, const Engine::Collider* surface = nullptr);

    void Describe(Engine::Fields& f) override;

private:
    float lastImpactTime = -std::numeric_limits<float>::infinity();  ///< game time of the last impact sound
};

}  // namespace Game
