#pragma once

#include "engine/core/Color.h"
#include "engine/core/Component.h"

namespace Game {

/// A short emissive pulse on the renderer of this object: `Flash` lights it through the
/// renderer's property block ("_EmissionColor") and it fades back to the colour it had before
/// over `duration` seconds of unscaled time, so a flash during slow motion still reads as one.
class BodyPartFlash final : public Engine::Component {
public:
    // Settings
    /// Emission at the start of the flash; above 1 the part stays white, lit or shaded, for the first
    /// part of the fade, which is what reads at a distance.
    Engine::Color color{3.0f, 2.85f, 2.55f, 1.0f};
    float duration = 0.25f;                         ///< seconds to fade back

    /// Starts the pulse again from full.
    void Flash();
    bool Flashing() const { return flashing; }

    void Update() override;
    void OnDisable() override;
    void Describe(Engine::Fields& f) override;

private:
    void Apply(const Engine::Color& emission);

    bool flashing = false;
    float elapsed = 0.0f;
    Engine::Color restColor{0.0f, 0.0f, 0.0f, 1.0f};  ///< the override's value before the flash
};

}  // namespace Game
