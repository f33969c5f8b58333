#include "game/arrows/ArrowAudio.h"

#include "engine/audio/AudioClip.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Time.h"
#include "engine/resources/Fields.h"
#include "game/arrows/ArrowEffects.h"

namespace Game {

ENGINE_COMPONENT(ArrowAudio);

void ArrowAudio::Describe(Engine::Fields& f) {
    f("impactClips", impactClips)("impactVolume", impactVolume)("impactMinInterval", impactMinInterval);
    f("stickClips", stickClips)("stickVolume", stickVolume);
}

void ArrowAudio::NotifyImpact(const glm::vec3& contactPoint) {
    if (impactClips.empty()) return;
    float now = static_cast<float>(Engine::Time::time());
    if (now - lastImpactTime < impactMinInterval) return;
    if (ArrowEffects::PlayRandomClipAt(impactClips, contactPoint, impactVolume)) lastImpactTime = now;
}

void ArrowAudio::NotifyStick(const glm::vec3& contactPoint) {
    ArrowEffects::PlayRandomClipAt(stickClips, contactPoint, stickVolume);
}

}  // namespace Game
