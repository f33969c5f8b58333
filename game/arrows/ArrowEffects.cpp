/*
 * Stateless helpers that mark a spot in the world with a random clip or an oriented effect. They
 * remember no earlier call, so limiting a mark to one per shot is left to the caller.
 */
#include "game/arrows/ArrowEffects.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/render/OneShotEffects.h"

namespace Game {

namespace {
// Effect templates without a particle system get this long before they are removed.
constexpr float kEffectLifetimeWithoutParticles = 3.0f;
}  // namespace

bool ArrowEffects::PlayRandomClipAt(const std::vector<std::shared_ptr<const Engine::AudioClip>>& clips,
                                    const glm::vec3& point, float volume) {
    if (clips.empty()) return false;
    // The index relies on Range leaving out its upper bound: with three clips it has to yield 0, 1
    // or 2.
    const auto& clip = clips[static_cast<std::size_t>(Engine::Random::Range(0, static_cast<int>(clips.size())))];
    if (!clip) return false;
    Engine::AudioSource::PlayClipAtPoint(clip, point, volume);
    return true;
}

Engine::GameObject* ArrowEffects::SpawnEffectAlong(const std::shared_ptr<const Engine::Template>& effect,
                                                   const glm::vec3& point, const glm::vec3& normal) {
    Engine::GameObject* instance =
        Engine::OneShotEffects::SpawnEffect(effect, point, nullptr, kEffectLifetimeWithoutParticles);
    // Lengths up to 0.01 count as no direction, because normalising a zero vector would put NaN
    // into the rotation.
    if (instance && glm::dot(normal, normal) > 0.0001f)
        instance->transform()->SetRotation(Engine::Math::LookRotation(glm::normalize(normal)));
    return instance;
}

}  // namespace Game
