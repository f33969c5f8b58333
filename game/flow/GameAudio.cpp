#include "game/flow/GameAudio.h"

#include <algorithm>
#include <cstdio>

#include "engine/audio/AudioListener.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/resources/Fields.h"
#include "engine/ui/Selectable.h"
#include "game/flow/Level.h"
#include "game/ragdoll/BodyPartHp.h"
#include "game/ragdoll/RagdollLevelManager.h"
#include "services/SoundManager.h"
#include "services/SystemService.h"

namespace Game {

ENGINE_COMPONENT(GameAudio);

namespace {

int CountAlive(const std::vector<Engine::Ref<BodyPartHp>>& parts) {
    return static_cast<int>(std::count_if(parts.begin(), parts.end(), [](const Engine::Ref<BodyPartHp>& part) {
        return part && part->IsAlive();
    }));
}

/// The cue on the real-time clock, which is the clock of the sound output: the mix tool lines a
/// recording up with these lines.
void LogCue(const std::string& cue) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", Engine::Time::realtimeSinceStartup());
    Engine::Log::Info("[GameAudio] " + cue + " at " + seconds);
}

int AliveEnemies(const Level* level) {
    const PIDRagdoll::RagdollLevelManager* manager = level ? level->RagdollLevelManager() : nullptr;
    return manager ? manager->AliveCount() : 0;
}

}  // namespace

void GameAudio::Describe(Engine::Fields& f) {
    f("masterGain", masterGain)("musicClip", musicClip)("musicVolume", musicVolume)("duckDepth", duckDepth)("duckDuration", duckDuration);
    f("knockOffClip", knockOffClip)("knockOffVolume", knockOffVolume)("killClip", killClip)("killVolume", killVolume);
    f("clearClip", clearClip)("clearVolume", clearVolume)("failClip", failClip)("failVolume", failVolume);
    f("clickClip", clickClip)("clickVolume", clickVolume);
}

void GameAudio::ManualStart(Norvik::HyperCasual::SystemService* service) {
    hub = service;
    Engine::Ref<GameAudio> self(this);
    Engine::Selectable::SetClickFeedback([self](Engine::Selectable&) {
        if (self) self->PlayClick();
    });
    ApplySettings();
}

void GameAudio::OnDestroy() { Engine::Selectable::SetClickFeedback({}); }

bool GameAudio::SoundOn() const { return !hub || hub->SoundEnabled(); }

bool GameAudio::MusicOn() const { return SoundOn() && (!hub || hub->MusicEnabled()); }

void GameAudio::ApplySettings() {
    Engine::AudioListener::SetVolume(SoundOn() ? masterGain : 0.0f);
    Norvik::SoundManager* sound = Norvik::SoundManager::Instance();
    if (!sound) return;
    if (!SoundOn()) sound->StopAllSe();
    if (!MusicOn()) sound->StopBgm(duckDuration);
    else if (level) StartMusic();
}

void GameAudio::StartMusic() {
    Norvik::SoundManager* sound = Norvik::SoundManager::Instance();
    if (!sound || !MusicOn() || musicClip.empty()) return;
    // The same track carries on from level to level; only a stopped one starts again.
    sound->PlayBgm(musicClip, musicVolume);
}

void GameAudio::OnLevelStart(Level* started) {
    level = started;
    parts.clear();
    if (started)
        for (BodyPartHp* part : started->gameObject()->GetComponentsInChildren<BodyPartHp>(true)) parts.emplace_back(part);
    aliveParts = CountAlive(parts);
    aliveEnemies = AliveEnemies(started);
    SetDucked(false);
    StartMusic();
    LogCue("level start");
}

void GameAudio::OnLevelCleared() {
    LogCue("clear");
    PlayStinger(clearClip, clearVolume);
    SetDucked(true);
}

void GameAudio::OnLevelFailed() {
    LogCue("fail");
    PlayStinger(failClip, failVolume);
    SetDucked(true);
}

void GameAudio::PlayClick() { PlayStinger(clickClip, clickVolume); }

void GameAudio::SetDucked(bool value) { ducked = value; }

void GameAudio::ManualUpdate(float unscaledDeltaTime) {
    if (level) {
        const int partsNow = CountAlive(parts);
        const int enemiesNow = AliveEnemies(level.get());
        // A kill usually takes parts with it: the kill speaks for both.
        if (enemiesNow < aliveEnemies) PlayStinger(killClip, killVolume);
        else if (partsNow < aliveParts) PlayStinger(knockOffClip, knockOffVolume);
        aliveParts = partsNow;
        aliveEnemies = enemiesNow;
    }

    const float target = ducked ? duckDepth : 0.0f;
    const float step = duckDuration > 0.0f ? std::abs(duckDepth) * unscaledDeltaTime / duckDuration : 1e9f;
    duck = duck < target ? std::min(duck + step, target) : std::max(duck - step, target);
    if (Norvik::SoundManager* sound = Norvik::SoundManager::Instance()) {
        sound->SetBgmVolume(duck);
        // A track asked for before the switch went off may finish loading (on a worker) and start
        // after it: the switch still holds, at once. A track fading out under the switch is left
        // to its fade.
        const bool playing = sound->BgmPlaying();
        if (playing && !musicWasPlaying && !MusicOn()) sound->StopBgm(0.0f);
        musicWasPlaying = playing;
    }
}

void GameAudio::PlayStinger(const std::string& clip, float volume) {
    Norvik::SoundManager* sound = Norvik::SoundManager::Instance();
    // With the sound off nothing starts, so no voice is spent on a sound nobody hears.
    if (!sound || !SoundOn() || clip.empty()) return;
    sound->PlaySe(clip, volume);
}

}  // namespace Game
