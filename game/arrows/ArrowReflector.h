#pragma once

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/physics/PhysicsTypes.h"

namespace Engine {
class AudioClip;
class Collision;
class RigidBody;
class Template;
}  // namespace Engine

namespace Game {

/// Companion of an arrow that bounces it once per shot off surfaces on its reflect layers (and off
/// voxel debris marked with `VoxelReflect`): the velocity is mirrored about the surface normal and
/// scaled, the arrow turns to fly along it, and a sound and an effect mark the spot. Lifting the
/// arrow clear and switching its contacts off is the arrow's `ApplyPostReflect`.
class ArrowReflector final : public Engine::Component {
public:
    // Settings (serialised; defaults are the values a new component starts with)
    Engine::LayerMask reflectLayerMask = 0;                          ///< layers that reflect the arrow
    float reflectVelocityScale = 1.0f;                                   ///< factor on the mirrored velocity
    std::vector<std::shared_ptr<const Engine::AudioClip>> reflectClips;  ///< one, chosen at random, per reflection
    float reflectVolume = 1.0f;
    std::shared_ptr<const Engine::Template> reflectEffectTemplate;       ///< spawned at the reflection point

    bool HasReflected() const { return hasReflected; }
    bool IsReflectLayer(int layer) const;

    /// Reflects from `collision`'s first contact when the arrow has not reflected this shot and
    /// the struck collider's own object is on a reflect layer.
    bool TryReflect(const Engine::Collision& collision, Engine::RigidBody* rb, const glm::vec3& incomingVelocity);
    /// Reflects from `collision`'s first contact whatever the layer, once per shot.
    bool ForceReflect(const Engine::Collision& collision, Engine::RigidBody* rb, const glm::vec3& incomingVelocity);
    /// Reflects at an explicit surface point and normal (the tip sweep's hit), once per shot.
    bool ForceReflectAt(const glm::vec3& point, const glm::vec3& normal, Engine::RigidBody* rb,
                        const glm::vec3& incomingVelocity);
    /// The reflection itself at `collision`'s first contact; ignores `HasReflected`. Always true.
    bool ReflectCore(const Engine::Collision& collision, Engine::RigidBody* rb, const glm::vec3& incomingVelocity);

    /// A new shot: the arrow may reflect again.
    void Activate() { hasReflected = false; }

    void Describe(Engine::Fields& f) override;

private:
    void Reflect(const glm::vec3& point, const glm::vec3& normal, Engine::RigidBody* rb,
                 const glm::vec3& incomingVelocity);

    bool hasReflected = false;
};

}  // namespace Game
