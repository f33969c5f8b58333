#pragma once

#include <memory>

namespace Engine {

class Fields;

/// Quality settings of the render pipeline. The renderer reads the active asset every frame, so
/// a change shows on the next frame.
class RenderPipelineAsset {
public:
    int mainLightShadowmapResolution = 2048;  ///< pixels per side of the shadow map (all cascades share it)
    int msaaSampleCount = 1;                  ///< 1, 2 or 4; anything else draws as 1
    int shadowCascadeCount = 1;               ///< 1 or 2
    float shadowDistance = 50.0f;             ///< world units from the camera that get shadows
    float renderScale = 1.0f;                 ///< 3D drawn at this fraction of the screen, then scaled up
    bool supportsCameraOpaqueTexture = false; ///< copy the opaque image for "_CameraOpaqueTexture"
    bool supportsCameraDepthTexture = false;  ///< copy the depth for "_CameraDepthTexture"
    bool supportsMainLightShadows = true;

    int EffectiveMsaa() const { return msaaSampleCount == 2 || msaaSampleCount == 4 ? msaaSampleCount : 1; }
    int EffectiveCascades() const { return shadowCascadeCount >= 2 ? 2 : 1; }

    void Describe(Fields& fields);
};

/// The pipeline asset in force.
class GraphicsSettings {
public:
    /// Never null: a default asset until one is set.
    static std::shared_ptr<RenderPipelineAsset> renderPipelineAsset();
    /// Null goes back to the default asset.
    static void SetRenderPipelineAsset(std::shared_ptr<RenderPipelineAsset> asset);
};

}  // namespace Engine
