/*
 * Plays one clip either through an OpenAL source or, when it has none, on a silent clock that
 * Advance moves. The wanted state, offset and settings are kept in the voice itself, so a source
 * can be lost and rebuilt: EnsureSource restores the settings, StartSource the buffer and
 * position. State queries go through Refresh, which is how the end of a clip on a real source gets
 * noticed.
 */
#include "engine/audio/AudioVoice.h"

#include <AL/al.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"

namespace Engine {

AudioVoice::AudioVoice() { AudioDevice::Register(this); }

AudioVoice::~AudioVoice() {
    ReleaseSource();
    AudioDevice::Unregister(this);
}

void AudioVoice::SetClip(std::shared_ptr<const AudioClip> newClip) {
    if (newClip == clip) return;
    if (source) {
        // OpenAL rejects a buffer change on a playing or paused source, so it is stopped first.
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, 0);
    }
    state = State::Stopped;
    offset = 0.0f;
    clip = std::move(newClip);
}

void AudioVoice::Play() {
    if (!clip || clip->samples() == 0) return;
    // A playing or paused voice restarts at 0; a stopped one keeps the offset that SetTime may
    // have set.
    if (state != State::Stopped) offset = 0.0f;
    state = State::Playing;
    if (EnsureSource()) StartSource();
}

void AudioVoice::Stop() {
    state = State::Stopped;
    offset = 0.0f;
    if (source) alSourceStop(source);
}

void AudioVoice::Pause() {
    // Makes a clip that has already ended count as Stopped, so it is not turned into a paused one.
    Refresh();
    if (state != State::Playing) return;
    offset = Time();
    state = State::Paused;
    if (source) alSourcePause(source);
}

void AudioVoice::UnPause() {
    if (state != State::Paused) return;
    state = State::Playing;
    // While the listener is paused only the state changes; ListenerPauseChanged resumes the source
    // later.
    if (source && !AudioDevice::ListenerPaused()) Resume();
}

bool AudioVoice::IsPlaying() { return CurrentState() == State::Playing; }

AudioVoice::State AudioVoice::CurrentState() {
    Refresh();
    return state;
}

float AudioVoice::Time() {
    Refresh();
    if (state != State::Stopped && source) {
        ALint sourceState = AL_STOPPED;
        alGetSourcei(source, AL_SOURCE_STATE, &sourceState);
        // In other source states, such as after a device loss, the stored offset is kept as the
        // last known position.
        if (sourceState == AL_PLAYING || sourceState == AL_PAUSED) alGetSourcef(source, AL_SEC_OFFSET, &offset);
    }
    return offset;
}

void AudioVoice::SetTime(float seconds) {
    float length = clip ? clip->length() : 0.0f;
    // The upper bound is the float just below the length, so the offset stays inside the clip: 5 s
    // on a 2 s clip lands just under 2.
    offset = length > 0.0f ? std::clamp(seconds, 0.0f, std::nextafter(length, 0.0f)) : 0.0f;
    if (source && state != State::Stopped) alSourcef(source, AL_SEC_OFFSET, offset);
}

void AudioVoice::SetGain(float value) {
    value = std::max(0.0f, value);
    if (value == gain) return;
    gain = value;
    if (source) alSourcef(source, AL_GAIN, gain);
}

void AudioVoice::SetPitch(float value) {
    value = std::max(0.0f, value);
    if (value == pitch) return;
    pitch = value;
    if (source) alSourcef(source, AL_PITCH, pitch);
}

void AudioVoice::SetLoop(bool value) {
    if (value == loop) return;
    loop = value;
    if (source) alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
}

void AudioVoice::SetPosition(const glm::vec3& alPosition) {
    if (alPosition == position) return;
    position = alPosition;
    if (source) alSource3f(source, AL_POSITION, position.x, position.y, position.z);
}

