#pragma once

#include <memory>
#include <vector>

#include <glm/glm.hpp>

namespace Engine {
class AudioClip;
class GameObject;
class Template;
}  // namespace Engine

namespace Game {

/// The one-shot sounds and effects that an arrow's companions leave at a surface.
struct ArrowEffects {
    /// Plays one clip of `clips`, chosen uniformly, once and fully positional at `point`. False,
    /// and nothing played, without clips or when the chosen entry is empty.
    static bool PlayRandomClipAt(const std::vector<std::shared_ptr<const Engine::AudioClip>>& clips,
                                 const glm::vec3& point, float volume);

    /// Builds `effect` at `point` at the scene root, its +Z along `normal` (unrotated when the
    /// normal is about zero), and removes it once its particles are gone. Null without a template.
    static Engine::GameObject* SpawnEffectAlong(const std::shared_ptr<const Engine::Template>& effect,
                                                const glm::vec3& point, const glm::vec3& normal);
};

}  // namespace Game
