#include "Voices.h"

#include <algorithm>

namespace Sfx {

/// A plucked string (Karplus-Strong): a burst of soft noise circulating in a delay line one period
/// long, averaged each pass, so the high harmonics die first as on a real string.
std::vector<float> Pluck(Rng& rng, float frequency, float seconds, float sustain) {
    std::vector<float> line(static_cast<std::size_t>(std::max(2, static_cast<int>(kSampleRate / frequency))));
    Biquad soften(Biquad::Kind::LowPass, 1400.0f, 0.7f);
    for (float& s : line) s = soften.Process(rng.Bipolar());
    std::vector<float> out(static_cast<std::size_t>(Frames(seconds)));
    std::size_t at = 0;
    for (float& s : out) {
        std::size_t next = (at + 1) % line.size();
        s = line[at];
        line[at] = sustain * 0.5f * (line[at] + line[next]);
        at = next;
    }
    return out;
}

/// Filtered noise with an attack-then-decay envelope.
std::vector<float> Noise(Rng& rng, float seconds, Biquad::Kind kind, float frequency, float q, float attack,
                         float tau) {
    Biquad filter(kind, frequency, q);
    return Render(seconds, [&](float t) { return filter.Process(rng.Bipolar()) * Envelope(t, attack, tau); });
}

/// Band-passed noise whose centre glides from `from` to `to` Hz: air rushing past.
std::vector<float> Whoosh(Rng& rng, float seconds, float from, float to, float glideTau, float attack, float tau) {
    Biquad filter(Biquad::Kind::BandPass, from, 1.2f);
    int n = 0;
    return Render(seconds, [&](float t) {
        if (n++ % 32 == 0) filter.Tune(Glide(t, from, to, glideTau), 1.2f);
        return filter.Process(rng.Bipolar()) * Envelope(t, attack, tau);
    });
}

/// A sine whose pitch drops quickly: the body of knocks, thumps and booms.
std::vector<float> Thump(float seconds, float from, float to, float glideTau, float tau) {
    float phase = 0.0f;
    return Render(seconds, [&](float t) {
        phase += kTwoPi * Glide(t, from, to, glideTau) / kSampleRate;
        return std::sin(phase) * Envelope(t, 0.002f, tau);
    });
}

/// Two-operator FM: a modulator at `ratio` times the carrier whose depth decays with `indexTau`,
/// bright at the start and mellow as it fades, like a struck bar or a plucked note.
std::vector<float> Fm(float seconds, float carrier, float ratio, float index, float indexTau, float attack, float tau) {
    return Render(seconds, [&](float t) {
        float modulator = std::sin(kTwoPi * carrier * ratio * t) * index * std::exp(-t / indexTau);
        return std::sin(kTwoPi * carrier * t + modulator) * Envelope(t, attack, tau);
    });
}

/// A tiny fragment breaking off: a few milliseconds of band-passed noise in a random register.
std::vector<float> Grain(Rng& rng, float lowHz, float highHz) {
    float seconds = rng.Range(0.015f, 0.045f);
    float centre = lowHz * std::pow(highHz / lowHz, rng.Uniform());
    return Noise(rng, seconds, Biquad::Kind::BandPass, centre, rng.Range(2.0f, 5.0f), 0.001f, seconds / 3.0f);
}

std::vector<float> Scaled(std::vector<float> signal, float gain) {
    for (float& s : signal) s *= gain;
    return signal;
}

/// Fragments scattered over `spread` seconds from `start`, denser and louder at the beginning.
void Crumble(Sound& sound, Rng& rng, int count, float start, float spread, float lowHz, float highHz, float gain) {
    for (int i = 0; i < count; ++i) {
        float u = rng.Uniform();
        float at = start + spread * u * u;
        sound.Mix(Scaled(Grain(rng, lowHz, highHz), gain * (1.0f - 0.7f * u) * rng.Range(0.5f, 1.0f)), at);
    }
}

/// Soft saturation: loud peaks round off instead of clipping.
void Saturate(Sound& sound, float drive) {
    for (float& s : sound.samples) s = std::tanh(s * drive) / std::tanh(drive);
}

Sound Finish(Sound sound, float peak) {
    sound.Normalise(1.0f);
    Saturate(sound, 1.5f);
    sound.FadeEdges(0.002f, 0.02f);
    sound.Normalise(peak);
    return sound;
}

}  // namespace Sfx
