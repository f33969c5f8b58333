#pragma once

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/physics/PhysicsTypes.h"

namespace Engine {
class AudioClip;
class Collision;
class Template;
}  // namespace Engine

namespace Game {

/// Companion of an arrow that marks, once per shot, a hit on an obstacle layer that the arrow does
/// not stick into: a sound and an effect on the struck surface. The arrow then either removes
/// itself (`DestroyArrowOnImpact`) or rests its tip on the returned surface point.
class ArrowObstacleImpact final : public Engine::Component {
public:
    // Settings (serialised; defaults are the values a new component starts with)
    Engine::LayerMask obstacleLayerMask = 0;                    ///< layers that cause an impact
    std::vector<std::shared_ptr<const Engine::AudioClip>> hitClips;  ///< one, chosen at random, per impact
    float hitVolume = 1.0f;
    std::shared_ptr<const Engine::Template> hitEffectTemplate;       ///< spawned at the impact point
    bool destroyArrowOnImpact = false;                               ///< the impact removes the arrow

    bool DestroyArrowOnImpact() const { return destroyArrowOnImpact; }
    bool HasImpacted() const { return hasImpacted; }

    /// The first impact of the shot on an obstacle layer (the layer of the struck body's object, or
    /// of the collider's object without a body). `referencePoint` is the arrow's tip point;
    /// `surfacePoint` receives the struck collider's closest point to it (the reference point when
    /// there is no impact).
    bool TryImpact(const Engine::Collision& collision, const glm::vec3& referencePoint, glm::vec3& surfacePoint);

    /// A new shot: the arrow may make an impact again.
    void Activate() { hasImpacted = false; }

    void Describe(Engine::Fields& f) override;

private:
    bool hasImpacted = false;
};

}  // namespace Game
