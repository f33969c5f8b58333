#pragma once

// Small signal-processing kit of the sound synthesiser: seeded noise, filters, envelopes and a
// buffer that notes are mixed into. Everything is a plain function of its inputs and the seed,
// so a build always produces the same files.

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string_view>
#include <vector>

namespace Sfx {

// 22.05 kHz: the sounds carry little above 10 kHz, and half the rate is half the download.
constexpr int kSampleRate = 22050;
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

/// xorshift64* noise; the same seed gives the same sequence on every machine.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state(seed ? seed : 0x9E3779B97F4A7C15ull) {}
    /// Seeded by the FNV-1a hash of a name, so each sound has its own stable noise.
    static Rng ForName(std::string_view name);

    std::uint64_t Next();
    /// Uniform in [0, 1).
    float Uniform();
    /// Uniform in [lo, hi).
    float Range(float lo, float hi) { return lo + (hi - lo) * Uniform(); }
    /// Uniform in [-1, 1).
    float Bipolar() { return Range(-1.0f, 1.0f); }

private:
    std::uint64_t state;
};

/// Second-order filter section (the usual "audio EQ cookbook" designs), direct form I.
class Biquad {
public:
    enum class Kind { LowPass, HighPass, BandPass };

    Biquad(Kind kind, float frequency, float q) : kind(kind) { Tune(frequency, q); }
    /// Moves the corner or centre frequency without clearing the filter's memory (sweeps).
    void Tune(float frequency, float q);
    float Process(float x);

private:
    Kind kind;
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

/// Exponential decay with time constant `tau` seconds, after a linear attack of `attack` seconds.
inline float Envelope(float t, float attack, float tau) {
    if (t < 0.0f) return 0.0f;
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / tau);
}

/// Exponential glide from `from` to `to` Hz with time constant `tau`.
inline float Glide(float t, float from, float to, float tau) { return to + (from - to) * std::exp(-t / tau); }

inline float MidiToHz(float note) { return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f); }

inline int Frames(float seconds) { return static_cast<int>(std::lround(seconds * kSampleRate)); }

/// Interleaved float samples, nominally in [-1, 1].
struct Sound {
    int channels = 1;
    std::vector<float> samples;

    Sound(int channels, float seconds)
        : channels(channels), samples(static_cast<std::size_t>(Frames(seconds)) * static_cast<std::size_t>(channels)) {}
    int FrameCount() const { return static_cast<int>(samples.size()) / channels; }

    /// Adds a mono signal starting at `start` seconds with equal-power panning (0 left .. 1
    /// right; mono sounds ignore it). With `wrap` the tail continues from the beginning, which
    /// is how a loop stays seamless.
    void Mix(const std::vector<float>& signal, float start, float pan = 0.5f, bool wrap = false);
    /// Scales the largest magnitude to `peak`.
    void Normalise(float peak);
    /// Short linear fades at both ends so a one-shot starts and ends at silence.
    void FadeEdges(float fadeIn, float fadeOut);
};

/// A mono signal of `seconds`, each sample from `sample(t)`, t in seconds.
template <class F>
std::vector<float> Render(float seconds, F&& sample) {
    std::vector<float> out(static_cast<std::size_t>(Frames(seconds)));
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = sample(static_cast<float>(i) / kSampleRate);
    return out;
}

}  // namespace Sfx
