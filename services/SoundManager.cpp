/*
 * Turns play, stop and volume requests into work for a few channels and one clip cache. A play
 * call picks a channel, gets the clip from the cache, perhaps still loading, and hands both to the
 * channel, which starts it when it is ready. `ManualUpdate` then drives everything: loads first,
 * the master fade next, the channels after that and a reserved track last. Levels are decibels and
 * combine by addition. Until `ManualStart` has built the channels and the cache, play requests do
 * nothing.
 */
#include "services/SoundManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/resources/Fields.h"

namespace Norvik {

ENGINE_COMPONENT(SoundManager);

SoundManager* SoundManager::instance = nullptr;

// Uses 20 * log10, so 0.5 gives about -6 dB. Zero and negative input has no logarithm and yields
// the lowest finite float, which keeps infinity and NaN out of later sums.
float SoundManager::ToDecibel(float value) {
    return value > 0.0f ? 20.0f * std::log10(value) : std::numeric_limits<float>::lowest();
}

// Inverse of `ToDecibel`: -20 dB gives 0.1, and the lowest float comes back as 0.
float SoundManager::FromDecibel(float decibel) { return std::pow(10.0f, decibel / 20.0f); }

void SoundManager::Describe(Engine::Fields& f) {
    f("seChannelCount", seChannelCount);
    f("masterVolume", masterVolume);
    f("bgmVolume", bgmVolume);
    f("seVolume", seVolume);
    f("assetRootPath", assetRootPath);
    f("silenceDb", silenceDb);
    f("clipCacheSize", clipCacheSize);
}

// --- lifecycle -------------------------------------------------------------------------------

void SoundManager::ManualStart() {
    // The cache doubles as the "started" flag, here and in the play calls.
    if (clipManager) {
        Engine::Log::Warning(this, "SoundManager.ManualStart: already started; ignored");
        return;
    }
    bgmChannels.reserve(2);
    for (int i = 0; i < 2; ++i) bgmChannels.emplace_back(transform(), "BgmChannel" + std::to_string(i));
    // A negative setting counts as no effect channels; `PlaySe` then returns `NoChannel`.
    int count = std::max(seChannelCount, 0);
    seChannels.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) seChannels.emplace_back(transform(), "SeChannel" + std::to_string(i));
    clipManager = std::make_unique<ClipManager>(assetRootPath, clipCacheSize);
    instance = this;
}

void SoundManager::ManualUpdate(float deltaTime) {
    if (!clipManager) return;
    // Loads are polled before the channels update, so a clip that has just finished can start in
    // this same frame.
    clipManager->Update();

    // The duration stays positive after the fade ends, so `t` holds at 1 and the target is written
    // again on each update until `SetMasterVolume` clears it. Fading from -20 to 0 dB over 2 s
    // gives t = 0.25 and -15 dB after 0.5 s.
    if (masterVolumeFadeDuration > 0.0f) {
        masterVolumeFadeTimer += deltaTime;
        float t = std::clamp(masterVolumeFadeTimer / masterVolumeFadeDuration, 0.0f, 1.0f);
        masterVolume = masterVolumeFadeStart + (masterVolumeFadeTarget - masterVolumeFadeStart) * t;
    }

    for (Channel& channel : seChannels) channel.Update(deltaTime, masterVolume + seVolume, silenceDb);
    for (Channel& channel : bgmChannels) channel.Update(deltaTime, masterVolume + bgmVolume, silenceDb);

    // After a reservation the reserved track sits in the current channel, and the next index
    // points at the track still playing. Once that one is no longer busy the hold is lifted, and
    // the reserved track starts at its next channel update.
    if (bgmReserved && !bgmChannels[static_cast<std::size_t>(nextBgmChannelIndex)].Busy()) {
        CurrentBgmChannel().EndPause();
        bgmReserved = false;
    }
}

void SoundManager::Dispose() {
    // Channels let go of their clips before the cache drops its own.
    for (Channel& channel : bgmChannels) channel.Dispose();
    for (Channel& channel : seChannels) channel.Dispose();
    if (clipManager) clipManager->Dispose();
}

void SoundManager::OnDestroy() {
    Dispose();
    // Only the registered manager clears the pointer, so destroying another one leaves it in
    // place.
    if (instance == this) instance = nullptr;
}

void SoundManager::SetMasterVolume(float decibel) {
    masterVolume = decibel;
    // Without this a running or finished fade would overwrite the new level at the next update.
    masterVolumeFadeDuration = 0.0f;
}

void SoundManager::FadeMasterVolume(float targetVolume, float duration) {
    // Starting from the present level lets a new fade take over from an unfinished one without a
    // jump.
    masterVolumeFadeStart = masterVolume;
    masterVolumeFadeDuration = duration;
    masterVolumeFadeTarget = targetVolume;
    masterVolumeFadeTimer = 0.0f;
    // A fade of no length still lands on its target (at the next update it would not run).
    if (duration <= 0.0f) masterVolume = targetVolume;
}

