#pragma once

#include <cstdint>
#include <limits>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "services/HubLinks.h"

namespace Engine {
class AudioSource;
class Transform;
}  // namespace Engine

namespace Norvik {

/// Plays music (BGM) and sound effects (SE) by clip name. Two music channels take turns so one
/// track can fade out while the next fades in; a fixed set of effect channels is shared with a
/// stealing policy; clips load asynchronously from the resources by path into a cache that
/// unloads the least recently requested ones. Every level is in decibels (0 dB = full scale).
/// Ticked by the service hub: `ManualStart` once, `ManualUpdate` every frame.
class SoundManager final : public Engine::Component, public HyperCasual::IHubSoundManager {
public:
    /// Passed as the overlap: the next track starts when the current one ends.
    static constexpr float OverlapDurationUntilEnd = -std::numeric_limits<float>::infinity();
    /// Returned by the effect calls when no channel plays the sound.
    static constexpr int NoChannel = -2147483647;

    class Clip;

    /// One audio source on a child object of the manager, with its requested level and fade.
    class Channel {
    public:
        Channel(Engine::Transform* parent, const std::string& name);

        bool Playing() const { return playing; }
        const std::shared_ptr<Clip>& GetClip() const { return clip; }
        float BaseVolume = 0.0f;  ///< requested level, dB, at most 0
        /// Effective level last applied (faded level + modifier), dB.
        float Volume() const { return volume; }
        /// End of a non-looping play on the real-time clock, seconds; +infinity for a loop.
        double EstimatedEndTime() const { return estimatedEndTime; }

        bool Busy() const { return playRequested || playing; }
        /// The held clip's name; empty when it holds none.
        std::string ClipName() const;
        float Time() const;
        bool Looping() const;
        bool Paused() const { return paused; }
        float FadedVolume() const { return fadedVolume; }
        float FadeSpeed() const { return fadeSpeed; }
        Engine::AudioSource* Source() const { return source.get(); }

        void RequestPlay(std::shared_ptr<Clip> clip, float baseVolume, float volumeModifier, bool loop, float pitch,
                         float delay, float fadeDuration, bool startWithPaused, float silenceDb, bool useNativeAudio);
        void Update(float deltaTime, float volumeModifier, float silenceDb);
        /// Fades out to `silenceDb` over `fadeDuration` seconds; 0 stops at the next update.
        void Stop(float fadeDuration, float silenceDb);
        void StopImmediately();
        void SetPitch(float pitch);
        void SetFadedVolume(float decibel) { fadedVolume = decibel; }
        void EndPause() { paused = false; }
        /// Releases the clip and destroys the source's object.
        void Dispose();

    private:
        void ReleaseClip();

        Engine::Ref<Engine::AudioSource> source;
        std::shared_ptr<Clip> clip;
        bool playing = false;
        float volume = 0.0f;
        double estimatedEndTime = 0.0;
        bool playRequested = false;
        bool actuallyStarted = false;  ///< the play position has moved since the start
        float delay = 0.0f;            ///< seconds left before the start
        float fadeSpeed = 0.0f;        ///< dB per second; 0 = no fade
        float fadedVolume = 0.0f;      ///< dB, before the modifier
        bool paused = false;           ///< held (a reserved track)
        float lastTime = 0.0f;         ///< last observed play position, seconds
    };

    /// A clip of the cache: its load, its result or error, and how many channels hold it.
    class Clip {
    public:
        Clip(std::string name, std::shared_ptr<Engine::ResourceRequest<Engine::AudioClip>> loadRequest,
             bool useNativeAudio);

        int referenceCount = 0;
        std::shared_ptr<Engine::ResourceRequest<Engine::AudioClip>> loadRequest;
        bool useNativeAudio = false;

        const std::string& Name() const { return name; }
        /// Why the load failed; empty while loading or after a success.
        const std::optional<std::string>& Exception() const { return exception; }
        const std::shared_ptr<const Engine::AudioClip>& LoadedClip() const { return loadedClip; }
        bool Referenced() const { return referenceCount > 0; }
        bool Loading() const { return !loadedClip && !exception; }
        /// Seconds; 0 while there is no sound clip.
        float Length() const { return loadedClip ? loadedClip->length() : 0.0f; }

        /// Takes the result of a finished load.
        void Update();
        /// Drops the loaded sound so the resources can free it.
        void Release();

    private:
        friend class SoundManager;
        std::string name;
        std::optional<std::string> exception;
        std::shared_ptr<const Engine::AudioClip> loadedClip;
        std::list<std::shared_ptr<Clip>>::iterator listNode;  ///< place in the recency order
    };

    /// The clip cache, most recently requested first.
    class ClipManager {
    public:
        ClipManager(const std::string& assetRootPath, int cacheSize);

        /// The cached clip, moved to the front; else a new one whose load starts now.
        std::shared_ptr<Clip> Load(const std::string& name, bool useNativeAudio);
        /// Polls the loads, then unloads unreferenced clips from the back beyond the cache size.
        void Update();
        void UnloadUnused();
        /// Drops one reference of a caller; unloads the clip once nothing holds it.
        void TryUnload(const std::string& name);
        bool IsLoading(const std::string& name) const;
        float GetClipLength(const std::string& name) const;
        /// The cached clip of that name, or null.
        const Clip* Find(const std::string& name) const;
        /// Names from the most to the least recently requested.
        std::vector<std::string> RankedNames() const;
        int Count() const { return static_cast<int>(clips.size()); }
        void Dispose();

