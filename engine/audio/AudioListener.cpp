/*
 * Exposes the device-wide pause and volume as static calls, and enters each enabled listener in
 * its world's AudioSystem, which reads the pose from its transform.
 */
#include "engine/audio/AudioListener.h"

#include <algorithm>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/ComponentRegistry.h"

namespace Engine {

ENGINE_COMPONENT(AudioListener);

bool AudioListener::pause() { return AudioDevice::ListenerPaused(); }

void AudioListener::SetPause(bool paused) { AudioDevice::SetListenerPaused(paused); }

float AudioListener::volume() { return AudioDevice::ListenerGain(); }

void AudioListener::SetVolume(float gain) { AudioDevice::SetListenerGain(std::clamp(gain, 0.0f, 1.0f)); }

void AudioListener::OnEnable() { AudioSystem::Of(*world()).Add(this); }

void AudioListener::OnDisable() {
    // Looked up with GetSystem, not Of, so that disabling never installs a system.
    if (auto* system = world()->GetSystem<AudioSystem>()) system->Remove(this);
}

// A listener has no settings of its own.
void AudioListener::Describe(Fields&) {}

}  // namespace Engine