void AudioVoice::Advance(float seconds) {
    // A voice with a source is skipped, because OpenAL keeps its time. The silent clock stands
    // still while the listener is paused, as real sources do.
    if (source || state != State::Playing || !clip || AudioDevice::ListenerPaused()) return;
    offset += seconds * pitch;
    float length = clip->length();
    if (offset < length) return;
    if (loop && length > 0.0f) {
        // Keeps the overshoot: offset 4.5 in a 2 s loop continues at 0.5.
        offset = std::fmod(offset, length);
    } else {
        state = State::Stopped;
        offset = 0.0f;
    }
}

void AudioVoice::ListenerPauseChanged(bool paused) {
    if (!source) return;
    if (paused) {
        // A clip that ended just before the pause must not be resumed from its last position.
        NoticeEnd();
        // Voices paused on their own are left alone here, and stay paused when the listener
        // resumes.
        if (state != State::Playing) return;
        offset = Time();
        alSourcePause(source);
    } else if (state == State::Playing) {
        Resume();
    }
}

void AudioVoice::Detach() {
    if (!source) return;
    // Read while the source still exists. Playing or Paused is kept, which tells Attach to start
    // again from this offset.
    offset = Time();
    ReleaseSource();
}

void AudioVoice::Attach() {
    if (state != State::Stopped && EnsureSource()) StartSource();
}

bool AudioVoice::EnsureSource() {
    if (source) return true;
    if (!AudioDevice::Available()) return false;
    alGetError();
    ALuint made = 0;
    alGenSources(1, &made);
    // Out of sources: this voice plays on the silent clock instead.
    if (alGetError() != AL_NO_ERROR) return false;
    // The setters write to OpenAL only when a source exists and a value changes, so a new source
    // must be given every stored setting here.
    source = made;
    // Positions arrive as directions relative to the listener, not as world coordinates.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(source, AL_GAIN, gain);
    alSourcef(source, AL_PITCH, pitch);
    alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSource3f(source, AL_POSITION, position.x, position.y, position.z);
    return true;
}

void AudioVoice::ReleaseSource() {
    if (!source) return;
    ALuint name = source;
    alSourceStop(name);
    alSourcei(name, AL_BUFFER, 0);
    alDeleteSources(1, &name);
    source = 0;
}

void AudioVoice::StartSource() {
    unsigned buffer = clip ? AudioDevice::BufferFor(*clip) : 0;
    if (!buffer) {
        // Giving up the source hands a playing voice to the silent clock, since Advance does
        // nothing while one is held.
        ReleaseSource();
        return;
    }
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    // On a stopped source the offset is where the next play starts.
    alSourcef(source, AL_SEC_OFFSET, offset);
    alSourcePlay(source);
    // Played first and then paused, so the source is in the paused state at its offset and Resume
    // can simply play it.
    if (state == State::Paused || AudioDevice::ListenerPaused()) alSourcePause(source);
}

void AudioVoice::Resume() {
    ALint sourceState = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &sourceState);
    // A source that is neither paused nor playing has lost its place and is started again from the
    // stored offset.
    if (sourceState == AL_PAUSED) alSourcePlay(source);
    else if (sourceState != AL_PLAYING) StartSource();
}

void AudioVoice::Refresh() {
    // While the listener holds the source paused, its state says nothing about the clip.
    if (!AudioDevice::ListenerPaused()) NoticeEnd();
}

// Called directly by ListenerPauseChanged, because the pause flag is already set by then and
// Refresh would skip the check.
void AudioVoice::NoticeEnd() {
    if (state != State::Playing || !source) return;
    ALint sourceState = AL_PLAYING;
    alGetSourcei(source, AL_SOURCE_STATE, &sourceState);
    if (sourceState == AL_PLAYING || sourceState == AL_PAUSED) return;
    // A lost device stops every source; keep the play state so a reset can resume it.
    if (!AudioDevice::Connected()) return;
    state = State::Stopped;
    offset = 0.0f;
}

}  // namespace Engine
