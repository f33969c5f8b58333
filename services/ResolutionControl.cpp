/*
 * Chooses and applies a rendering setting made of dpi, MSAA count and shadow cascades.
 * TryChangeResolution turns an average frame time into predicted frame rates for one step down, no
 * change and one step up, weighs their scores and draws one. TryApplyResolution skips an unchanged
 * setting, lets Apply configure the screen and pipeline asset, and records and saves the result
 * only if that succeeded. The save record is shared state: it holds the current setting, the
 * previously measured one and the learned cost of quality. Shadow distance can be overridden
 * separately, and Apply respects the override.
 */
#include "services/ResolutionControl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/platform/Display.h"
#include "engine/platform/Screen.h"
#include "engine/render/RenderPipelineAsset.h"
#include "services/ResolutionSettings.h"
#include "services/SaveData.h"

namespace Norvik::HyperCasual {

namespace {

/// Up to seven significant digits, the way the log lines have always shown numbers.
std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", value);
    return text;
}

std::string Bool(bool value) { return value ? "True" : "False"; }

/// Whole pixels covering `pixels`; a value within a thousandth of a pixel of a whole number is
/// that number, so float noise in the scale does not add a column.
int CeilPixels(double pixels) { return static_cast<int>(std::ceil(pixels - 1e-3)); }

}  // namespace

// Construction only stores its arguments; no setting reaches the screen until one of the apply
// methods is called.
ResolutionControl::ResolutionControl(const ResolutionSettings& settings, SaveData& saveData,
                                     std::function<void()> save, PhysicalScreen physicalScreen)
    : settings(settings), saveData(saveData), save(std::move(save)), physical(physicalScreen) {}

ResolutionControl::~ResolutionControl() = default;

// --- scores and steps ------------------------------------------------------------------------

float ResolutionControl::CalcDpiScore(float dpi, int msaa, bool shadowCascaded) const {
    return dpi * std::pow(static_cast<float>(msaa), settings.resoScoreMsaaPower) *
           (shadowCascaded ? settings.resoScoreCascadeFactor : 1.0f);
}

// Combines speed with quality relative to the physical dpi. At that dpi with one sample and no
// cascades the second factor is 1, so 30 fps out of 60 scores 0.5 whatever resolutionPremium is.
float ResolutionControl::CalcResoScore(float fps, float dpi, int msaa, bool shadowCascaded, float maxFps) const {
    return fps / maxFps * std::pow(CalcDpiScore(dpi, msaa, shadowCascaded) / physical.dpi, settings.resolutionPremium);
}

// Gives up one knob per call, in the reverse order of UpResolution: cascades, then samples, then
// dpi. There is no lower limit on the dpi here; Apply enforces the minimum size.
void ResolutionControl::DownResolution(float& dpi, int& msaa, bool& shadowCascadeEnabled) const {
    if (shadowCascadeEnabled) shadowCascadeEnabled = false;
    else if (msaa > 1) msaa /= 2;
    else dpi /= 1.1f;
}

void ResolutionControl::UpResolution(float& dpi, int& msaa, bool& shadowCascadeEnabled) const {
    // The cap makes the last step shorter: with a physical dpi of 300, 290 goes to 300 and not
    // 319. Samples rise only once the dpi is full, and cascades only at four samples or more and
    // if the settings permit them. At the top nothing changes, which TryChangeResolution detects.
    if (dpi < physical.dpi) dpi = std::min(dpi * 1.1f, physical.dpi);
    else if (msaa < 4) msaa *= 2;
    else if (!shadowCascadeEnabled && settings.shadowCascadeEnabled) shadowCascadeEnabled = true;
}

// --- applying --------------------------------------------------------------------------------

const std::vector<std::shared_ptr<Engine::RenderPipelineAsset>>& ResolutionControl::LiveAssets() {
    std::vector<const void*> sources;
    sources.reserve(settings.urpAssets.size());
    for (const auto& asset : settings.urpAssets) sources.push_back(asset.get());
    // Comparing addresses notices a replaced or reordered list, but not an edit inside an asset
    // that is already listed.
    if (sources != liveSources) {
        liveSources = std::move(sources);
        liveAssets.clear();
        // Null entries stay null instead of being dropped, so indices match the configured list,
        // including the index that Apply logs.
        for (const auto& asset : settings.urpAssets)
            liveAssets.push_back(asset ? std::make_shared<Engine::RenderPipelineAsset>(*asset) : nullptr);
    }
    return liveAssets;
}

