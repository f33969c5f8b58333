/*
 * Polls the launcher's pull every frame and turns its change into a smoothed loudness that drives
 * a looping source. Start finds the launcher and source and prepares the loop at zero volume; the
 * last pull and the loudness carry over between updates.
 */
#include "game/bow/BowDrawAudio.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/resources/Fields.h"
#include "game/bow/BowLauncher.h"

namespace Game {

ENGINE_COMPONENT(BowDrawAudio);

namespace {
// Below this the creak is stopped rather than played inaudibly.
constexpr float kSilentLoudness = 0.01f;
}  // namespace

void BowDrawAudio::Describe(Engine::Fields& f) {
    f("creakClip", creakClip)("maxVolume", maxVolume)("fullVolumePullSpeed", fullVolumePullSpeed);
    f("restPitch", restPitch)("fullPullPitch", fullPullPitch)("response", response);
}

void BowDrawAudio::Start() {
    launcher = gameObject()->GetComponentInParent<BowLauncher>();
    source = gameObject()->GetComponent<Engine::AudioSource>();
    if (source) {
        source->clip = creakClip;
        source->loop = true;
        source->volume = 0.0f;
    }
    // Seeded so the first update does not take an already drawn string for sudden movement.
    if (launcher) lastPull = launcher->CurrentPull();
}

void BowDrawAudio::Update() {
    if (!launcher || !source || !creakClip) return;
    const float dt = Engine::Time::deltaTime();
    const float pull = launcher->CurrentPull();
    // Leaving before lastPull changes avoids a division by zero and keeps the movement for the
    // next frame.
    if (dt <= 0.0f) return;
    // A release snaps the pull to 0: that is the twang's moment, not a creak.
    const float moved = pull > 0.0f ? std::abs(pull - lastPull) : 0.0f;
    lastPull = pull;
    const float speed = fullVolumePullSpeed > 0.0f ? std::min(moved / dt / fullVolumePullSpeed, 1.0f) : 0.0f;
    // At full speed, a pull of 0.5 gives 0.675 and a full pull gives 1.
    const float target = speed * (0.35f + 0.65f * pull);
    // The cap stops a long frame overshooting; response 12 with dt 0.02 closes 24% of the gap.
    loudness += (target - loudness) * std::min(1.0f, response * dt);

    if (loudness < kSilentLoudness) {
        if (source->isPlaying()) source->Stop();
        return;
    }
    source->volume = maxVolume * loudness;
    source->pitch = restPitch + (fullPullPitch - restPitch) * pull;
    if (!source->isPlaying()) source->Play();
}

void BowDrawAudio::OnDisable() {
    loudness = 0.0f;
    if (source) source->Stop();
}

}  // namespace Game
