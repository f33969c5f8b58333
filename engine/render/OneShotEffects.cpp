/*
 * Spawns objects that carry a particle effect or a sound and schedules their destruction at the
 * moment of creation, so callers need not keep the returned pointer.
 */
#include "engine/render/OneShotEffects.h"

#include <algorithm>

#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"
#include "engine/render/ParticleSystem.h"
#include "engine/resources/Template.h"

namespace Engine {

GameObject* OneShotEffects::SpawnEffect(const std::shared_ptr<const Template>& effect,
                                               const glm::vec3& point, Transform* parent,
                                               float lifetimeWithoutParticles) {
    if (!effect) return nullptr;
    GameObject* instance = Instantiate(effect, point, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    if (!instance) return nullptr;
    // Parenting comes after placement, and the true argument keeps the world pose, so a rotated or
    // scaled parent does not shift the effect.
    instance->transform()->SetParent(parent, true);
    float lifetime = lifetimeWithoutParticles;
    // The duration comes from the first system found, the lifetime from the longest of all: a
    // duration of 2 with start lifetimes of 1 and 3 gives 5 seconds.
    if (auto* particles = instance->GetComponentInChildren<ParticleSystem>(true))
        lifetime = particles->duration + LargestStartLifetime(*instance);
    Destroy(instance, lifetime);
    return instance;
}

GameObject* OneShotEffects::PlaySoundAt(const std::shared_ptr<const AudioClip>& clip,
                                               const glm::vec3& point, float volume, float spatialBlend,
                                               const std::string& objectName) {
    if (!clip) return nullptr;
    GameObject* object = World::Current().CreateObject(objectName);
    object->transform()->SetPosition(point);
    auto* source = object->AddComponent<AudioSource>();
    // Playback is started by hand below, once the clip and levels are set, so the automatic start
    // is switched off.
    source->playOnAwake = false;
    source->clip = clip;
    source->volume = volume;
    source->spatialBlend = spatialBlend;
    source->Play();
    Destroy(object, clip->length() + 0.1f);
    return object;
}

float OneShotEffects::LargestStartLifetime(const GameObject& object) {
    float longest = 0.0f;
    for (auto* particles : object.GetComponentsInChildren<ParticleSystem>(true))
        longest = std::max(longest, particles->startLifetime);
    return longest;
}

}  // namespace Engine
