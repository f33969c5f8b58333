#pragma once

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace Engine {
class AudioClip;
class AudioSource;
}  // namespace Engine

namespace Game {

class BowLauncher;

/// The creak of the bow as its string moves: a looping clip on this object's audio source whose
/// loudness follows how fast the pull changes, scaled up the further the string is drawn, and
/// whose pitch rises with the pull. Silent while the string rests or is held still.
class BowDrawAudio final : public Engine::Component {
public:
    // Settings (serialised; defaults are the values a new component starts with)
    std::shared_ptr<const Engine::AudioClip> creakClip;  ///< looped while the string moves
    float maxVolume = 0.5f;               ///< 0..1, at full pull moving at `fullVolumePullSpeed`
    float fullVolumePullSpeed = 2.0f;     ///< pull units per second heard at full loudness
    float restPitch = 0.85f;              ///< pitch with the string at rest
    float fullPullPitch = 1.2f;           ///< pitch at full pull
    float response = 12.0f;               ///< 1/s: how quickly the loudness follows the string

    /// The loudness the creak is heard at now, 0..1 of `maxVolume`.
    float Loudness() const { return loudness; }

    void Start() override;
    void Update() override;
    void OnDisable() override;
    void Describe(Engine::Fields& f) override;

private:
    Engine::Ref<BowLauncher> launcher;
    Engine::Ref<Engine::AudioSource> source;
    float lastPull = 0.0f;
    float loudness = 0.0f;
};

}  // namespace Game
