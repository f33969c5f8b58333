/*
 * Turns a sound file into a PCM clip and guards what a clip may hold. LoadFromFile wraps Decode,
 * which reads through ReadSoundFile, turns away headers and empty sounds with a message, and moves
 * the samples into the constructor. The constructor checks the format again and throws, because it
 * is public and can be reached without Decode.
 */
#include "engine/audio/AudioClip.h"

#include <stdexcept>

#include "engine/audio/AudioDevice.h"

namespace Engine {

namespace {

/// Longest clip accepted, so a corrupt header cannot ask for gigabytes.
constexpr std::int64_t kMaxFrames = std::int64_t{48000} * 60 * 30;

}  // namespace

AudioClip::AudioClip(std::string name, int channels, int frequency, std::vector<std::int16_t> interleaved)
    : clipName(std::move(name)), channelCount(channels), sampleRate(frequency), pcm(std::move(interleaved)) {
    if (channels < 1 || channels > 2) throw std::invalid_argument("AudioClip: 1 or 2 channels, got " + std::to_string(channels));
    if (frequency <= 0) throw std::invalid_argument("AudioClip: frequency must be positive");
    // Drops a trailing partial frame: 7 stereo samples become 6. The channel check has to come
    // first, since a count of 0 would divide by zero here.
    pcm.resize(pcm.size() - pcm.size() % static_cast<std::size_t>(channels));
}

// A clip that never played still has buffer 0, which ReleaseBuffer ignores.
AudioClip::~AudioClip() { AudioDevice::ReleaseBuffer(buffer, bufferGeneration); }

std::shared_ptr<AudioClip> AudioClip::LoadFromFile(const std::filesystem::path& file, std::string& error) {
    auto clip = Decode(file, error);
    if (!clip) error = file.string() + ": " + error;
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::Decode(const std::filesystem::path& file, std::string& error) {
    WavSound sound;
    if (!ReadSoundFile(file, sound, error, kMaxFrames)) {
        error = "cannot read sound: " + error;
        return nullptr;
    }
    if (sound.channels < 1 || sound.channels > 2) {
        error = "unsupported channel count " + std::to_string(sound.channels) + " (mono or stereo only)";
        return nullptr;
    }
    if (sound.sampleRate <= 0) {
        error = "implausible sound header (" + std::to_string(sound.sampleRate) + " Hz)";
        return nullptr;
    }
    if (sound.samples.empty()) {
        error = "sound holds no samples";
        return nullptr;
    }
    return std::make_shared<AudioClip>(file.stem().string(), sound.channels, sound.sampleRate, std::move(sound.samples));
}

}  // namespace Engine
