#pragma once

#include <string>

namespace Engine {

class AudioClip;
class AudioVoice;

/// The process's audio output: one OpenAL device and context, opened on first use. Without a
/// device (none present, or it cannot be opened) the engine logs one warning and plays every
/// sound silently: sources still advance their play position with frame time, so code that waits
/// for sounds to end behaves the same. Main thread only.
class AudioDevice {
public:
    /// Opens the device if it is not open yet; false when there is none.
    static bool Available();
    /// Closes and reopens the device and context (after a full-screen ad took the output away).
    /// Sources keep their clip, settings, play state and position; the listener keeps its
    /// volume and pause.
    static void Reset();
    /// Output device to open, as OpenAL names it; "" is the system default. Used from the next
    /// open or `Reset`.
    static void SetOutputDevice(std::string name);
    /// Name of the open device, "" without one.
    static std::string Name();
    /// False without a device, or when the open device was lost (unplugged, taken away).
    static bool Connected();

    // For the audio components.
    static void Register(AudioVoice* voice);
    static void Unregister(AudioVoice* voice);
    /// The OpenAL buffer holding `clip`, uploaded on first use; 0 without a device.
    static unsigned BufferFor(const AudioClip& clip);
    /// Frees a clip's buffer if it belongs to the open device. Any thread (clips that never got a
    /// buffer may die on a loader thread).
    static void ReleaseBuffer(unsigned buffer, int generation);
    static void SetListenerGain(float gain);
    static float ListenerGain();
    static void SetListenerPaused(bool paused);
    static bool ListenerPaused();
};

}  // namespace Engine
