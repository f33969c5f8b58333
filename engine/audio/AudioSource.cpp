/*
 * Drives one main voice for the clip and a list of extra voices for overlapping one-shots.
 * Starting a sound pushes the current settings and spatial mix into its voice first; after that
 * UpdateAudio pushes them again each frame, advances the voices and drops finished one-shots.
 * Enabling enters the source in its world's AudioSystem, which makes those calls, and disabling
 * stops everything and leaves it.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/resources/Fields.h"

namespace Engine {

ENGINE_COMPONENT(AudioSource);

void AudioSource::Play() {
    if (!isActiveAndEnabled()) {
        Log::Warning(this, "AudioSource on '" + gameObject()->name + "' cannot play while it is disabled");
        return;
    }
    voice.SetClip(clip);
    voice.SetLoop(loop);
    // Applied before the voice starts, so the first moment is already heard at the right gain,
    // pitch and direction instead of those of the last update.
    Apply(voice, CurrentMix(), Gain());
    voice.Play();
}

void AudioSource::Stop() {
    voice.Stop();
    // Destroying a one-shot's voice also releases its OpenAL source.
    oneShots.clear();
}

void AudioSource::Pause() {
    voice.Pause();
    for (OneShot& shot : oneShots) shot.voice->Pause();
}

void AudioSource::UnPause() {
    voice.UnPause();
    for (OneShot& shot : oneShots) shot.voice->UnPause();
}

void AudioSource::PlayOneShot(std::shared_ptr<const AudioClip> oneShotClip, float volumeScale) {
    // Nothing can be heard with the listener at 0: no voice is spent on a sound nobody hears.
    if (!oneShotClip || AudioListener::volume() <= 0.0f) return;
    if (!isActiveAndEnabled()) {
        Log::Warning(this, "AudioSource on '" + gameObject()->name + "' cannot play while it is disabled");
        return;
    }
    // The device lists voices by raw pointer, so each one-shot voice lives on the heap: its
    // address stays the same when the vector grows or erases.
    OneShot shot{std::make_unique<AudioVoice>(), std::max(0.0f, volumeScale)};
    shot.voice->SetClip(std::move(oneShotClip));
    Apply(*shot.voice, CurrentMix(), Gain() * shot.volumeScale);
    shot.voice->Play();
    // A clip without samples leaves the voice Stopped; such a shot is not kept.
    if (shot.voice->CurrentState() != AudioVoice::State::Stopped) oneShots.push_back(std::move(shot));
}

bool AudioSource::isPlaying() {
    if (voice.IsPlaying()) return true;
    return std::any_of(oneShots.begin(), oneShots.end(), [](OneShot& shot) { return shot.voice->IsPlaying(); });
}

float AudioSource::time() { return voice.Time(); }

void AudioSource::SetTime(float seconds) {
    // The position belongs to `clip`: a source that holds another one lets it go first.
    voice.SetClip(clip);
    voice.SetTime(seconds);
}

void AudioSource::PlayClipAtPoint(std::shared_ptr<const AudioClip> clip, const glm::vec3& position, float volume) {
    if (!clip || AudioListener::volume() <= 0.0f) return;
    GameObject* object = GameObject::Create("One shot audio");
    object->transform()->SetPosition(position);
    auto* source = object->AddComponent<AudioSource>();
    source->clip = std::move(clip);
    source->volume = volume;
    source->spatialBlend = 1.0f;
    // Lets AudioSystem destroy the object once the sound is over. Loop keeps its default of false,
    // so the clip does come to an end.
    source->temporary = true;
    source->Play();
}

void AudioSource::OnEnable() {
    AudioSystem::Of(*world()).Add(this);
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
    Stop();
    if (auto* system = world()->GetSystem<AudioSystem>()) system->Remove(this);
}

void AudioSource::OnDestroy() {
    // Harmless after OnDisable has already removed the source: erasing an absent pointer changes
    // nothing.
    if (auto* system = world()->GetSystem<AudioSystem>()) system->Remove(this);
}

void AudioSource::Describe(Fields& f) {
    f("clip", clip)("volume", volume)("pitch", pitch)("loop", loop)("spatialBlend", spatialBlend)("mute", mute)(
        "playOnAwake", playOnAwake)("minDistance", minDistance)("maxDistance", maxDistance);
}

void AudioSource::UpdateAudio(float unscaledDeltaTime, const ListenerPose& listener) {
    // Worked out once, since the clip and its one-shots share the object's position.
    SpatialMix mix = MixFor(listener);
    voice.SetLoop(loop);
    Apply(voice, mix, Gain());
    voice.Advance(unscaledDeltaTime);
    for (OneShot& shot : oneShots) {
        Apply(*shot.voice, mix, Gain() * shot.volumeScale);
        shot.voice->Advance(unscaledDeltaTime);
    }
    // Tests for Stopped, not for "not playing", so that paused one-shots survive until UnPause.
    std::erase_if(oneShots, [](OneShot& shot) { return shot.voice->CurrentState() == AudioVoice::State::Stopped; });
}

void AudioSource::Apply(AudioVoice& target, const SpatialMix& mix, float gain) const {
    target.SetGain(gain * mix.attenuation);
    target.SetPitch(pitch);
    target.SetPosition(mix.direction);
}

SpatialMix AudioSource::CurrentMix() const { return MixFor(AudioSystem::Of(*world()).CurrentListener()); }

SpatialMix AudioSource::MixFor(const ListenerPose& listener) const {
    return Spatialise(listener, transform()->position(), spatialBlend, minDistance, maxDistance);
}

// Volume is clamped before a one-shot's scale is multiplied in, and the scale has no upper limit:
// volume 0.5 with scale 3 gives 1.5.
float AudioSource::Gain() const { return mute ? 0.0f : std::clamp(volume, 0.0f, 1.0f); }

}  // namespace Engine
