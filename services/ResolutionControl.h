#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "services/HubLinks.h"

namespace Engine {
class RenderPipelineAsset;
}

namespace Norvik::HyperCasual {

struct ResolutionSettings;
struct SaveData;

/// Adapts rendering quality to the frame rate a device achieves. Quality has three knobs —
/// render resolution as a dpi, MSAA samples and cascaded shadows — kept in the hub's save
/// record. After each measured stretch of play it predicts the frame rate one step down and one
/// step up, scores lower / current / higher and draws one, strongly favouring the best score.
class ResolutionControl final : public IHubResolutionControl {
public:
    /// The device's screen before any resolution was set.
    struct PhysicalScreen {
        std::int32_t width = 0;   ///< pixels
        std::int32_t height = 0;  ///< pixels
        float dpi = 0.0f;
    };

    /// `settings`, `saveData` and `save` belong to the hub and outlive the control.
    ResolutionControl(const ResolutionSettings& settings, SaveData& saveData, std::function<void()> save,
                      PhysicalScreen physicalScreen);
    ~ResolutionControl() override;

    /// Uniform in [0, 1] for the draw; empty uses the shared generator.
    std::function<float()> randomValue;
    /// Takes the physical width and height from the screen's surface every time a setting is
    /// applied, so a resized window gets a picture of its own shape; off keeps the constructed size.
    bool followSurface = false;

    /// Sets the screen size, the pipeline asset and its MSAA, cascades and shadow distance; returns
    /// the dpi actually applied. Without pipeline assets nothing changes (logged) and `dpi` returns.
    float ApplyResolution(float dpi, int msaa, bool shadowCascadeEnabled) override;
    /// One decision from a stretch of play whose average frame time was `avgFrameTime` ms.
    void TryChangeResolution(float avgFrameTime, bool downOnly) override;
    /// Applies and saves the setting unless it is the current one.
    void TryApplyResolution(float newDpi, int newMsaa, bool newShadowCascadeEnabled, float fps);

    void UpResolution(float& dpi, int& msaa, bool& shadowCascadeEnabled) const;
    void DownResolution(float& dpi, int& msaa, bool& shadowCascadeEnabled) const;
    /// Quality score S of a setting.
    float CalcDpiScore(float dpi, int msaa, bool shadowCascaded) const;
    /// Resolution score R of a predicted frame rate at a setting.
    float CalcResoScore(float fps, float dpi, int msaa, bool shadowCascaded, float maxFps) const;
    static int RoundUp4(int x) { return (x + 3) / 4 * 4; }

    void SetShadowDistanceOverride(float value) override;
    void ClearShadowDistanceOverride() override;
    void UpdateShadowDistance();
    float ShadowDistanceOverride() const { return shadowDistanceOverride; }

    const PhysicalScreen& Physical() const { return physical; }

private:
    struct Applied {
        float dpi = 0.0f;
        bool ok = false;
    };
    Applied Apply(float dpi, int msaa, bool shadowCascadeEnabled);
    /// Working copies of the configured assets (the loaded ones are shared and read-only), made
    /// once per configured list so the active pipeline stays the same object.
    const std::vector<std::shared_ptr<Engine::RenderPipelineAsset>>& LiveAssets();
    float Draw() const;

    const ResolutionSettings& settings;
    SaveData& saveData;
    std::function<void()> save;
    PhysicalScreen physical;
    float shadowDistanceOverride = 0.0f;  ///< 0 = none
    std::vector<const void*> liveSources;
    std::vector<std::shared_ptr<Engine::RenderPipelineAsset>> liveAssets;
};

}  // namespace Norvik::HyperCasual