float ResolutionControl::ApplyResolution(float dpi, int msaa, bool shadowCascadeEnabled) {
    Applied applied = Apply(dpi, msaa, shadowCascadeEnabled);
    return applied.ok ? applied.dpi : dpi;
}

// Both failure checks come before the first write to an asset or the screen, so a result with ok
// false means the setting in force was kept.
ResolutionControl::Applied ResolutionControl::Apply(float dpi, int msaa, bool shadowCascadeEnabled) {
    const auto& assets = LiveAssets();
    if (followSurface && Engine::Screen::systemWidth() > 0 && Engine::Screen::systemHeight() > 0) {
        physical.width = Engine::Screen::systemWidth();
        physical.height = Engine::Screen::systemHeight();
    }
    if (physical.dpi <= 0.0f || physical.width <= 0 || physical.height <= 0) {
        Engine::Log::Error("SetReso: the physical screen is unknown (" + std::to_string(physical.width) + "x" +
                           std::to_string(physical.height) + " physicalDpi=" + Number(physical.dpi) +
                           "); the resolution is left as it is");
        return {};
    }

    double scale = static_cast<double>(dpi) / physical.dpi;
    double width = scale * physical.width;
    double height = scale * physical.height;
    double shorter = std::min(width, height);
    // Raises the scale until the shorter side reaches minVmin. If that were 720 on a 1080x2400
    // screen of 400 dpi, a request for 200 dpi would give 540x1200, so the scale goes from 0.5 to
    // 2/3 and the picture to 720x1600.
    if (shorter < settings.minVmin) {
        scale = static_cast<double>(settings.minVmin) / std::min(physical.width, physical.height);
        width = scale * physical.width;
        height = scale * physical.height;
    }
    double longSide = std::max(width, height);
    // On a screen smaller than minVmin the raised scale exceeds 1; the cap keeps the picture from
    // outgrowing the physical screen.
    double appliedScale = std::min(scale, 1.0);

    // The smallest shadow map larger than the long side; failing that, the largest one.
    int chosen = -1;
    int largest = -1;
    for (int i = 0; i < static_cast<int>(assets.size()); ++i) {
        const auto& asset = assets[static_cast<std::size_t>(i)];
        if (!asset) continue;
        int resolution = asset->mainLightShadowmapResolution;
        // The comparison is strict: with maps of 1024, 2048 and 4096, a long side of 1600 picks
        // 2048, but exactly 2048 picks 4096.
        if (resolution > longSide &&
            (chosen < 0 || resolution < assets[static_cast<std::size_t>(chosen)]->mainLightShadowmapResolution))
            chosen = i;
        if (largest < 0 || resolution > assets[static_cast<std::size_t>(largest)]->mainLightShadowmapResolution)
            largest = i;
    }
    if (largest < 0) {
        Engine::Log::Error("SetReso: ResolutionSettings.urpAssets holds no render pipeline asset; the resolution "
                           "is left as it is");
        return {};
    }
    // Kept apart for the log, where -1 shows that no map was large enough and the largest was used
    // instead.
    int loggedIndex = chosen;
    if (chosen < 0) chosen = largest;
    Engine::RenderPipelineAsset& asset = *assets[static_cast<std::size_t>(chosen)];

    // Only 1, 2 and 4 reach the asset; a count such as 3 or 8 becomes 1.
    if (msaa != 1 && msaa != 2 && msaa != 4) msaa = 1;
    asset.msaaSampleCount = msaa;
    asset.shadowCascadeCount = shadowCascadeEnabled ? 2 : 1;
    asset.shadowDistance =
        shadowDistanceOverride > 0.0f ? shadowDistanceOverride : settings.GetShadowDistance(shadowCascadeEnabled);

    // Both sides are rounded up to multiples of four, so 585 pixels become 588.
    int targetWidth = RoundUp4(CeilPixels(appliedScale * physical.width));
    int targetHeight = RoundUp4(CeilPixels(appliedScale * physical.height));

    Engine::Log::Info("SetReso: " + std::to_string(targetWidth) + "x" + std::to_string(targetHeight) +
                      " physicalDpi=" + Number(physical.dpi) + " settingDpi=" + Number(dpi) + " " +
                      std::to_string(physical.width) + "x" + std::to_string(physical.height) +
                      " scale=" + Number(appliedScale) + " shadow=" + std::to_string(asset.mainLightShadowmapResolution) +
                      " msaa=" + std::to_string(msaa) + " index=" + std::to_string(loggedIndex) +
                      " cascadeS=" + Bool(shadowCascadeEnabled));

    Engine::Screen::SetResolution(targetWidth, targetHeight, true);
    // The reduction is already in the screen size, so a render scale other than 1 would apply a
    // second one.
    asset.renderScale = 1.0f;
    Engine::GraphicsSettings::SetRenderPipelineAsset(assets[static_cast<std::size_t>(chosen)]);
    // Reports the dpi after the minimum and the cap, which can differ from the request: 266.7
    // instead of 200 in the example above.
    return {static_cast<float>(physical.dpi * appliedScale), true};
}

