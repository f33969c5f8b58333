#pragma once

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSpatial.h"
#include "engine/audio/AudioVoice.h"
#include "engine/core/Component.h"

namespace Engine {

/// Plays clips at its object's position. Settings changed between frames reach the sound in the
/// audio stage of the next frame; `Play` applies them at once. Disabling the source stops it.
class AudioSource final : public Component {
public:
    // Settings
    std::shared_ptr<const AudioClip> clip;  ///< what `Play` plays
    float volume = 1.0f;         ///< 0..1
    float pitch = 1.0f;          ///< playback speed factor, 0 or more
    bool loop = false;
    float spatialBlend = 0.0f;   ///< 0 = 2D (no position, no attenuation) .. 1 = fully 3D
    bool mute = false;           ///< silent, but keeps playing
    bool playOnAwake = true;     ///< play `clip` whenever the source becomes enabled
    float minDistance = 1.0f;    ///< world units; full volume within
    float maxDistance = 500.0f;  ///< world units; attenuation stops growing beyond

    /// Restarts `clip` from the beginning (or from the time set while stopped).
    void Play();
    /// Stops the clip and every one-shot; the play position returns to 0.
    void Stop();
    void Pause();
    void UnPause();
    /// Plays `oneShotClip` once over whatever plays, at `volume * volumeScale`; many may overlap.
    /// Nothing starts while the listener's volume is 0 (the player turned the sound off).
    void PlayOneShot(std::shared_ptr<const AudioClip> oneShotClip, float volumeScale = 1.0f);

    /// The clip or a one-shot is playing (also while the listener is paused; not while paused).
    bool isPlaying();
    /// Play position of `clip`, seconds.
    float time();
    void SetTime(float seconds);

    /// Plays `clip` once, fully 3D, on a temporary object at `position` that destroys itself when
    /// the clip has ended. Nothing is made while the listener's volume is 0.
    static void PlayClipAtPoint(std::shared_ptr<const AudioClip> clip, const glm::vec3& position, float volume = 1.0f);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Describe(Fields& fields) override;

    /// The audio stage: follows the object's position, applies the settings, moves silent clocks
    /// on and drops one-shots that ended.
    void UpdateAudio(float unscaledDeltaTime, const ListenerPose& listener);
    /// A temporary source of `PlayClipAtPoint`, destroyed once it stops playing.
    bool IsTemporary() const { return temporary; }

private:
    void Apply(AudioVoice& voice, const SpatialMix& mix, float gain) const;
    SpatialMix CurrentMix() const;
    SpatialMix MixFor(const ListenerPose& listener) const;
    float Gain() const;

    AudioVoice voice;
    struct OneShot {
        std::unique_ptr<AudioVoice> voice;
        float volumeScale;
    };
    std::vector<OneShot> oneShots;
    bool temporary = false;
};

}  // namespace Engine