// --- music -----------------------------------------------------------------------------------

void SoundManager::PlayBgm(const std::string& name, float volume, bool loop, float fadeOutDuration,
                           float fadeInDuration, float overlapDuration, bool ignoreSame) {
    PlayBgmInternal(name, volume, loop, fadeOutDuration, fadeInDuration, overlapDuration, ignoreSame);
}

void SoundManager::ReserveBgm(const std::string& name, float volume, bool loop, float fadeInDuration,
                              bool ignoreSame) {
    // The overlap constant selects the reserving branch of `PlayBgmInternal`, where the current
    // track is left to play on.
    PlayBgmInternal(name, volume, loop, 0.0f, fadeInDuration, OverlapDurationUntilEnd, ignoreSame);
}

// An empty name means stop without a successor. The channels still swap roles, so `BgmName` is
// empty right away unless the other channel is still fading out an earlier track.
void SoundManager::StopBgm(float fadeDuration) { PlayBgmInternal("", 0.0f, false, fadeDuration, 0.0f, 0.0f, false); }

void SoundManager::StopAll(bool immediately) {
    // Only the music gets the half-second fade; effects are cut at once in either case.
    PlayBgmInternal("", 0.0f, false, immediately ? 0.0f : 0.5f, 0.0f, 0.0f, false);
    StopAllSe();
}

void SoundManager::PlayBgmInternal(const std::string& clipName, float volume, bool loop, float fadeOutDuration,
                                   float fadeInDuration, float overlapDuration, bool ignoreSame) {
    if (!clipManager) return;
    // Compares with the clip held by the current channel, which may also be one still loading or
    // reserved.
    if (ignoreSame && clipName == BgmName()) return;

    // Negative infinity marks a reservation. Both times become 0 so that no delay is added: the
    // paused flag alone holds the track back.
    if (std::isinf(overlapDuration) && overlapDuration < 0.0f) {
        bgmReserved = true;
        overlapDuration = 0.0f;
        fadeOutDuration = 0.0f;
    } else {
        // An ordinary play or stop cancels the wait for the end of the old track.
        bgmReserved = false;
        Channel& current = CurrentBgmChannel();
        if (current.Busy()) {
            current.Stop(fadeOutDuration, silenceDb);
        } else {
            // With nothing to fade out there is nothing to wait for or overlap with. A negative
            // overlap is kept, as it asks for a pause before the start.
            fadeOutDuration = 0.0f;
            if (overlapDuration > 0.0f) overlapDuration = 0.0f;
        }
    }

    if (!clipName.empty()) {
        std::shared_ptr<Clip> clip = clipManager->Load(clipName, false);
        // The start delay is fade-out minus overlap: 0.5 s and 0.2 s start the new track after 0.3
        // s, while an overlap of -1 s leaves a gap and starts it after 1.5 s.
        bgmChannels[static_cast<std::size_t>(nextBgmChannelIndex)].RequestPlay(
            clip, volume, bgmVolume + masterVolume, loop, 1.0f, fadeOutDuration - overlapDuration, fadeInDuration,
            bgmReserved, silenceDb, false);
    }
    // Swaps the roles even when no clip was requested; `CurrentBgmChannel` relies on the current
    // channel being the other index.
    nextBgmChannelIndex = 1 - nextBgmChannelIndex;
}

bool SoundManager::BgmPlaying() const {
    // Counts a track that is still fading out, unlike `BgmLooping`, which looks at the current
    // channel only.
    return std::any_of(bgmChannels.begin(), bgmChannels.end(), [](const Channel& c) { return c.Playing(); });
}

bool SoundManager::BgmLooping() const {
    // Before the start there are no channels to index.
    if (bgmChannels.empty()) return false;
    const Channel& current = CurrentBgmChannel();
    return current.Playing() && current.Looping();
}

std::string SoundManager::BgmName() const { return bgmChannels.empty() ? std::string() : CurrentBgmChannel().ClipName(); }

// --- effects ---------------------------------------------------------------------------------

