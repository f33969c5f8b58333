#include <algorithm>
#include <array>

#include "Recipes.h"
#include "Voices.h"

namespace Sfx {

namespace {

// --- the bow -------------------------------------------------------------------------------------

/// Wood and string under strain: irregular stick-slip ticks through two body resonances. Every
/// tick is mixed with wrap-around, so the clip loops without a seam while the string is drawn.
Sound DrawCreak(Rng& rng) {
    constexpr float length = 0.8f;
    Sound sound(1, length);
    float at = 0.0f;
    while (at < length) {
        float grit = rng.Range(0.4f, 1.0f);
        sound.Mix(Scaled(Noise(rng, 0.03f, Biquad::Kind::BandPass, rng.Range(380.0f, 520.0f), 9.0f, 0.0005f, 0.008f), grit),
                  at, 0.5f, true);
        sound.Mix(Scaled(Noise(rng, 0.02f, Biquad::Kind::BandPass, rng.Range(1300.0f, 1700.0f), 7.0f, 0.0003f, 0.004f),
                         0.5f * grit),
                  at, 0.5f, true);
        at += rng.Range(0.012f, 0.03f);
    }
    sound.Normalise(0.6f);
    return sound;
}

/// The fast shot: a tighter, brighter string and a sharp rush of air.
Sound BowReleaseFast(Rng& rng) {
    Sound sound(1, 0.5f);
    sound.Mix(Scaled(Pluck(rng, 131.0f, 0.45f, 0.992f), 0.6f), 0.0f);
    sound.Mix(Scaled(Pluck(rng, 262.0f, 0.25f, 0.98f), 0.3f), 0.0f);
    sound.Mix(Scaled(Whoosh(rng, 0.3f, 3200.0f, 700.0f, 0.06f, 0.004f, 0.05f), 1.2f), 0.002f);
    sound.Mix(Scaled(Noise(rng, 0.008f, Biquad::Kind::HighPass, 2500.0f, 0.7f, 0.0003f, 0.0015f), 0.6f), 0.0f);
    return Finish(std::move(sound), 0.85f);
}

// --- what an arrow hits --------------------------------------------------------------------------

Sound HitFlesh(Rng& rng) {
    Sound sound(1, 0.3f);
    // A soft, wet thud: low body, muffled noise and no ring.
    sound.Mix(Scaled(Thump(0.2f, 140.0f, 60.0f, 0.02f, 0.04f), 1.0f), 0.0f);
    sound.Mix(Scaled(Noise(rng, 0.15f, Biquad::Kind::LowPass, 700.0f, 0.9f, 0.001f, 0.03f), 1.1f), 0.0f);
    sound.Mix(Scaled(Noise(rng, 0.05f, Biquad::Kind::BandPass, 1800.0f, 2.0f, 0.0005f, 0.01f), 0.35f), 0.004f);
    return Finish(std::move(sound), 0.8f);
}

Sound HitWood(Rng& rng) {
    Sound sound(1, 0.35f);
    // A hollow knock: two plank resonances and a short quiver of the shaft.
    sound.Mix(Scaled(Fm(0.25f, 220.0f, 1.5f, 0.6f, 0.02f, 0.001f, 0.05f), 0.8f), 0.0f);
    sound.Mix(Scaled(Noise(rng, 0.12f, Biquad::Kind::BandPass, 650.0f, 7.0f, 0.0005f, 0.035f), 1.3f), 0.0f);
    sound.Mix(Render(0.3f,
                     [](float t) {
                         float wobble = 0.5f + 0.5f * std::sin(kTwoPi * 24.0f * t);
                         return 0.1f * std::sin(kTwoPi * 290.0f * t) * wobble * Envelope(t, 0.01f, 0.08f);
                     }),
              0.01f);
    return Finish(std::move(sound), 0.8f);
}

Sound HitStone(Rng& rng) {
    Sound sound(1, 0.35f);
    // Hard and dry: a bright click, a dull knock, grit flying off.
    sound.Mix(Scaled(Noise(rng, 0.02f, Biquad::Kind::HighPass, 3000.0f, 0.7f, 0.0002f, 0.004f), 0.9f), 0.0f);
    sound.Mix(Scaled(Thump(0.12f, 300.0f, 160.0f, 0.01f, 0.025f), 0.8f), 0.0f);
    Crumble(sound, rng, 9, 0.005f, 0.2f, 1800.0f, 6000.0f, 0.4f);
    return Finish(std::move(sound), 0.8f);
}

Sound HitMetal(Rng& rng) {
    Sound sound(1, 0.7f);
    // A clang: inharmonic FM partials that ring on.
    sound.Mix(Scaled(Fm(0.7f, 620.0f, 1.41f, 3.0f, 0.05f, 0.0005f, 0.18f), 0.6f), 0.0f);
    sound.Mix(Scaled(Fm(0.5f, 1480.0f, 2.76f, 1.5f, 0.03f, 0.0005f, 0.1f), 0.3f), 0.0f);
    sound.Mix(Scaled(Noise(rng, 0.02f, Biquad::Kind::HighPass, 4000.0f, 0.7f, 0.0002f, 0.004f), 0.6f), 0.0f);
    return Finish(std::move(sound), 0.75f);
}

Sound HitMirror(Rng& rng) {
    Sound sound(1, 0.8f);
    // Glass: high, pure, slightly detuned partials that shimmer, and a rising ricochet.
    for (float f : {2350.0f, 3120.0f, 4410.0f})
        sound.Mix(Render(0.8f,
                         [f](float t) {
                             float shimmer = 1.0f + 0.3f * std::sin(kTwoPi * 7.0f * t);
                             return 0.25f * std::sin(kTwoPi * f * t) * shimmer * Envelope(t, 0.0005f, 0.16f);
                         }),
                  0.0f);
    float phase = 0.0f;
    sound.Mix(Render(0.3f,
                     [&](float t) {
                         phase += kTwoPi * Glide(t, 1600.0f, 2800.0f, 0.08f) / kSampleRate;
                         return 0.3f * std::sin(phase) * Envelope(t, 0.002f, 0.06f);
                     }),
              0.01f);
    sound.Mix(Scaled(Noise(rng, 0.015f, Biquad::Kind::HighPass, 5000.0f, 0.7f, 0.0002f, 0.003f), 0.7f), 0.0f);
    return Finish(std::move(sound), 0.7f);
}

// --- stingers ------------------------------------------------------------------------------------

/// A rising three-note figure of FM plucks, each `step` seconds apart.
void Figure(Sound& sound, const std::vector<int>& notes, float step, float gain, float tau) {
    float at = 0.0f;
    for (int note : notes) {
        sound.Mix(Scaled(Fm(tau * 4.0f, MidiToHz(static_cast<float>(note)), 2.0f, 1.4f, 0.08f, 0.003f, tau), gain), at);
        at += step;
    }
}

Sound KnockOff(Rng& rng) {
    Sound sound(1, 0.4f);
    // A limb flying off: a pop and a quick upward whoosh.
    sound.Mix(Scaled(Thump(0.1f, 420.0f, 180.0f, 0.012f, 0.02f), 0.8f), 0.0f);
    sound.Mix(Scaled(Whoosh(rng, 0.3f, 600.0f, 2200.0f, 0.1f, 0.02f, 0.07f), 0.7f), 0.01f);
    return Finish(std::move(sound), 0.7f);
}

Sound Kill(Rng& rng) {
    Sound sound(1, 0.6f);
    // A short bright "got him": two notes a fifth apart over a low thump.
    sound.Mix(Scaled(Thump(0.3f, 160.0f, 70.0f, 0.03f, 0.07f), 0.7f), 0.0f);
    Figure(sound, {79, 86}, 0.07f, 0.45f, 0.1f);
    sound.Mix(Scaled(Noise(rng, 0.05f, Biquad::Kind::HighPass, 5000.0f, 0.7f, 0.0005f, 0.012f), 0.2f), 0.0f);
    return Finish(std::move(sound), 0.7f);
}

Sound Clear(Rng& rng) {
    Sound sound(1, 1.6f);
    // A bright major arpeggio up to the octave, the last note held over a soft chord.
    Figure(sound, {72, 76, 79, 84}, 0.11f, 0.5f, 0.16f);
    for (int note : {60, 64, 67, 72})
        sound.Mix(Render(1.2f,
                         [f = MidiToHz(static_cast<float>(note))](float t) {
                             return 0.12f * std::sin(kTwoPi * f * t) * Envelope(t, 0.04f, 0.45f);
                         }),
                  0.33f);
    sound.Mix(Scaled(Noise(rng, 0.6f, Biquad::Kind::HighPass, 6000.0f, 0.7f, 0.01f, 0.18f), 0.15f), 0.33f);
    return Finish(std::move(sound), 0.75f);
}

Sound Fail(Rng& rng) {
    Sound sound(1, 1.3f);
    // Falling minor notes with a pitch sag on the last one.
    Figure(sound, {67, 63}, 0.18f, 0.45f, 0.14f);
    float phase = 0.0f;
    sound.Mix(Render(0.9f,
                     [&](float t) {
                         phase += kTwoPi * Glide(t, MidiToHz(60.0f), MidiToHz(55.0f), 0.35f) / kSampleRate;
                         return 0.45f * std::sin(phase + 0.8f * std::sin(2.0f * phase)) * Envelope(t, 0.005f, 0.3f);
                     }),
              0.36f);
    sound.Mix(Scaled(Thump(0.4f, 90.0f, 45.0f, 0.05f, 0.12f), 0.5f), 0.36f);
    sound.Mix(Scaled(Noise(rng, 0.3f, Biquad::Kind::LowPass, 400.0f, 0.7f, 0.005f, 0.1f), 0.3f), 0.36f);
    return Finish(std::move(sound), 0.75f);
}

}  // namespace

void AddActionRecipes(std::vector<Recipe>& recipes) {
    recipes.insert(recipes.end(), {
                                      {"DrawCreak", DrawCreak}, {"BowReleaseFast", BowReleaseFast},
                                      {"HitFlesh", HitFlesh},   {"HitWood", HitWood},
                                      {"HitStone", HitStone},   {"HitMetal", HitMetal},
                                      {"HitMirror", HitMirror}, {"KnockOff", KnockOff},
                                      {"Kill", Kill},           {"Clear", Clear},
                                      {"Fail", Fail},
                                  });
}

}  // namespace Sfx
