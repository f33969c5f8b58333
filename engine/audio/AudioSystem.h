#pragma once

#include <vector>

#include "engine/audio/AudioSpatial.h"
#include "engine/core/World.h"

namespace Engine {

class AudioListener;
class AudioSource;

/// The audio stage of a world's frame, after routines and tweens: places the listener, updates
/// every enabled source and removes the temporary objects of one-shot sounds that ended.
/// Installed on first use.
class AudioSystem final : public WorldSystem {
public:
    explicit AudioSystem(World& world) : world(world) {}

    static AudioSystem& Of(World& world);

    void Animate(float deltaTime, float unscaledDeltaTime) override;

    /// The first enabled listener's pose, else the main camera's, else the origin.
    ListenerPose CurrentListener() const;

    void Add(AudioSource* source);
    void Remove(AudioSource* source);
    void Add(AudioListener* listener);
    void Remove(AudioListener* listener);

private:
    World& world;
    std::vector<AudioSource*> sources;      ///< enabled, in the order they were enabled
    std::vector<AudioListener*> listeners;  ///< enabled, in the order they were enabled
};

}  // namespace Engine
