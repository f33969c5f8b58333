/*
 * Registers the component and lists its settings by name. Each Play call draws a clip and its own
 * volume, pitch and delay, then passes them to the shared SoundManager; OnEnable calls it unless
 * manual is set.
 */
#include "services/SoundPlayer.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Random.h"
#include "engine/resources/Fields.h"
#include "services/SoundManager.h"

namespace Norvik::HyperCasual {

ENGINE_COMPONENT(SoundPlayer);

void SoundPlayer::Describe(Engine::Fields& f) {
    f("clipNames", clipNames);
    f("volumeMin", volumeMin);
    f("volumeMax", volumeMax);
    f("pitchMin", pitchMin);
    f("pitchMax", pitchMax);
    f("delayMin", delayMin);
    f("delayMax", delayMax);
    f("manual", manual);
}

void SoundPlayer::OnEnable() {
    if (!manual) Play();
}

int SoundPlayer::Play() {
    SoundManager* manager = SoundManager::Instance();
    if (!manager || clipNames.empty()) return SoundManager::NoChannel;
    // The index is used unchecked, so the integer Range must leave out its upper bound: three
    // names give 0, 1 or 2.
    const std::string& name = clipNames[static_cast<std::size_t>(Engine::Random::Range(0, static_cast<int>(clipNames.size())))];
    float volume = Engine::Random::Range(volumeMin, volumeMax);
    float pitch = Engine::Random::Range(pitchMin, pitchMax);
    float delay = Engine::Random::Range(delayMin, delayMax);
    return manager->PlaySe(name, volume, false, true, pitch, delay, false);
}

}  // namespace Norvik::HyperCasual
