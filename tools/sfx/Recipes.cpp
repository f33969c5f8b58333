/*
 * Builds each clip by layering short synthesised signals into one buffer, and lists the builders
 * by name in a table. An effect mixes its layers at small offsets and ends in Finish, which
 * normalises before saturating, so layer gains matter only relative to each other. The music is
 * mixed with wrap-around and skips Finish. Layers draw from one shared generator in statement
 * order, so adding or moving a noise layer changes the noise of those after it.
 */
#include "Recipes.h"

#include <algorithm>
#include <array>

#include "Voices.h"

namespace Sfx {

namespace {

// --- effects -------------------------------------------------------------------------------------

Sound BowRelease(Rng& rng) {
    // The buffer length is a hard limit, since Mix drops whatever runs past it without wrap. The
    // longest layer here, the 0.5 s pluck, fills it exactly.
    Sound sound(1, 0.5f);
    sound.Mix(Scaled(Pluck(rng, 98.0f, 0.5f, 0.994f), 0.7f), 0.0f);
    sound.Mix(Scaled(Pluck(rng, 196.5f, 0.3f, 0.985f), 0.25f), 0.0f);
    // Starts 5 ms in, so the plucks and the 10 ms noise burst are heard first.
    sound.Mix(Scaled(Whoosh(rng, 0.35f, 1900.0f, 450.0f, 0.09f, 0.012f, 0.07f), 0.9f), 0.005f);
    sound.Mix(Scaled(Noise(rng, 0.01f, Biquad::Kind::LowPass, 3000.0f, 0.7f, 0.0005f, 0.002f), 0.4f), 0.0f);
    return Finish(std::move(sound), 0.85f);
}

Sound ArrowStick(Rng& rng) {
    Sound sound(1, 0.4f);
    sound.Mix(Scaled(Thump(0.2f, 190.0f, 75.0f, 0.03f, 0.05f), 0.8f), 0.0f);
    sound.Mix(Scaled(Noise(rng, 0.15f, Biquad::Kind::BandPass, 480.0f, 6.0f, 0.001f, 0.045f), 1.4f), 0.0f);
    sound.Mix(Scaled(Noise(rng, 0.08f, Biquad::Kind::BandPass, 1300.0f, 8.0f, 0.0005f, 0.02f), 0.8f), 0.0f);
    // The shaft quivering after it stuck.
    sound.Mix(Render(0.35f, [](float t) {
                  // Swings between 0 and 1, so the 310 Hz tone swells and vanishes 27 times a
                  // second.
                  float wobble = 0.5f + 0.5f * std::sin(kTwoPi * 27.0f * t);
                  return 0.12f * std::sin(kTwoPi * 310.0f * t) * wobble * Envelope(t, 0.01f, 0.09f);
              }),
              0.012f);
    return Finish(std::move(sound), 0.85f);
}

Sound ArrowImpact(Rng& rng) {
    Sound sound(1, 0.4f);
    sound.Mix(Scaled(Noise(rng, 0.12f, Biquad::Kind::BandPass, 2400.0f, 1.4f, 0.0005f, 0.022f), 1.2f), 0.0f);
    sound.Mix(Scaled(Thump(0.15f, 320.0f, 150.0f, 0.02f, 0.04f), 0.7f), 0.0f);
    // Eight grains start between 0.01 and 0.19 s. The longest grain lasts 45 ms, so the last one
    // ends well inside the 0.4 s buffer.
    Crumble(sound, rng, 8, 0.01f, 0.18f, 1200.0f, 4000.0f, 0.5f);
    return Finish(std::move(sound), 0.85f);
}

Sound ArrowReflect(Rng& rng) {
    Sound sound(1, 0.6f);
    // The ricochet's whine: a bright struck-metal tone whose pitch rises as the arrow flies off.
    float phase = 0.0f;
    // The lambda keeps a running phase, which works because Render calls it once per sample in
    // time order.
    sound.Mix(Render(0.55f,
                     [&](float t) {
                         float f = Glide(t, 1700.0f, 2600.0f, 0.12f);
                         // Summing the phase step by step makes the heard pitch equal f.
                         // Multiplying a changing f by t would overshoot the glide. After 0.12 s f
                         // is about 2269 Hz, 63 percent of the way up.
                         phase += kTwoPi * f / kSampleRate;
                         // Derived from the same phase, the modulator stays at 2.76 times the
                         // gliding pitch. That ratio is not a whole number, which gives the
                         // metallic partials, and they fade within a few multiples of 0.05 s.
                         float modulator = std::sin(phase * 2.76f) * 1.6f * std::exp(-t / 0.05f);
                         return 0.5f * std::sin(phase + modulator) * Envelope(t, 0.001f, 0.14f);
                     }),
              0.004f);
    sound.Mix(Scaled(Noise(rng, 0.03f, Biquad::Kind::HighPass, 3500.0f, 0.7f, 0.0003f, 0.006f), 1.0f), 0.0f);
    sound.Mix(Scaled(Thump(0.08f, 600.0f, 300.0f, 0.01f, 0.015f), 0.4f), 0.0f);
    return Finish(std::move(sound), 0.8f);
}

Sound ArrowObstacleHit(Rng& rng) {
    Sound sound(1, 0.35f);
    // A dull knock on something that does not give way: no quiver, a few chips flying off.
    sound.Mix(Scaled(Thump(0.16f, 260.0f, 110.0f, 0.015f, 0.035f), 0.9f), 0.0f);
    sound.Mix(Scaled(Noise(rng, 0.1f, Biquad::Kind::LowPass, 1800.0f, 0.8f, 0.0005f, 0.018f), 1.0f), 0.0f);
    // Fewer and quieter grains than in ArrowImpact, over a shorter spread, keep the knock in
    // front.
    Crumble(sound, rng, 5, 0.008f, 0.12f, 1500.0f, 5000.0f, 0.35f);
    return Finish(std::move(sound), 0.8f);
}

Sound VoxelBreak(Rng& rng) {
    Sound sound(1, 0.55f);
    sound.Mix(Scaled(Thump(0.2f, 240.0f, 120.0f, 0.03f, 0.045f), 0.8f), 0.0f);
    sound.Mix(Scaled(Noise(rng, 0.2f, Biquad::Kind::BandPass, 900.0f, 1.5f, 0.001f, 0.04f), 0.8f), 0.0f);
    // Crumble squares its random position, so a draw of 0.5 lands at 0.005 + 0.38 * 0.25 = 0.1 s
    // rather than halfway, and most grains fall early.
    Crumble(sound, rng, 16, 0.005f, 0.38f, 700.0f, 3500.0f, 0.6f);
    return Finish(std::move(sound), 0.85f);
}

Sound ChunkBreak(Rng& rng) {
    Sound sound(1, 1.0f);
    sound.Mix(Scaled(Thump(0.4f, 120.0f, 48.0f, 0.05f, 0.1f), 0.9f), 0.0f);
    sound.Mix(Scaled(Noise(rng, 0.8f, Biquad::Kind::LowPass, 650.0f, 0.8f, 0.004f, 0.18f), 1.2f), 0.0f);
    // Two grain layers split the range: a louder low one from the first frame, and a quieter high
    // one 20 ms later.
    Crumble(sound, rng, 30, 0.0f, 0.75f, 400.0f, 1800.0f, 0.55f);
    Crumble(sound, rng, 20, 0.02f, 0.6f, 1500.0f, 4500.0f, 0.35f);
    return Finish(std::move(sound), 0.88f);
}

Sound CannonLaunch(Rng& rng) {
    Sound sound(1, 0.8f);
    sound.Mix(Scaled(Thump(0.6f, 95.0f, 42.0f, 0.06f, 0.16f), 1.0f), 0.0f);
    Biquad muffle(Biquad::Kind::LowPass, 1600.0f, 0.7f);
    int n = 0;
    sound.Mix(Render(0.5f, [&](float t) {
                  // Retunes every 32 samples, about 1.5 ms, which sounds continuous without a sine
                  // and cosine per sample. Tune keeps the filter's memory, so the steps do not
                  // restart it. After 0.05 s the corner has dropped from 1600 to about 778 Hz.
                  if (n++ % 32 == 0) muffle.Tune(Glide(t, 1600.0f, 300.0f, 0.05f), 0.7f);
                  return 0.9f * muffle.Process(rng.Bipolar()) * Envelope(t, 0.001f, 0.07f);
              }),
              0.0f);
    sound.Mix(Scaled(Whoosh(rng, 0.6f, 1400.0f, 500.0f, 0.2f, 0.03f, 0.15f), 0.35f), 0.02f);
    return Finish(std::move(sound), 0.88f);
}

Sound CannonExplosion(Rng& rng) {
    Sound sound(1, 1.6f);
    sound.Mix(Scaled(Thump(1.0f, 75.0f, 32.0f, 0.08f, 0.28f), 1.0f), 0.0f);
    // A gain above 1 is fine here, because Finish scales the whole mix to a peak of 1 before it
    // saturates.
    sound.Mix(Scaled(Noise(rng, 1.5f, Biquad::Kind::LowPass, 420.0f, 0.8f, 0.005f, 0.42f), 1.6f), 0.0f);
    sound.Mix(Scaled(Noise(rng, 0.3f, Biquad::Kind::BandPass, 1000.0f, 1.0f, 0.001f, 0.07f), 0.7f), 0.0f);
    Crumble(sound, rng, 50, 0.03f, 1.0f, 600.0f, 4000.0f, 0.3f);
    return Finish(std::move(sound), 0.9f);
}

Sound UiClick(Rng& rng) {
    Sound sound(1, 0.09f);
    // As long as the buffer itself; with a decay of 16 ms the tone has fallen below 1 percent by
    // the end.
    sound.Mix(Fm(0.09f, 1400.0f, 2.0f, 0.8f, 0.01f, 0.001f, 0.016f), 0.0f);
    sound.Mix(Scaled(Thump(0.06f, 900.0f, 650.0f, 0.01f, 0.012f), 0.5f), 0.0f);
    sound.Mix(Scaled(Noise(rng, 0.005f, Biquad::Kind::HighPass, 4000.0f, 0.7f, 0.0003f, 0.001f), 0.15f), 0.0f);
    return Finish(std::move(sound), 0.6f);
}

// --- music ---------------------------------------------------------------------------------------

/// Two bars at 120 beats a minute over C - Am - F - G. Every note is mixed with wrap-around, so
/// tails that run past the end sound again at the start and the loop has no seam.
Sound MusicLoop(Rng& rng) {
    constexpr float beat = 0.5f;
    constexpr int beats = 8;
    // Four seconds, or 88200 frames. This length is the wrap point, so it has to stay a whole
    // number of beats for the rhythm to carry across the seam.
    Sound music(2, beat * beats);
    struct Chord {
        int root;                 // MIDI note of the bass
        std::array<int, 3> tones;  // MIDI notes of the arpeggio
    };
    // The tones are ordered so that each voice moves at most four semitones from one chord to the
    // next, including the step from the last back to the first.
    const std::array<Chord, 4> chords{{{36, {60, 64, 67}}, {33, {57, 60, 64}}, {29, {57, 60, 65}}, {31, {59, 62, 67}}}};

    for (int c = 0; c < 4; ++c) {
        const Chord& chord = chords[static_cast<std::size_t>(c)];
        // Each chord lasts two beats, so the chords start at 0, 1, 2 and 3 s.
        float at = static_cast<float>(c) * 2.0f * beat;
        // Bass: a round sine with a touch of second harmonic, on each beat.
        for (int b = 0; b < 2; ++b) {
            float f = MidiToHz(static_cast<float>(chord.root));
            music.Mix(Render(0.48f,
                             [&](float t) {
                                 float tone = std::sin(kTwoPi * f * t) + 0.25f * std::sin(kTwoPi * 2.0f * f * t);
                                 return 0.32f * tone * Envelope(t, 0.006f, 0.22f);
                             }),
                      at + static_cast<float>(b) * beat, 0.5f, true);
        }
        // Pad: the chord held softly, each tone as two slightly detuned sines.
        for (int tone : chord.tones) {
            // The pad sits an octave below the arpeggio: tone 60 sounds as note 48, about 131 Hz.
            float f = MidiToHz(static_cast<float>(tone - 12));
            // The pad outlasts its chord by 0.3 s and fades over exactly that time, overlapping
            // the next chord's rise. The last pad fades over the start of the loop.
            music.Mix(Render(2.0f * beat + 0.3f,
                             [&](float t) {
                                 float swell = std::min(1.0f, t / 0.15f) * std::min(1.0f, (2.0f * beat + 0.3f - t) / 0.3f);
                                 // The two sines differ by 0.4 percent, about 0.5 Hz at 131 Hz, so
                                 // they beat slowly, once in roughly two seconds.
                                 return 0.035f * swell * (std::sin(kTwoPi * f * 0.998f * t) + std::sin(kTwoPi * f * 1.002f * t));
                             }),
                      at, tone % 2 ? 0.35f : 0.65f, true);
        }
        // Arpeggio in eighths, FM plucks with a ping-pong echo.
        for (int step = 0; step < 4; ++step) {
            // The fourth step returns to the first tone an octave up: 60, 64, 67, 72 for the first
            // chord.
            int tone = chord.tones[static_cast<std::size_t>(step % 3)] + (step == 3 ? 12 : 0);
            std::vector<float> note = Scaled(Fm(0.45f, MidiToHz(static_cast<float>(tone)), 2.0f, 1.8f, 0.06f, 0.003f, 0.14f), 0.16f);
            float start = at + static_cast<float>(step) * beat / 2.0f;
            music.Mix(note, start, step % 2 ? 0.3f : 0.7f, true);
            // The echo comes 0.375 s later, one and a half steps, so it falls between the notes
            // and on the opposite side. The last one, due at 4.125 s, wraps to 0.125 s.
            music.Mix(Scaled(note, 0.35f), start + 0.75f * beat, step % 2 ? 0.8f : 0.2f, true);
        }
    }
    for (int b = 0; b < beats; ++b) {
        float at = static_cast<float>(b) * beat;
        // Even beats get a low thump and odd beats a noise burst; a quiet high tick follows half a
        // beat after each.
        if (b % 2 == 0) music.Mix(Scaled(Thump(0.3f, 130.0f, 48.0f, 0.03f, 0.09f), 0.45f), at, 0.5f, true);
        else music.Mix(Scaled(Noise(rng, 0.15f, Biquad::Kind::BandPass, 1800.0f, 0.9f, 0.001f, 0.045f), 0.28f), at, 0.45f, true);
        music.Mix(Scaled(Noise(rng, 0.06f, Biquad::Kind::HighPass, 7000.0f, 0.7f, 0.0005f, 0.015f), 0.12f), at + beat / 2.0f,
                  0.62f, true);
    }
    // Only scaling is applied, because the edge fades in Finish would leave a dip at the seam.
    music.Normalise(0.7f);
    return music;
}

}  // namespace

// The table is built on the first call and never changes afterwards, so callers may keep pointers
// to its entries.
const std::vector<Recipe>& Recipes() {
    static const std::vector<Recipe> recipes = [] {
        std::vector<Recipe> all{
        {"BowRelease", BowRelease},     {"ArrowStick", ArrowStick}, {"ArrowImpact", ArrowImpact},
        {"ArrowReflect", ArrowReflect}, {"ArrowObstacleHit", ArrowObstacleHit},
        {"VoxelBreak", VoxelBreak},     {"ChunkBreak", ChunkBreak}, {"CannonLaunch", CannonLaunch},
        {"CannonExplosion", CannonExplosion}, {"UiClick", UiClick}, {"MusicLoop", MusicLoop},
        };
        // Runs inside the static's initialiser, so it must work on the vector it is given; calling
        // Recipes() from there would re-enter the initialisation, which is undefined.
        AddActionRecipes(all);
        return all;
    }();
    return recipes;
}

}  // namespace Sfx
