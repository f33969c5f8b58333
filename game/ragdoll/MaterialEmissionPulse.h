#pragma once

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace Engine {
class Material;
class RendererComponent;
}  // namespace Engine

namespace Game {

/// Pulses a renderer's emission colour between `colorA` and `colorB` on a sine of `period`
/// seconds, in unscaled time so glowing parts keep pulsing while the game is paused.
class MaterialEmissionPulse final : public Engine::Component {
public:
    // Settings
    Engine::Ref<Engine::RendererComponent> targetRenderer;  ///< the renderer on this object when unset
    Engine::Color colorA{0.0f, 0.0f, 0.0f, 1.0f};           ///< colour at the trough
    Engine::Color colorB{3.0f, 3.0f, 3.0f, 3.0f};           ///< colour at the crest (HDR)
    float period = 1.0f;                                    ///< seconds per cycle, at least 0.01 is used

    /// Pulse phase, radians in [-pi/2, 3pi/2); -pi/2 shows `colorA`.
    float Phase() const { return phase; }
    /// The material instance being animated; null until first enabled with a renderer.
    const Engine::Material* AnimatedMaterial() const { return instanceOwner ? materialInstance : nullptr; }

    void OnEnable() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Describe(Engine::Fields& f) override;

private:
    void Apply();

    // The renderer owns its material instance and frees it with itself; this is only a handle to
    // it, valid while `instanceOwner` is alive.
    Engine::Material* materialInstance = nullptr;
    Engine::Ref<Engine::RendererComponent> instanceOwner;
    float phase = 0.0f;
};

}  // namespace Game
