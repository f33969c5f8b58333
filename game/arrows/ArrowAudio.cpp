/*
 * Plays one-shot clips where an arrow breaks or sticks into something. Breaks are rate-limited by
 * game time, while a stick looks for clips of the struck surface kind before falling back to the
 * general list.
 */
#include "game/arrows/ArrowAudio.h"

#include "engine/audio/AudioClip.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Time.h"
#include "engine/resources/Fields.h"
#include "game/arrows/ArrowEffects.h"

namespace Game {

ENGINE_COMPONENT(ArrowAudio);

void SurfaceClips::Describe(Engine::Fields& f) { f("surface", surface)("clips", clips)("volume", volume); }

void ArrowAudio::Describe(Engine::Fields& f) {
    f("impactClips", impactClips)("impactVolume", impactVolume)("impactMinInterval", impactMinInterval);
    f("stickClips", stickClips)("stickVolume", stickVolume)("surfaceClips", surfaceClips);
}

void ArrowAudio::NotifyImpact(const glm::vec3& contactPoint) {
    if (impactClips.empty()) return;
    float now = static_cast<float>(Engine::Time::time());
    // With the default interval of 0.08, a sound at 10.00 s mutes a break at 10.05 s but not one
    // at 10.09 s.
    if (now - lastImpactTime < impactMinInterval) return;
    // The time is stored only on success, so a failed attempt does not mute the next break.
    if (ArrowEffects::PlayRandomClipAt(impactClips, contactPoint, impactVolume)) lastImpactTime = now;
}

void ArrowAudio::NotifyStick(const glm::vec3& contactPoint, const Engine::Collider* surface) {
    const HitSurfaceKind kind = HitSurface::Of(surface);
    // An entry without clips is passed over, so the general list still sounds.
    if (kind != HitSurfaceKind::None)
        for (const SurfaceClips& entry : surfaceClips)
            if (entry.surface == kind && !entry.clips.empty()) {
                ArrowEffects::PlayRandomClipAt(entry.clips, contactPoint, entry.volume);
                return;
            }
    ArrowEffects::PlayRandomClipAt(stickClips, contactPoint, stickVolume);
}

}  // namespace Game