// --- deciding --------------------------------------------------------------------------------

float ResolutionControl::Draw() const { return randomValue ? randomValue() : Engine::Random::value(); }

void ResolutionControl::TryChangeResolution(float avgFrameTime, bool downOnly) {
    // Written as a negation so that NaN is rejected along with zero and negative times.
    if (!(avgFrameTime > 0.0f)) return;
    float fps = 1000.0f / avgFrameTime;
    // Rates above 60 Hz bring no extra score target: a 120 Hz display counts as 60, a 50 Hz one as
    // 50.
    float maxFps = static_cast<float>(std::min(Engine::Display::refreshRateRatio().value(), 60.0));

    const float dpi = saveData.urpDpi;
    const int msaa = saveData.msaa;
    const bool cascade = saveData.shadowCascadeEnabled;
    float lowDpi = dpi, highDpi = dpi;
    int lowMsaa = msaa, highMsaa = msaa;
    bool lowCascade = cascade, highCascade = cascade;
    DownResolution(lowDpi, lowMsaa, lowCascade);
    lowCascade = false;
    UpResolution(highDpi, highMsaa, highCascade);
    // With no step up left, the high candidate equals the current one and would give it a double
    // share of the draw.
    if (highDpi == dpi && highMsaa == msaa && highCascade == cascade) downOnly = true;

    // Without an earlier measurement, the display's capped rate and the current dpi stand in for
    // one.
    if (saveData.prevFps <= 0.0f) saveData.prevFps = maxFps;
    if (saveData.prevUrpDpi <= 0.0f) saveData.prevUrpDpi = dpi;

    float scoreC = CalcDpiScore(dpi, msaa, cascade);
    float d = scoreC - CalcDpiScore(saveData.prevUrpDpi, saveData.prevMsaa, saveData.prevShadowCascadeEnabled);
    // A moving average of frames per second gained or lost per point of quality score. The old
    // value fades on every decision, but a new sample enters only if quality rose since the last
    // one, which also keeps the divisor above zero. A drop from 60 to 50 fps over 20 points is a
    // sample of -0.5.
    saveData.dFpsPerReso *= 1.0f - settings.fpsResoRatioUpdate;
    if (d > 0.0f) saveData.dFpsPerReso += settings.fpsResoRatioUpdate * (fps - saveData.prevFps) / d;
    // A positive slope would predict that higher quality runs faster, so it is treated as zero.
    float slope = std::min(saveData.dFpsPerReso, 0.0f);

    // Linear prediction from the measured rate: with a slope of -0.1, a candidate 20 points lower
    // gains 2 fps and one 20 points higher loses 2.
    float fpsL = fps + slope * (CalcDpiScore(lowDpi, lowMsaa, lowCascade) - scoreC);
    float fpsH = fps + slope * (CalcDpiScore(highDpi, highMsaa, highCascade) - scoreC);

    float scoreL = CalcResoScore(fpsL, lowDpi, lowMsaa, lowCascade, maxFps);
    float scoreCurrent = CalcResoScore(fps, dpi, msaa, cascade, maxFps);
    float scoreH = CalcResoScore(fpsH, highDpi, highMsaa, highCascade, maxFps);
    // A steep slope can predict a negative frame rate; under the even power it would turn into a
    // huge weight, so a score below zero weighs nothing.
    auto weight = [this](float score) { return score > 0.0f ? std::pow(score, settings.resoScorePower) : 0.0f; };
    float wL = weight(scoreL);
    float wC = weight(scoreCurrent);
    float wH = downOnly ? 0.0f : weight(scoreH);
    float total = wL + wC + wH;
    if (!std::isfinite(total)) {
        // Scores far above 1 overflow under the power; relative to the best they give the same
        // chances without it.
        float best = std::max({scoreL, scoreCurrent, downOnly ? 0.0f : scoreH});
        wL = weight(scoreL / best);
        wC = weight(scoreCurrent / best);
        wH = downOnly ? 0.0f : weight(scoreH / best);
        total = wL + wC + wH;
    }
    // These are cumulative bounds for a single draw. Weights of 1, 2 and 1 give 0.25 and 0.75, so
    // a draw of 0.5 keeps the current setting. If all weights are zero, the permitted choices are
    // equally likely.
    float pL, pLC;
    if (total > 0.0f) {
        pL = wL / total;
        pLC = (wL + wC) / total;
    } else if (downOnly) {
        pL = 0.5f;
        pLC = 1.0f;
    } else {
        pL = 1.0f / 3.0f;
        pLC = 2.0f / 3.0f;
    }

    Engine::Log::Info("Physical " + Number(physical.dpi) + " MaxFps: " + Number(maxFps) + " dFps/Reso=" +
                      Number(slope) + "\n\tL: " + Number(fpsL) + " " + Number(lowDpi) + " S=" + Number(scoreL) +
                      " P=" + Number(pL) + "\n\tC: " + Number(fps) + " " + Number(dpi) + "  S=" +
                      Number(scoreCurrent) + " P=" + Number(pLC - pL) + "\n\tH: " + Number(fpsH) + " " +
                      Number(highDpi) + " S=" + Number(scoreH) + " P=" + Number(1.0f - pLC));

    float r = Draw();
    float newDpi = highDpi;
    int newMsaa = highMsaa;
    bool newCascade = highCascade;
    if (r < pL) {
        newDpi = lowDpi, newMsaa = lowMsaa, newCascade = lowCascade;
    } else if (r < pLC || downOnly) {
        // The draw is on [0, 1] with both ends: r = 1 must not step up when only down is allowed.
        newDpi = dpi, newMsaa = msaa, newCascade = cascade;
    }

    // Stores the setting that was just measured, before the new one replaces it in the record, so
    // the next decision can relate the change in frame rate to the change in quality.
    saveData.prevFps = fps;
    saveData.prevUrpDpi = dpi;
    saveData.prevMsaa = msaa;
    saveData.prevShadowCascadeEnabled = cascade;

    TryApplyResolution(newDpi, newMsaa, newCascade, fps);
}

