#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/SoundFile.h"
#include "engine/resources/Resources.h"

namespace Engine {

/// Decoded sound: 16-bit PCM, mono or stereo, interleaved. Immutable once made, so a clip
/// decoded on a worker thread can be handed to the main thread as is. The OpenAL buffer is made
/// on the main thread the first time the clip plays (and again after a device reset).
class AudioClip {
public:
    AudioClip(std::string name, int channels, int frequency, std::vector<std::int16_t> interleaved);
    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    /// Decodes a sound file (16-bit PCM WAV; see `SoundFileExtensions`); null with `error` naming
    /// the file and the problem.
    static std::shared_ptr<AudioClip> LoadFromFile(const std::filesystem::path& file, std::string& error);
    /// As `LoadFromFile`, with `error` saying only what is wrong (the caller names the file).
    static std::shared_ptr<AudioClip> Decode(const std::filesystem::path& file, std::string& error);

    const std::string& name() const { return clipName; }
    int channels() const { return channelCount; }
    /// Sample frames per second.
    int frequency() const { return sampleRate; }
    /// Sample frames per channel.
    int samples() const { return static_cast<int>(pcm.size()) / channelCount; }
    /// Seconds.
    float length() const { return static_cast<float>(samples()) / static_cast<float>(sampleRate); }
    /// Interleaved frames, `samples() * channels()` values.
    const std::vector<std::int16_t>& data() const { return pcm; }

private:
    friend class AudioDevice;

    std::string clipName;
    int channelCount;
    int sampleRate;
    std::vector<std::int16_t> pcm;

    // Owned by the audio device, main thread only.
    mutable unsigned buffer = 0;
    mutable int bufferGeneration = 0;
};

template <>
struct ResourceLoader<AudioClip> {
    static constexpr bool threadSafe = true;
    static std::vector<std::string> Extensions() { return SoundFileExtensions(); }
    static std::shared_ptr<AudioClip> Load(const std::filesystem::path& file, std::string& error) {
        return AudioClip::Decode(file, error);
    }
};

}  // namespace Engine
