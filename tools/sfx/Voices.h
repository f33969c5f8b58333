#pragma once

// The synthesiser's instruments: short mono signals that the recipes layer into sounds.

#include <vector>

#include "Dsp.h"

namespace Sfx {

/// A plucked string (Karplus-Strong) at `frequency` Hz; `sustain` below 1 shortens the ring.
std::vector<float> Pluck(Rng& rng, float frequency, float seconds, float sustain);
/// Filtered noise with an attack-then-decay envelope.
std::vector<float> Noise(Rng& rng, float seconds, Biquad::Kind kind, float frequency, float q, float attack, float tau);
/// Band-passed noise whose centre glides from `from` to `to` Hz: air rushing past.
std::vector<float> Whoosh(Rng& rng, float seconds, float from, float to, float glideTau, float attack, float tau);
/// A sine whose pitch drops quickly: the body of knocks, thumps and booms.
std::vector<float> Thump(float seconds, float from, float to, float glideTau, float tau);
/// Two-operator FM with a decaying modulation index: struck bars, bells, plucked notes.
std::vector<float> Fm(float seconds, float carrier, float ratio, float index, float indexTau, float attack, float tau);
/// A tiny fragment breaking off: a few milliseconds of band-passed noise in a random register.
std::vector<float> Grain(Rng& rng, float lowHz, float highHz);
std::vector<float> Scaled(std::vector<float> signal, float gain);
/// Fragments scattered over `spread` seconds from `start`, denser and louder at the beginning.
void Crumble(Sound& sound, Rng& rng, int count, float start, float spread, float lowHz, float highHz, float gain);
/// Soft saturation: loud peaks round off instead of clipping.
void Saturate(Sound& sound, float drive);
/// Normalises, saturates softly, fades the edges and sets the final peak.
Sound Finish(Sound sound, float peak);

}  // namespace Sfx
