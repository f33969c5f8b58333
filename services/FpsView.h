#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "services/HubLinks.h"

namespace Engine {
class Image;
class Text;
}  // namespace Engine

namespace Norvik::HyperCasual {

/// The frame-rate overlay: the smoothed frame rate, a spike measure that weighs long frames
/// heavily (the `spikePower`-th power mean of the frame time), the render resolution and quality,
/// the interstitial timer and the physics rate. Follows the frame time every frame, shown or not,
/// so the figures are settled when it is switched on.
class FpsView final : public Engine::Component, public IHubFpsView {
public:
    static constexpr const char* templatePath = "Norvik/Prefabs/FpsView";

    // Settings
    Engine::Ref<Engine::Text> text;
    Engine::Ref<Engine::Image> background;
    float spikePower = 8.0f;        ///< exponent of the spike measure
    float interpolation = 0.05f;    ///< share of each new frame in the running averages, 0..1

    void Show(SystemService& systemService) override;
    void Hide() override;
    bool Visible() const override;

    /// Advances the averages by one frame of `deltaTime` seconds and refreshes the label.
    void Tick(float deltaTime);
    float FrameTime() const { return frameTime; }
    float FrameTimePowered() const { return frameTimePowered; }
    /// 1 ÷ the smoothed frame time.
    float AverageFps() const;
    /// 1 ÷ the power mean of the frame time.
    float SpikeFps() const;

    void Update() override;
    void Describe(Engine::Fields& f) override;

private:
    void Refresh();

    Engine::Ref<SystemService> systemService;
    float frameTime = 0.0f;         ///< seconds, smoothed
    float frameTimePowered = 0.0f;  ///< seconds to the `spikePower`, smoothed
};

}  // namespace Norvik::HyperCasual