    private:
        void Unload(Clip& clip);

        std::unordered_map<std::string, std::shared_ptr<Clip>> clips;
        std::list<std::shared_ptr<Clip>> rankedClips;
        int cacheSize;
        std::string rootPath;
    };

    // Settings
    int seChannelCount = 4;       ///< number of effect channels
    float masterVolume = 0.0f;    ///< dB, added to every channel's level
    float bgmVolume = 0.0f;       ///< dB, added to music levels
    float seVolume = 0.0f;        ///< dB, added to effect levels
    std::string assetRootPath;    ///< resource folder of the clips; empty = the root
    float silenceDb = -80.0f;     ///< level treated as silence, dB
    int clipCacheSize = 32;       ///< clips kept before unreferenced ones are unloaded

    /// The started manager, or null.
    static SoundManager* Instance() { return instance; }

    void ManualStart() override;
    void ManualUpdate(float deltaTime) override;
    void Dispose();

    // Music
    void PlayBgm(const std::string& name, float volume = 0.0f, bool loop = true, float fadeOutDuration = 0.5f,
                 float fadeInDuration = 0.0f, float overlapDuration = 0.0f, bool ignoreSame = true);
    /// Queues a track that starts when the current one ends.
    void ReserveBgm(const std::string& name, float volume = 0.0f, bool loop = true, float fadeInDuration = 0.0f,
                    bool ignoreSame = true);
    void StopBgm(float fadeDuration = 0.5f);

    // Effects; each returns the channel index, or `NoChannel`.
    int PlaySe(const std::string& name, float volume = 0.0f, bool loop = false, bool stopSame = true,
               float pitch = 1.0f, float delay = 0.0f, bool useNativeAudio = false);
    /// Plays only on an idle channel, or over the quietest channel playing the same clip when
    /// this play would be louder.
    int PlaySeIfLouder(const std::string& name, float volume = 0.0f, float pitch = 1.0f, bool useNativeAudio = false);
    void SetSePitch(int channelIndex, float pitch);
    void SetSeVolume(int channelIndex, float volume);
    void StopSe(int channelIndex, float fadeDuration = 0.0f);
    void StopSe(const std::string& name, float fadeDuration = 0.0f);
    void StopAllLoopSe();
    void StopAllSe();
    void StopAll(bool immediately = false);

    /// Moves the master level linearly to `targetVolume` over `duration` seconds and holds it.
    void FadeMasterVolume(float targetVolume, float duration);

    // Clips
    void Preload(const std::vector<std::string>& names, bool useNativeAudio);
    void Preload(const std::string& name, bool useNativeAudio);
    void UnloadUnused();
    bool IsClipLoading(const std::string& name) const;
    bool IsAnyClipLoading(const std::vector<std::string>& names) const;

    // Properties
    float MasterVolume() const { return masterVolume; }
    /// Cancels a running master fade.
    void SetMasterVolume(float decibel);
    float BgmVolume() const { return bgmVolume; }
    void SetBgmVolume(float decibel) { bgmVolume = decibel; }
    float SeVolume() const { return seVolume; }
    void SetSeVolume(float decibel) { seVolume = decibel; }
    float SilenceThresholdDb() const { return silenceDb; }
    void SetSilenceThresholdDb(float decibel) { silenceDb = decibel; }
    bool BgmPlaying() const;
    bool BgmLooping() const;
    /// The current track's clip name; empty when none.
    std::string BgmName() const;

    const std::vector<Channel>& SeChannels() const { return seChannels; }
    const std::vector<Channel>& BgmChannels() const { return bgmChannels; }
    const ClipManager* GetClipManager() const { return clipManager.get(); }

    static float ToDecibel(float value);
    static float FromDecibel(float decibel);

    void Describe(Engine::Fields& f) override;
    void OnDestroy() override;

private:
    void PlayBgmInternal(const std::string& clipName, float volume, bool loop, float fadeOutDuration,
                         float fadeInDuration, float overlapDuration, bool ignoreSame);
    Channel& CurrentBgmChannel() { return bgmChannels[static_cast<std::size_t>(1 - nextBgmChannelIndex)]; }
    const Channel& CurrentBgmChannel() const { return bgmChannels[static_cast<std::size_t>(1 - nextBgmChannelIndex)]; }
    Channel* SeChannelAt(int channelIndex);

    static SoundManager* instance;

    std::vector<Channel> seChannels;
    std::vector<Channel> bgmChannels;
    int nextBgmChannelIndex = 0;  ///< music channel of the next track; the current one is the other
    std::unique_ptr<ClipManager> clipManager;
    bool bgmReserved = false;     ///< a reserved track waits for the current one to end
    float masterVolumeFadeStart = 0.0f;
    float masterVolumeFadeDuration = 0.0f;
    float masterVolumeFadeTarget = 0.0f;
    float masterVolumeFadeTimer = 0.0f;
};

}  // namespace Norvik
