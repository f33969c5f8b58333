/*
 * Keeps the one OpenAL device and context in a process-wide state, together with the listed voices
 * and the listener settings. BufferFor opens the device through Available when needed and caches
 * the uploaded buffer in the clip, stamped with the current generation. Reset detaches the voices,
 * swaps the device and attaches them again, so playback outlives the context it started on.
 */
#include "engine/audio/AudioDevice.h"

#include <AL/al.h>
#include <AL/alc.h>
#if __has_include(<AL/alext.h>)
#include <AL/alext.h>
#endif
#ifndef ALC_CONNECTED
#define ALC_CONNECTED 0x313  // ALC_EXT_disconnect's query, asked only of devices that have it
#endif

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioVoice.h"
#include "engine/core/Log.h"

namespace Engine {

namespace {

struct DeviceState {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool attempted = false;        ///< an open was tried since the last Reset
    bool warned = false;           ///< the missing device was reported (cleared once one opens)
    bool exitHookInstalled = false;
    bool hasDisconnectQuery = false;
    // Starts at 0, so the first open gives 1 and a successful Reset gives 3: one step for the
    // close, one for the open. A clip buffer stamped 1 then no longer matches and is uploaded
    // again.
    std::atomic<int> generation{0};  ///< bumped on every open and close; buffers of other generations are gone
    std::string outputDevice;
    std::vector<AudioVoice*> voices;
    float listenerGain = 1.0f;
    bool listenerPaused = false;
};

// Never destroyed: clips held in static caches may release their buffers during exit.
DeviceState& S() {
    static DeviceState* state = new DeviceState();
    return *state;
}

void Close() {
    DeviceState& s = S();
    if (!s.device) return;
    // OpenAL refuses to destroy a context that is still current, and a device cannot close while
    // it has contexts, so the order is release, destroy, close.
    alcMakeContextCurrent(nullptr);
    if (s.context) alcDestroyContext(s.context);
    alcCloseDevice(s.device);
    s.context = nullptr;
    s.device = nullptr;
    s.generation.fetch_add(1);
}

void CloseAtExit() {
    // Voices let go of their sources first, because deleting a source needs the context to be
    // current.
    for (AudioVoice* voice : S().voices) voice->Detach();
    Close();
}

void Open() {
    DeviceState& s = S();
    // Set even when the open fails, so Available does not retry on every call; after a failure
    // Reset is what tries again.
    s.attempted = true;
    const char* requested = s.outputDevice.empty() ? nullptr : s.outputDevice.c_str();
    s.device = alcOpenDevice(requested);
    if (s.device) {
        s.context = alcCreateContext(s.device, nullptr);
        if (!s.context || !alcMakeContextCurrent(s.context)) {
            if (s.context) alcDestroyContext(s.context);
            s.context = nullptr;
            alcCloseDevice(s.device);
            s.device = nullptr;
        }
    }
    if (!s.device) {
        if (!s.warned)
            Log::Warning("Audio: no output device could be opened" +
                         (requested ? " ('" + s.outputDevice + "')" : std::string()) + "; sound is off");
        s.warned = true;
        return;
    }
    s.warned = false;
    s.generation.fetch_add(1);
    s.hasDisconnectQuery = alcIsExtensionPresent(s.device, "ALC_EXT_disconnect") == ALC_TRUE;
    // Sources are listener-relative and attenuated by their owners (spatial blend needs it).
    alDistanceModel(AL_NONE);
    // A volume set while no device was open takes effect here.
    alListenerf(AL_GAIN, s.listenerGain);
    if (!s.exitHookInstalled) {
        s.exitHookInstalled = true;
        std::atexit(CloseAtExit);
    }
}

}  // namespace

bool AudioDevice::Available() {
    DeviceState& s = S();
    if (!s.context && !s.attempted) Open();
    return s.context != nullptr;
}

void AudioDevice::Reset() {
    DeviceState& s = S();
    // Detach has to precede Close: it reads the play position from a source that is about to
    // vanish. Attach then restarts from that position, or leaves the voice to its silent clock if
    // the open failed.
    for (AudioVoice* voice : s.voices) voice->Detach();
    Close();
    Open();
    // Attaching may register nothing new, but copy anyway: a voice must not see the list change.
    std::vector<AudioVoice*> voices = s.voices;
    for (AudioVoice* voice : voices) voice->Attach();
}

void AudioDevice::SetOutputDevice(std::string name) { S().outputDevice = std::move(name); }

std::string AudioDevice::Name() {
    DeviceState& s = S();
    if (!s.device) return "";
    const ALCchar* name = alcGetString(s.device, ALC_DEVICE_SPECIFIER);
    return name ? name : "";
}

bool AudioDevice::Connected() {
    DeviceState& s = S();
    if (!s.device) return false;
    // Without the extension a loss cannot be seen, so an open device counts as connected.
    if (!s.hasDisconnectQuery) return true;
    ALCint connected = ALC_TRUE;
    alcGetIntegerv(s.device, ALC_CONNECTED, 1, &connected);
    return connected == ALC_TRUE;
}

void AudioDevice::Register(AudioVoice* voice) { S().voices.push_back(voice); }

void AudioDevice::Unregister(AudioVoice* voice) { std::erase(S().voices, voice); }

unsigned AudioDevice::BufferFor(const AudioClip& clip) {
    if (!Available()) return 0;
    DeviceState& s = S();
    int generation = s.generation.load();
    if (clip.buffer != 0 && clip.bufferGeneration == generation) return clip.buffer;
    // Clears an older error, so that the check below reports on alGenBuffers alone.
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR) return 0;
    ALenum format = clip.channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    alBufferData(buffer, format, clip.data().data(), static_cast<ALsizei>(clip.data().size() * sizeof(std::int16_t)),
                 clip.frequency());
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        Log::Error("Audio: cannot upload clip '" + clip.name() + "' to the device");
        return 0;
    }
    clip.buffer = buffer;
    clip.bufferGeneration = generation;
    return buffer;
}

void AudioDevice::ReleaseBuffer(unsigned buffer, int generation) {
    if (buffer == 0 || generation != S().generation.load()) return;
    ALuint name = buffer;
    alDeleteBuffers(1, &name);
}

void AudioDevice::SetListenerGain(float gain) {
    DeviceState& s = S();
    s.listenerGain = std::max(0.0f, gain);
    if (s.context) alListenerf(AL_GAIN, s.listenerGain);
}

float AudioDevice::ListenerGain() { return S().listenerGain; }

void AudioDevice::SetListenerPaused(bool paused) {
    DeviceState& s = S();
    if (s.listenerPaused == paused) return;
    // Stored before the voices hear of it: on unpausing, StartSource reads this flag and would
    // pause the source again if it still held the old value.
    s.listenerPaused = paused;
    std::vector<AudioVoice*> voices = s.voices;
    for (AudioVoice* voice : voices) voice->ListenerPauseChanged(paused);
}

bool AudioDevice::ListenerPaused() { return S().listenerPaused; }

}  // namespace Engine
