#pragma once

#include <memory>
#include <string>

#include <glm/glm.hpp>

namespace Engine {
class AudioClip;
class GameObject;
class ParticleSystem;
class Template;
class Transform;
}  // namespace Engine

namespace Game {

/// The short-lived effect objects that cannons and their bullets leave behind: particle effects
/// that remove themselves once their particles are gone, and one-shot sounds on objects of their
/// own, so that a sound outlives the bullet or cannon that made it.
struct HazardEffects {
    /// Builds `effect` at `point` with no rotation under `parent` (keeping that world pose) and
    /// destroys it after its particle system's duration plus its longest particle lifetime, or
    /// after `lifetimeWithoutParticles` when it has no particle system. Null without a template.
    static Engine::GameObject* SpawnEffect(const std::shared_ptr<const Engine::Template>& effect, const glm::vec3& point,
                                           Engine::Transform* parent, float lifetimeWithoutParticles);

    /// Plays `clip` once on a new object named `objectName` at `point`, destroyed 0.1 s after the
    /// clip has ended. Null without a clip.
    static Engine::GameObject* PlaySoundAt(const std::shared_ptr<const Engine::AudioClip>& clip, const glm::vec3& point,
                                           float volume, float spatialBlend, const std::string& objectName);

    /// The longest `startLifetime` of the particle systems on `object` and below it (0 without any).
    static float LargestStartLifetime(const Engine::GameObject& object);
};

}  // namespace Game
