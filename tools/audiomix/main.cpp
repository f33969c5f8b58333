// audiomix: measures a recording of the game's sound output against the game's log.
//
//   audiomix RECORDING.wav GAME.log STINGER.wav
//
// The recording is OpenAL Soft's wave-file output of a run (scripts/audio-mix.sh makes one);
// the log holds the game's "[GameAudio] <cue> at <seconds>" lines. The recording starts when the
// sound device opens, not when the game's clock does, so the first level's start is lined up with
// the first sound (the music). Prints the peak, whether music sounds throughout every level's
// play, whether every clear has its stinger (STINGER.wav found in the recording by normalised
// cross-correlation near the logged moment), and the loudness of each level. Exits 1 when the
// peak is above -1 dBFS, the music drops out or a stinger is missing.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "engine/audio/WavFile.h"

namespace {

constexpr float kPeakLimitDb = -1.0f;
constexpr float kMusicFloorDb = -45.0f;    ///< a 0.5 s block quieter than this has no music
constexpr float kBlockSeconds = 0.5f;
constexpr float kStingerMatch = 0.5f;      ///< normalised correlation that counts as found
constexpr int kDecimation = 4;             ///< the correlation runs at a quarter of the rate

struct Audio {
    int rate = 0;
    std::vector<float> mono;  ///< channels averaged
    float peak = 0.0f;        ///< largest magnitude over every channel
    double peakAt = 0.0;      ///< seconds into the file
};

bool Read(const char* path, Audio& audio) {
    Engine::WavSound sound;
    std::string error;
    // An hour of 48 kHz sound at the most: far more than any recorded run.
    if (!Engine::ReadWav(path, sound, error, std::int64_t{48000} * 3600)) {
        std::fprintf(stderr, "audiomix: cannot read %s: %s\n", path, error.c_str());
        return false;
    }
    const std::size_t channels = static_cast<std::size_t>(sound.channels);
    audio.rate = sound.sampleRate;
    audio.mono.assign(sound.samples.size() / channels, 0.0f);
    for (std::size_t i = 0; i < sound.samples.size(); ++i) {
        const float value = static_cast<float>(sound.samples[i]) / 32768.0f;
        if (std::abs(value) > audio.peak) {
            audio.peak = std::abs(value);
            audio.peakAt = static_cast<double>(i / channels) / sound.sampleRate;
        }
        audio.mono[i / channels] += value / static_cast<float>(channels);
    }
    return true;
}

float Db(double value) { return value > 0.0 ? static_cast<float>(20.0 * std::log10(value)) : -120.0f; }

double Rms(const std::vector<float>& s, std::size_t from, std::size_t to) {
    to = std::min(to, s.size());
    if (from >= to) return 0.0;
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

/// `signal` at `from` Hz resampled (linearly) to `to` Hz and averaged down by `kDecimation`.
std::vector<float> ForCorrelation(const std::vector<float>& signal, int from, int to) {
    std::vector<float> resampled;
    const double step = static_cast<double>(from) / to;
    for (double at = 0.0; at + 1.0 < static_cast<double>(signal.size()); at += step) {
        const auto i = static_cast<std::size_t>(at);
        const float f = static_cast<float>(at - static_cast<double>(i));
        resampled.push_back(signal[i] * (1.0f - f) + signal[i + 1] * f);
    }
    std::vector<float> out(resampled.size() / kDecimation);
    for (std::size_t i = 0; i < out.size(); ++i)
        for (int k = 0; k < kDecimation; ++k) out[i] += resampled[i * kDecimation + static_cast<std::size_t>(k)] / kDecimation;
    return out;
}

/// The best normalised correlation of `clip` within `signal` for starts in [from, to).
float BestMatch(const std::vector<float>& signal, const std::vector<float>& clip, long from, long to) {
    double clipEnergy = 0.0;
    for (float c : clip) clipEnergy += static_cast<double>(c) * c;
    float best = 0.0f;
    for (long start = std::max(0L, from); start < to && start + static_cast<long>(clip.size()) <= static_cast<long>(signal.size());
         ++start) {
        double dot = 0.0, energy = 0.0;
        for (std::size_t i = 0; i < clip.size(); ++i) {
            const double x = signal[static_cast<std::size_t>(start) + i];
            dot += x * clip[i];
            energy += x * x;
        }
        if (energy > 0.0 && clipEnergy > 0.0) best = std::max(best, static_cast<float>(dot / std::sqrt(energy * clipEnergy)));
    }
    return best;
}

struct Cue {
    std::string what;
    double at;
};

std::vector<Cue> ReadCues(const char* path) {
    std::vector<Cue> cues;
    std::ifstream log(path);
    const std::regex line(R"(\[GameAudio\] (level start|clear|fail) at ([0-9.]+))");
    for (std::string text; std::getline(log, text);) {
        std::smatch m;
        if (std::regex_search(text, m, line)) cues.push_back({m[1].str(), std::stod(m[2].str())});
    }
    return cues;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: audiomix RECORDING.wav GAME.log STINGER.wav\n");
        return 2;
    }
    Audio recording, stinger;
    if (!Read(argv[1], recording) || !Read(argv[3], stinger)) return 2;
    const std::vector<Cue> cues = ReadCues(argv[2]);
    if (cues.empty() || cues.front().what != "level start") {
        std::fprintf(stderr, "audiomix: no level start in %s\n", argv[2]);
        return 2;
    }
    const auto onset = std::find_if(recording.mono.begin(), recording.mono.end(), [](float s) { return std::abs(s) > 0.001f; });
    if (onset == recording.mono.end()) {
        std::fprintf(stderr, "audiomix: the recording is silent\n");
        return 1;
    }
    const double offset = static_cast<double>(onset - recording.mono.begin()) / recording.rate - cues.front().at;
    // The game reopens the sound device after a full-screen ad, and the wave writer then starts
    // its file again: what came before is gone, and lining up would measure the wrong moments.
    const double recorded = static_cast<double>(recording.mono.size()) / recording.rate;
    if (recorded + 1.0 < cues.back().at - cues.front().at) {
        std::fprintf(stderr,
                     "audiomix: the recording (%.1f s) is shorter than the logged play (%.1f s): the device was reopened, "
                     "probably after an ad; measure fewer levels\n",
                     recorded, cues.back().at - cues.front().at);
        return 2;
    }
    const auto sample = [&](double gameSeconds) {
        return static_cast<std::size_t>(std::max(0.0, (gameSeconds + offset) * recording.rate));
    };

    const std::vector<float> signal = ForCorrelation(recording.mono, recording.rate, recording.rate);
    const std::vector<float> clip = ForCorrelation(stinger.mono, stinger.rate, recording.rate);
    const double lowRate = static_cast<double>(recording.rate) / kDecimation;

    bool ok = Db(recording.peak) <= kPeakLimitDb;
    int clears = 0, stingersFound = 0, levels = 0, levelsWithMusic = 0;
    float loudest = -120.0f, quietestLevel = 0.0f;
    std::printf("%-6s %-6s %10s %12s %14s %10s\n", "level", "end", "play (s)", "RMS (dBFS)", "quietest 0.5s", "stinger");
    for (std::size_t i = 0; i < cues.size(); ++i) {
        if (cues[i].what != "level start") continue;
        const auto end = std::find_if(cues.begin() + static_cast<long>(i) + 1, cues.end(), [](const Cue& c) { return c.what != "level start"; });
        if (end == cues.end() || sample(end->at) >= recording.mono.size()) break;  // the run stopped mid-level
        ++levels;
        const std::size_t from = sample(cues[i].at), to = sample(end->at);
        float quietest = 0.0f;
        bool first = true;
        const auto block = static_cast<std::size_t>(kBlockSeconds * recording.rate);
        for (std::size_t b = from; b + block <= to; b += block) {
            const float db = Db(Rms(recording.mono, b, b + block));
            quietest = first ? db : std::min(quietest, db);
            first = false;
        }
        const bool music = !first && quietest >= kMusicFloorDb;
        levelsWithMusic += music;
        std::string found = "-";
        if (end->what == "clear") {
            ++clears;
            const long at = static_cast<long>((end->at + offset) * lowRate);
            const float match = BestMatch(signal, clip, at - static_cast<long>(0.3 * lowRate), at + static_cast<long>(0.6 * lowRate));
            char text[32];
            std::snprintf(text, sizeof text, "%.2f %s", match, match >= kStingerMatch ? "yes" : "NO");
            found = text;
            stingersFound += match >= kStingerMatch;
        }
        const float loudness = Db(Rms(recording.mono, from, to));
        loudest = std::max(loudest, loudness);
        quietestLevel = levels == 1 ? loudness : std::min(quietestLevel, loudness);
        std::printf("%-6d %-6s %10.1f %12.1f %14.1f %10s\n", levels, end->what.c_str(), end->at - cues[i].at, loudness,
                    quietest, found.c_str());
    }
    ok = ok && levels > 0 && levelsWithMusic == levels && stingersFound == clears;
    std::printf("peak: %.2f dBFS (limit %.1f) at %.2f s of game time\n", Db(recording.peak), kPeakLimitDb,
                recording.peakAt - offset);
    if (levels > 0) std::printf("level loudness: %.1f to %.1f dBFS RMS, a spread of %.1f dB\n", quietestLevel, loudest, loudest - quietestLevel);
    std::printf("music present throughout play: %d of %d levels\n", levelsWithMusic, levels);
    std::printf("clears with their stinger: %d of %d\n", stingersFound, clears);
    std::printf("%s\n", ok ? "mix OK" : "mix NOT OK");
    return ok ? 0 : 1;
}
