/*
 * Supplies the noise, filtering and mixing steps behind a sound. A generator seeded from a name
 * drives noise through a filter sample by sample, and the resulting mono signals are added into
 * one buffer, which is then scaled and faded in place. Generator and filter both carry state from
 * call to call, so the order of calls shapes the result.
 */
#include "Dsp.h"

#include <algorithm>

namespace Sfx {

Rng Rng::ForName(std::string_view name) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (char c : name) {
        // Without the cast, bytes above 127 would sign-extend where char is signed, and the seed
        // would differ between platforms.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ull;
    }
    return Rng(hash);
}

std::uint64_t Rng::Next() {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 0x2545F4914F6CDD1Dull;
}

// The top 24 bits fit a float exactly, so the largest result is (2^24 - 1) / 2^24 and never rounds
// up to 1.
float Rng::Uniform() { return static_cast<float>(Next() >> 40) / static_cast<float>(1ull << 24); }

void Biquad::Tune(float frequency, float q) {
    // The clamp tops out at 9922.5 Hz, below half the sample rate, where the design stops working.
    float w = kTwoPi * std::clamp(frequency, 10.0f, 0.45f * kSampleRate) / kSampleRate;
    float cosw = std::cos(w);
    float alpha = std::sin(w) / (2.0f * q);
    float a0 = 1.0f + alpha;
    switch (kind) {
        case Kind::LowPass:
            b0 = (1.0f - cosw) / 2.0f;
            b1 = 1.0f - cosw;
            b2 = b0;
            break;
        case Kind::HighPass:
            b0 = (1.0f + cosw) / 2.0f;
            b1 = -(1.0f + cosw);
            b2 = b0;
            break;
        case Kind::BandPass:  // constant 0 dB peak gain
            b0 = alpha;
            b1 = 0.0f;
            b2 = -alpha;
            break;
    }
    b0 /= a0;
    b1 /= a0;
    b2 /= a0;
    a1 = -2.0f * cosw / a0;
    a2 = (1.0f - alpha) / a0;
}

float Biquad::Process(float x) {
    float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}

void Sound::Mix(const std::vector<float>& signal, float start, float pan, bool wrap) {
    int frames = FrameCount();
    int first = Frames(start);
    float angle = std::clamp(pan, 0.0f, 1.0f) * std::numbers::pi_v<float> / 2.0f;
    // At pan 0.5 both gains are 0.707, and the sqrt2 factor below brings them to 1, so a centred
    // signal is as loud as in a mono sound.
    float gains[2] = {std::cos(angle), std::sin(angle)};
    for (std::size_t i = 0; i < signal.size(); ++i) {
        int frame = first + static_cast<int>(i);
        if (wrap) frame %= frames;
        else if (frame >= frames) break;
        if (channels == 1) {
            samples[static_cast<std::size_t>(frame)] += signal[i];
        } else {
            for (int c = 0; c < 2; ++c) samples[static_cast<std::size_t>(frame * 2 + c)] += signal[i] * gains[c] * std::numbers::sqrt2_v<float>;
        }
    }
}

void Sound::Normalise(float peak) {
    float largest = 0.0f;
    for (float s : samples) largest = std::max(largest, std::abs(s));
    // Silence stays silent instead of dividing by zero.
    if (largest <= 0.0f) return;
    for (float& s : samples) s *= peak / largest;
}

void Sound::FadeEdges(float fadeIn, float fadeOut) {
    int frames = FrameCount();
    int in = std::min(frames, Frames(fadeIn));
    int out = std::min(frames, Frames(fadeOut));
    for (int f = 0; f < frames; ++f) {
        float gain = 1.0f;
        if (f < in) gain = static_cast<float>(f) / static_cast<float>(in);
        // Where the fades overlap the smaller gain wins. The last frame gets exactly 0.
        if (f >= frames - out) gain = std::min(gain, static_cast<float>(frames - 1 - f) / static_cast<float>(out));
        for (int c = 0; c < channels; ++c) samples[static_cast<std::size_t>(f * channels + c)] *= gain;
    }
}

}  // namespace Sfx
