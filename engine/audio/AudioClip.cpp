#include "engine/audio/AudioClip.h"

#include <limits>
#include <stdexcept>

#include <sndfile.h>

#include "engine/audio/AudioDevice.h"

namespace Engine {

namespace {

/// Longest clip accepted, so a corrupt header cannot ask for gigabytes.
constexpr sf_count_t kMaxFrames = sf_count_t{48000} * 60 * 30;

struct SoundFile {
    SNDFILE* handle = nullptr;
    ~SoundFile() {
        if (handle) sf_close(handle);
    }
};

}  // namespace

AudioClip::AudioClip(std::string name, int channels, int frequency, std::vector<std::int16_t> interleaved)
    : clipName(std::move(name)), channelCount(channels), sampleRate(frequency), pcm(std::move(interleaved)) {
    if (channels < 1 || channels > 2) throw std::invalid_argument("AudioClip: 1 or 2 channels, got " + std::to_string(channels));
    if (frequency <= 0) throw std::invalid_argument("AudioClip: frequency must be positive");
    pcm.resize(pcm.size() - pcm.size() % static_cast<std::size_t>(channels));
}

AudioClip::~AudioClip() { AudioDevice::ReleaseBuffer(buffer, bufferGeneration); }

std::shared_ptr<AudioClip> AudioClip::LoadFromFile(const std::filesystem::path& file, std::string& error) {
    auto clip = Decode(file, error);
    if (!clip) error = file.string() + ": " + error;
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::Decode(const std::filesystem::path& file, std::string& error) {
    SF_INFO info{};
    SoundFile sound;
    sound.handle = sf_open(file.c_str(), SFM_READ, &info);
    if (!sound.handle) {
        error = std::string("cannot read sound: ") + sf_strerror(nullptr);
        return nullptr;
    }
    if (info.channels < 1 || info.channels > 2) {
        error = "unsupported channel count " + std::to_string(info.channels) + " (mono or stereo only)";
        return nullptr;
    }
    if (info.samplerate <= 0 || info.frames < 0 || info.frames > kMaxFrames) {
        error = "implausible sound header (" + std::to_string(info.frames) + " frames at " +
                std::to_string(info.samplerate) + " Hz)";
        return nullptr;
    }
    // Float sources (Vorbis among them) are scaled to the full 16-bit range rather than clipped.
    sf_command(sound.handle, SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_TRUE);
    std::vector<std::int16_t> pcm(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
    sf_count_t read = sf_readf_short(sound.handle, pcm.data(), info.frames);
    if (sf_error(sound.handle) != SF_ERR_NO_ERROR) {
        error = std::string("cannot decode sound: ") + sf_strerror(sound.handle);
        return nullptr;
    }
    if (read <= 0) {
        error = "sound holds no samples";
        return nullptr;
    }
    pcm.resize(static_cast<std::size_t>(read) * static_cast<std::size_t>(info.channels));
    return std::make_shared<AudioClip>(file.stem().string(), info.channels, info.samplerate, std::move(pcm));
}

}  // namespace Engine