int SoundManager::PlaySe(const std::string& name, float volume, bool loop, bool stopSame, float pitch, float delay,
                         bool useNativeAudio) {
    if (!clipManager) return NoChannel;
    int sameIndex = -1;
    int idleIndex = -1;
    int earliestIndex = -1;
    // Loops end at +infinity, so one is the earliest only when nothing else is busy: then none is.
    double earliestEnd = std::numeric_limits<double>::infinity();
    // One pass gathers three candidates, used in this order: a channel already playing the same
    // clip, the first idle one, and the busy one due to end first. With end times 4, 2 and 9 and
    // none idle, index 1 is taken over.
    for (int i = 0; i < static_cast<int>(seChannels.size()); ++i) {
        Channel& channel = seChannels[static_cast<std::size_t>(i)];
        if (channel.Busy()) {
            if (stopSame && channel.ClipName() == name) {
                channel.StopImmediately();
                sameIndex = i;
                break;
            }
            if (channel.EstimatedEndTime() < earliestEnd) {
                earliestEnd = channel.EstimatedEndTime();
                earliestIndex = i;
            }
        } else if (idleIndex < 0) {
            idleIndex = i;
        }
    }
    int chosen = sameIndex >= 0 ? sameIndex : idleIndex >= 0 ? idleIndex : earliestIndex;
    // Reached when there are no effect channels or each of them is busy with a loop.
    if (chosen < 0) return NoChannel;

    std::shared_ptr<Clip> clip = clipManager->Load(name, useNativeAudio);
    // `RequestPlay` stops whatever the channel still held, so a stolen channel needs no separate
    // stop.
    seChannels[static_cast<std::size_t>(chosen)].RequestPlay(clip, volume, seVolume + masterVolume, loop, pitch, delay,
                                                             0.0f, false, silenceDb, useNativeAudio);
    return chosen;
}

int SoundManager::PlaySeIfLouder(const std::string& name, float volume, float pitch, bool useNativeAudio) {
    if (!clipManager) return NoChannel;
    int chosen = -1;
    // Starts at the maximum so that the first channel with the same clip is taken, and later ones
    // only if quieter.
    float threshold = std::numeric_limits<float>::max();
    for (int i = 0; i < static_cast<int>(seChannels.size()); ++i) {
        Channel& channel = seChannels[static_cast<std::size_t>(i)];
        if (!channel.Busy()) {
            chosen = i;
            // An idle channel wins over earlier matches, and the lowest threshold lets practically
            // any level pass.
            threshold = std::numeric_limits<float>::lowest();
            break;
        }
        if (channel.ClipName() == name && channel.Volume() < threshold) {
            chosen = i;
            threshold = channel.Volume();
        }
    }
    // Compares effective levels. With master 0, effects -5 and a request of -3 dB the new sound is
    // at -8 dB: it replaces one at -10 dB but not one at -6 dB.
    if (chosen < 0 || !(threshold < masterVolume + seVolume + volume)) return NoChannel;
    // Stopping first makes this the first idle channel, so the search in `PlaySe` picks the same
    // one again.
    seChannels[static_cast<std::size_t>(chosen)].StopImmediately();
    return PlaySe(name, volume, false, false, pitch, 0.0f, useNativeAudio);
}

SoundManager::Channel* SoundManager::SeChannelAt(int channelIndex) {
    // `NoChannel` is negative and gives null here, so callers can pass on the result of a play
    // call unchecked. An index names the channel, not the sound, which may have been replaced
    // since.
    if (channelIndex < 0 || channelIndex >= static_cast<int>(seChannels.size())) return nullptr;
    return &seChannels[static_cast<std::size_t>(channelIndex)];
}

void SoundManager::SetSePitch(int channelIndex, float pitch) {
    if (Channel* channel = SeChannelAt(channelIndex)) channel->SetPitch(pitch);
}

void SoundManager::SetSeVolume(int channelIndex, float volume) {
    // Sets the level before master and effect volumes are added; a playing channel applies it at
    // its next update.
    if (Channel* channel = SeChannelAt(channelIndex)) channel->SetFadedVolume(volume);
}

void SoundManager::StopSe(int channelIndex, float fadeDuration) {
    if (Channel* channel = SeChannelAt(channelIndex)) channel->Stop(fadeDuration, silenceDb);
}

void SoundManager::StopSe(const std::string& name, float fadeDuration) {
    for (Channel& channel : seChannels)
        if (channel.ClipName() == name) channel.Stop(fadeDuration, silenceDb);
}

// The loop flag stays on the source after a stop, so idle channels can match as well; stopping
// them again changes nothing.
void SoundManager::StopAllLoopSe() {
    for (Channel& channel : seChannels)
        if (channel.Looping()) channel.StopImmediately();
}

void SoundManager::StopAllSe() {
    for (Channel& channel : seChannels) channel.StopImmediately();
}

// --- clips -----------------------------------------------------------------------------------

void SoundManager::Preload(const std::vector<std::string>& names, bool useNativeAudio) {
    for (const std::string& name : names) Preload(name, useNativeAudio);
}

void SoundManager::Preload(const std::string& name, bool useNativeAudio) {
    // Loading takes no reference, so a preloaded clip can be trimmed again once the cache is over
    // its size.
    if (clipManager) clipManager->Load(name, useNativeAudio);
}

void SoundManager::UnloadUnused() {
    if (clipManager) clipManager->UnloadUnused();
}

// False for unknown names and failed loads too, so it does not tell whether a clip is usable.
bool SoundManager::IsClipLoading(const std::string& name) const { return clipManager && clipManager->IsLoading(name); }

bool SoundManager::IsAnyClipLoading(const std::vector<std::string>& names) const {
    return std::any_of(names.begin(), names.end(), [this](const std::string& name) { return IsClipLoading(name); });
}

}  // namespace Norvik
