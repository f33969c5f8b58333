#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/RenderPipelineAsset.h"

namespace Engine {
class Fields;
}

namespace Norvik::HyperCasual {

/// Settings of the resolution and quality controller, held by the service hub.
struct ResolutionSettings {
    /// Candidate pipeline configurations, told apart by their main-light shadow-map resolution.
    std::vector<std::shared_ptr<const Engine::RenderPipelineAsset>> urpAssets;
    float defaultUrpDpi = 250.0f;            ///< dpi of a new record
    float defaultUrpDpiForIos = 350.0f;      ///< dpi default on iOS; unused here
    float resolutionPremium = 0.25f;         ///< exponent of the resolution term of the score
    float shadowDistanceCasceded = 256.0f;   ///< shadow distance with cascades
    float shadowDistanceNonCasceded = 64.0f; ///< shadow distance without cascades
    std::int32_t minVmin = 480;              ///< smallest allowed shorter screen side, pixels
    bool shadowCascadeEnabled = false;       ///< stepping up may turn cascades on
    float resolutionUpdateTimeThreshold = 8.0f;  ///< seconds of level play before a measurement counts
    float fpsResoRatioUpdate = 0.5f;         ///< smoothing weight of the frame-rate slope
    float resoScorePower = 64.0f;            ///< exponent turning scores into selection weights
    float resoScoreMsaaPower = 0.125f;       ///< exponent of the MSAA count in the quality score
    float resoScoreCascadeFactor = 1.05f;    ///< quality-score factor for cascaded shadows

    float GetShadowDistance(bool cascaded) const {
        return cascaded ? shadowDistanceCasceded : shadowDistanceNonCasceded;
    }

    void Describe(Engine::Fields& f);
};

}  // namespace Norvik::HyperCasual
