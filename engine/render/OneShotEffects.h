#pragma once

#include <memory>
#include <string>

#include <glm/glm.hpp>

namespace Engine {

class AudioClip;
class GameObject;
class Template;
class Transform;

/// Short-lived effect objects left behind by hits, breaks and explosions: particle effects that
/// remove themselves once their particles are gone, and one-shot sounds on objects of their own,
/// so that a sound outlives the object that made it.
struct OneShotEffects {
    /// Builds `effect` at `point` with no rotation under `parent` (keeping that world pose) and
    /// destroys it after its particle system's duration plus its longest particle lifetime, or
    /// after `lifetimeWithoutParticles` when it has no particle system. Null without a template.
    static GameObject* SpawnEffect(const std::shared_ptr<const Template>& effect, const glm::vec3& point,
                                   Transform* parent, float lifetimeWithoutParticles);

    /// Plays `clip` once on a new object named `objectName` at `point`, destroyed 0.1 s after the
    /// clip has ended. Null without a clip.
    static GameObject* PlaySoundAt(const std::shared_ptr<const AudioClip>& clip, const glm::vec3& point, float volume,
                                   float spatialBlend, const std::string& objectName);

    /// The longest `startLifetime` of the particle systems on `object` and below it (0 without any).
    static float LargestStartLifetime(const GameObject& object);
};

}  // namespace Engine
