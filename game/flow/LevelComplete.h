#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace Engine {
class Graphic;
}

namespace Norvik::HyperCasual {

/// The clear banner: the banner pops in to full size over a backdrop that grows and fades out.
/// Hidden when it starts. Each animated value approaches its target exponentially,
/// v += (target - v) * (1 - e^(-speed * dt)), so the motion is the same at any frame rate.
class LevelComplete final : public Engine::Component {
public:
    // Settings
    bool autoUpdate = true;            ///< animate from the widget's own per-frame call
    bool animationEnabled = true;      ///< otherwise the banner shows at full size at once
    float mainScaleSpeed = 16.0f;      ///< rate at which the banner's scale approaches 1, per second
    float backScaleSpeed = 12.0f;      ///< rate at which the backdrop's scale approaches backMaxScale, per second
    float backMaxScale = 1.2f;         ///< final scale of the backdrop
    float backAlphaDecaySpeed = 4.0f;  ///< rate at which the backdrop fades out, per second
    Engine::Ref<Engine::Graphic> back;  ///< the backdrop
    Engine::Ref<Engine::Graphic> main;  ///< the banner
    /// Optional plate behind the banner's text, shown, hidden and scaled with it, so the text
    /// reads on the white backdrop and on the level behind alike.
    Engine::Ref<Engine::Graphic> panel;

    void Show();
    void Hide();
    void ManualUpdate(float deltaTime);
    void SetEnableAnimation(bool enabled) { animationEnabled = enabled; }

    void Start() override;
    void Update() override;
    void Describe(Engine::Fields& f) override;

private:
    void MatchPanelToBanner();
};

}  // namespace Norvik::HyperCasual
