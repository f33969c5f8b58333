/*
 * Ties the pipeline settings to the names they are stored under and keeps the one active asset for
 * the whole program. Renderer asks for that asset anew in each step that needs it, so a swap takes
 * effect without any notice being sent.
 */
#include "engine/render/RenderPipelineAsset.h"

#include "engine/resources/AssetTypes.h"
#include "engine/resources/Fields.h"

namespace Engine {

// The "$type" name of pipeline asset files, for content and the validator.
ENGINE_ASSET(RenderPipelineAsset);

void RenderPipelineAsset::Describe(Fields& f) {
    f("mainLightShadowmapResolution", mainLightShadowmapResolution)("msaaSampleCount", msaaSampleCount)(
        "shadowCascadeCount", shadowCascadeCount)("shadowDistance", shadowDistance)("renderScale", renderScale)(
        "supportsCameraOpaqueTexture", supportsCameraOpaqueTexture)("supportsCameraDepthTexture", supportsCameraDepthTexture)(
        "supportsMainLightShadows", supportsMainLightShadows);
}

namespace {
std::shared_ptr<RenderPipelineAsset>& Active() {
    static std::shared_ptr<RenderPipelineAsset> active = std::make_shared<RenderPipelineAsset>();
    return active;
}
}  // namespace

std::shared_ptr<RenderPipelineAsset> GraphicsSettings::renderPipelineAsset() { return Active(); }

void GraphicsSettings::SetRenderPipelineAsset(std::shared_ptr<RenderPipelineAsset> asset) {
    // Renderer dereferences the getter's result unchecked, so null is replaced by a fresh default
    // before it is stored.
    Active() = asset ? std::move(asset) : std::make_shared<RenderPipelineAsset>();
}

}  // namespace Engine
