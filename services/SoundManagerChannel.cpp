/*
 * Runs one sound at a time on one audio source, from request to release. `RequestPlay` stores the
 * clip, level, delay and fade; `Update` waits out pause, delay and loading, starts the source,
 * then applies fades and notices the end. `Stop` only sets a downward fade that `Update` carries
 * out, while `StopImmediately` ends the sound on the spot. A channel holds one counted reference
 * to its clip from request to release, which keeps the cache from trimming it.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "services/SoundManager.h"

namespace Norvik {

SoundManager::Channel::Channel(Engine::Transform* parent, const std::string& name) {
    Engine::GameObject* object = Engine::GameObject::Create(name);
    object->transform()->SetParent(parent, false);
    auto* audioSource = object->AddComponent<Engine::AudioSource>();
    // The source must stay silent until `Update` starts it.
    audioSource->playOnAwake = false;
    source = Engine::Ref<Engine::AudioSource>(audioSource);
}

std::string SoundManager::Channel::ClipName() const { return clip ? clip->Name() : std::string(); }

float SoundManager::Channel::Time() const { return source ? source->time() : 0.0f; }

bool SoundManager::Channel::Looping() const { return source && source->loop; }

void SoundManager::Channel::RequestPlay(std::shared_ptr<Clip> requested, float baseVolume, float volumeModifier,
                                        bool loop, float pitch, float delaySeconds, float fadeDuration,
                                        bool startWithPaused, float silenceDb, bool /*useNativeAudio*/) {
    // A missing or failed clip leaves the channel as it was, including a sound still playing.
    if (!requested || requested->Exception()) return;
    StopImmediately();
    BaseVolume = std::min(baseVolume, 0.0f);
    volume = BaseVolume;
    if (source) {
        source->loop = loop;
        source->pitch = pitch;
    }
    clip = std::move(requested);
    // Paired with the decrement in `ReleaseClip`.
    clip->referenceCount += 1;
    playRequested = true;

    if (fadeDuration != 0.0f) {
        // A fade-in from silence at the rate that reaches the requested level in `fadeDuration`;
        // it keeps that rate up to full scale.
        fadeSpeed = (baseVolume - silenceDb) / fadeDuration;
        fadedVolume = silenceDb;
    } else {
        fadeSpeed = 0.0f;
        fadedVolume = baseVolume;
    }
    // Set before the source can start below, so the sound does not begin at the previous level.
    if (source) source->volume = FromDecibel(fadedVolume + volumeModifier);
    delay = delaySeconds;
    paused = startWithPaused;

    // With no time passing, a loaded clip without delay or pause starts within this call instead
    // of a frame later.
    Update(0.0f, volumeModifier, silenceDb);

    estimatedEndTime = loop ? std::numeric_limits<double>::infinity()
                            : Engine::Time::realtimeSinceStartup() + static_cast<double>(clip->Length());
}

void SoundManager::Channel::Update(float deltaTime, float volumeModifier, float silenceDb) {
    // A pause also freezes the delay and the fade, so a reserved track begins them only once
    // released.
    if (paused) return;

    if (playRequested) {
        // The delay is tested as it was before this step: 0.05 s with a 0.1 s frame starts on the
        // second update. It runs down while the clip loads, so both waits overlap.
        float delayBefore = delay;
        delay -= deltaTime;
        if (delayBefore <= 0.0f && clip && !clip->Loading()) {
            playRequested = false;
            if (clip->LoadedClip() && source) {
                source->clip = clip->LoadedClip();
                source->Play();
                playing = true;
            } else {
                // A failed load ends the request silently; the clip is let go so the cache can drop it.
                ReleaseClip();
            }
        }
    }
    // Fades below move only while playing; waiting does not use them up.
    if (!playing) return;

    if (fadeSpeed != 0.0f) {
        // Negative infinity is handled apart because multiplying it by a zero `deltaTime` would
        // give NaN.
        fadedVolume = std::isinf(fadeSpeed) && fadeSpeed < 0.0f
                          ? silenceDb
                          : std::clamp(fadedVolume + fadeSpeed * deltaTime, silenceDb, 0.0f);
        // The sign test matters: a fade-in also begins at silence and must not end there.
        if (fadeSpeed < 0.0f && fadedVolume <= silenceDb) {
            StopImmediately();
            return;
        }
    }

    if (!source) {
        StopImmediately();
        return;
    }
    if (source->isPlaying()) {
        lastTime = source->time();
        float effective = fadedVolume + volumeModifier;
        // Touches the source only when the level has changed.
        if (effective != volume) {
            volume = effective;
            source->volume = FromDecibel(effective);
        }
        // Until the position has moved, a source that is not playing counts as still starting;
        // afterwards it means the sound has ended or was interrupted.
        if (lastTime != 0.0f) actuallyStarted = true;
    } else if (actuallyStarted) {
        if (source->loop) {
            // The platform stopped a loop (focus loss, device change): resume where it was.
            source->SetTime(lastTime);
            source->Play();
        } else {
            StopImmediately();
        }
    }
}

void SoundManager::Channel::Stop(float fadeDuration, float silenceDb) {
    // The rate is taken from the requested level: -20 dB down to -80 dB in 0.5 s is -120 dB per
    // second. A sound still fading in is lower and gets there sooner.
    float speed = fadeDuration > 0.0f ? (silenceDb - BaseVolume) / fadeDuration : 0.0f;
    // A zero duration, or a level already at silence, stops at the next update instead of
    // dividing by zero or fading upwards.
    fadeSpeed = speed < 0.0f ? speed : -std::numeric_limits<float>::infinity();
}

// Fade, delay and pause keep their old values; the next `RequestPlay` sets them anew.
void SoundManager::Channel::StopImmediately() {
    if (source) source->Stop();
    ReleaseClip();
    playRequested = false;
    actuallyStarted = false;
    playing = false;
}

void SoundManager::Channel::SetPitch(float pitch) {
    if (source) source->pitch = pitch;
}

void SoundManager::Channel::ReleaseClip() {
    // Makes repeated stops count down only once.
    if (!clip) return;
    clip->referenceCount -= 1;
    clip.reset();
}

void SoundManager::Channel::Dispose() {
    if (source) source->Stop();
    ReleaseClip();
    playRequested = false;
    playing = false;
    // The object must be destroyed before the reference that leads to it is reset.
    if (source) Engine::Destroy(source->gameObject());
    source.reset();
}

}  // namespace Norvik