void ResolutionControl::TryApplyResolution(float newDpi, int newMsaa, bool newShadowCascadeEnabled, float fps) {
    // Copied first because the record is overwritten before the log line prints the old values.
    const float oldDpi = saveData.urpDpi;
    const int oldMsaa = saveData.msaa;
    const bool oldCascade = saveData.shadowCascadeEnabled;
    // Exact comparison of floats works here because a draw that keeps the setting passes the
    // record's own values through unchanged.
    if (newDpi == oldDpi && newMsaa == oldMsaa && newShadowCascadeEnabled == oldCascade) return;

    Applied applied = Apply(newDpi, newMsaa, newShadowCascadeEnabled);
    if (!applied.ok) return;  // logged; the record keeps the setting that is still in force
    // Recording the applied dpi rather than the requested one makes the next step start from what
    // is really on screen.
    saveData.urpDpi = applied.dpi;

    char fpsText[32];
    std::snprintf(fpsText, sizeof fpsText, "%.2f", fps);
    Engine::Log::Info(std::string("TryApplyResolution: fps=") + fpsText + " dpi: " + Number(oldDpi) + " -> " +
                      Number(applied.dpi) + " aa: " + std::to_string(oldMsaa) + " -> " + std::to_string(newMsaa) +
                      " shadow: " + Bool(oldCascade) + " -> " + Bool(newShadowCascadeEnabled));
    saveData.msaa = newMsaa;
    saveData.shadowCascadeEnabled = newShadowCascadeEnabled;
    if (save) save();
}

// --- shadow distance -------------------------------------------------------------------------

void ResolutionControl::SetShadowDistanceOverride(float value) {
    shadowDistanceOverride = value;
    UpdateShadowDistance();
}

void ResolutionControl::ClearShadowDistanceOverride() {
    shadowDistanceOverride = 0.0f;
    UpdateShadowDistance();
}

// Makes the same choice as Apply, so an override set here survives later resolution changes. An
// override of zero or less counts as none, and the distance then depends on the recorded cascade
// state.
void ResolutionControl::UpdateShadowDistance() {
    std::shared_ptr<Engine::RenderPipelineAsset> active = Engine::GraphicsSettings::renderPipelineAsset();
    active->shadowDistance = shadowDistanceOverride > 0.0f ? shadowDistanceOverride
                                                           : settings.GetShadowDistance(saveData.shadowCascadeEnabled);
    Engine::GraphicsSettings::SetRenderPipelineAsset(std::move(active));
}

}  // namespace Norvik::HyperCasual
