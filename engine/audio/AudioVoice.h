#pragma once

#include <memory>

#include <glm/glm.hpp>

namespace Engine {

class AudioClip;

/// One sound being played: an OpenAL source and its clip. The voice keeps its own copy of the
/// play state, so it survives a device reset, and runs on a silent clock (advanced by `Advance`)
/// whenever it has no OpenAL source: no device, or the device ran out of sources.
///
/// Spatialisation is done by the owner: the voice is always listener-relative, with OpenAL's
/// distance attenuation off; `SetPosition` takes the direction in OpenAL's axes (-Z ahead).
class AudioVoice {
public:
    enum class State { Stopped, Playing, Paused };

    AudioVoice();
    ~AudioVoice();
    AudioVoice(const AudioVoice&) = delete;
    AudioVoice& operator=(const AudioVoice&) = delete;

    void SetClip(std::shared_ptr<const AudioClip> clip);
    const std::shared_ptr<const AudioClip>& Clip() const { return clip; }

    /// From the position set while stopped (0 otherwise); nothing without a clip.
    void Play();
    /// Back to the start.
    void Stop();
    void Pause();
    void UnPause();

    /// Playing also counts while the listener is paused; false once a non-looping clip ended.
    bool IsPlaying();
    State CurrentState();
    /// Play position in seconds.
    float Time();
    void SetTime(float seconds);

    void SetGain(float gain);
    void SetPitch(float pitch);
    void SetLoop(bool loop);
    void SetPosition(const glm::vec3& alPosition);

    /// Moves the silent clock on by `seconds` of real time; voices with a source ignore it.
    void Advance(float seconds);

    // Device hand-offs.
    void ListenerPauseChanged(bool paused);
    /// Remembers position and state, then drops the source (the device is about to close).
    void Detach();
    /// Makes a source on the new device and resumes as remembered.
    void Attach();

private:
    bool EnsureSource();
    void ReleaseSource();
    /// Plays the clip on the source from `offset` (held paused when it should be).
    void StartSource();
    void Resume();
    /// Notices a source that finished on its own (not while the listener is paused).
    void Refresh();
    void NoticeEnd();

    std::shared_ptr<const AudioClip> clip;
    unsigned source = 0;
    State state = State::Stopped;
    float offset = 0.0f;     ///< seconds; authoritative without a source, or while stopped
    float gain = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
    glm::vec3 position{0.0f, 0.0f, -1.0f};
};

}  // namespace Engine
