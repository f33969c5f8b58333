/*
 * Holds the enabled sources and listeners of one world and updates the sources each frame against
 * a single listener pose. Components enter and leave through Add and Remove as they are enabled
 * and disabled, and Of creates the system when the first one asks for it.
 */
#include "engine/audio/AudioSystem.h"

#include <algorithm>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/render/Camera.h"

namespace Engine {

AudioSystem& AudioSystem::Of(World& world) {
    if (auto* system = world.GetSystem<AudioSystem>()) return *system;
    return world.AddSystem<AudioSystem>(world);
}

ListenerPose AudioSystem::CurrentListener() const {
    const Transform* ears = nullptr;
    // The longest-enabled listener wins. The main camera stands in only if it belongs to this
    // world, as its pose would mean nothing in another.
    if (!listeners.empty()) ears = listeners.front()->transform();
    else if (Camera* camera = Camera::main(); camera && camera->world() == &world) ears = camera->transform();
    if (!ears) return {};
    return {ears->position(), ears->rotation()};
}

void AudioSystem::Animate(float /*deltaTime*/, float unscaledDeltaTime) {
    ListenerPose listener = CurrentListener();
    // Sources only leave the list when disabled or destroyed, which nothing below does at once.
    for (AudioSource* source : sources) {
        source->UpdateAudio(unscaledDeltaTime, listener);
        // The mark is checked so that an object already awaiting destruction is not destroyed
        // again.
        if (source->IsTemporary() && !source->gameObject()->IsMarkedForDestroy() && !source->isPlaying())
            world.Destroy(source->gameObject());
    }
}

void AudioSystem::Add(AudioSource* source) {
    // Adding twice must not list a source twice, or its silent clock would run at double speed.
    if (std::find(sources.begin(), sources.end(), source) == sources.end()) sources.push_back(source);
}

void AudioSystem::Remove(AudioSource* source) { std::erase(sources, source); }

void AudioSystem::Add(AudioListener* listener) {
    if (std::find(listeners.begin(), listeners.end(), listener) == listeners.end()) listeners.push_back(listener);
}

void AudioSystem::Remove(AudioListener* listener) { std::erase(listeners, listener); }

}  // namespace Engine
