/*
 * Spawns one-shot effects and sounds as objects that are scheduled for destruction as soon as they
 * are created, so callers need not clean them up. Both calls return null if there is nothing to
 * spawn.
 */
#include "game/hazards/HazardEffects.h"

#include <algorithm>

#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"
#include "engine/render/ParticleSystem.h"
#include "engine/resources/Template.h"

namespace Game {

// With particles, the lifetime is the first system's duration plus the longest start lifetime
// among all of them: 2 s and 1.5 s give 3.5 s, so the last particle emitted can still fade. The
// parameter counts only when there are none.
Engine::GameObject* HazardEffects::SpawnEffect(const std::shared_ptr<const Engine::Template>& effect,
                                               const glm::vec3& point, Engine::Transform* parent,
                                               float lifetimeWithoutParticles) {
    if (!effect) return nullptr;
    Engine::GameObject* instance = Engine::Instantiate(effect, point, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    if (!instance) return nullptr;
    instance->transform()->SetParent(parent, true);
    float lifetime = lifetimeWithoutParticles;
    if (auto* particles = instance->GetComponentInChildren<Engine::ParticleSystem>(true))
        lifetime = particles->duration + LargestStartLifetime(*instance);
    Engine::Destroy(instance, lifetime);
    return instance;
}

Engine::GameObject* HazardEffects::PlaySoundAt(const std::shared_ptr<const Engine::AudioClip>& clip,
                                               const glm::vec3& point, float volume, float spatialBlend,
                                               const std::string& objectName) {
    if (!clip) return nullptr;
    Engine::GameObject* object = Engine::World::Current().CreateObject(objectName);
    object->transform()->SetPosition(point);
    auto* source = object->AddComponent<Engine::AudioSource>();
    source->playOnAwake = false;
    source->clip = clip;
    source->volume = volume;
    source->spatialBlend = spatialBlend;
    source->Play();
    // The extra tenth of a second keeps the object from being removed before the clip's end.
    Engine::Destroy(object, clip->length() + 0.1f);
    return object;
}

// Returns 0 when the object has no particle systems.
float HazardEffects::LargestStartLifetime(const Engine::GameObject& object) {
    float longest = 0.0f;
    for (auto* particles : object.GetComponentsInChildren<Engine::ParticleSystem>(true))
        longest = std::max(longest, particles->startLifetime);
    return longest;
}

}  // namespace Game
