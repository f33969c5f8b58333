/*
 * Keeps two running averages of the unscaled frame time and prints them as frame rates. `Update`
 * feeds `Tick`, which moves both averages and calls `Refresh` only while the label is enabled.
 * `Show` supplies the hub that `Refresh` reads; without one, the hub's figures print as zero.
 */
#include "services/FpsView.h"

#include <algorithm>
#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Time.h"
#include "engine/platform/Screen.h"
#include "engine/resources/Fields.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "services/DebugTextFormat.h"
#include "services/SystemService.h"

namespace Norvik::HyperCasual {

ENGINE_COMPONENT(FpsView);

void FpsView::Describe(Engine::Fields& f) {
    f("text", text);
    f("background", background);
    f("spikePower", spikePower);
    f("interpolation", interpolation);
}

void FpsView::Show(SystemService& hub) {
    systemService = Engine::Ref<SystemService>(&hub);
    if (text) text->SetEnabled(true);
    if (background) background->SetEnabled(true);
}

void FpsView::Hide() {
    if (text) text->SetEnabled(false);
    if (background) background->SetEnabled(false);
}

// The text alone decides; the background's state does not count.
bool FpsView::Visible() const { return text && text->enabled(); }

void FpsView::Update() { Tick(Engine::Time::unscaledDeltaTime()); }

void FpsView::Tick(float deltaTime) {
    float k = std::clamp(interpolation, 0.0f, 1.0f);
    // Each frame closes the share `k` of the gap: from 0.020 s, one frame of 0.040 s at 0.05 gives
    // 0.021 s, so 50 fps reads as 47.6.
    frameTime += (deltaTime - frameTime) * k;
    frameTimePowered += (std::pow(deltaTime, spikePower) - frameTimePowered) * k;
    if (Visible()) Refresh();
}

float FpsView::AverageFps() const { return 1.0f / frameTime; }

// The root brings the average back to seconds. For a settled mix of 95% 10 ms and 5% 100 ms frames
// at power 8 it gives about 69 ms, or 15 fps, while the plain average is 14.5 ms, or 69 fps.
float FpsView::SpikeFps() const { return 1.0f / std::pow(frameTimePowered, 1.0f / spikePower); }

void FpsView::Refresh() {
    if (!text) return;
    const SystemService* hub = systemService.get();
    // Halves to even, as the physics rate is a whole number of steps per second.
    double physicsFps = std::nearbyint(1.0 / Engine::Time::fixedDeltaTime());
    text->text = "AVG: " + FormatFixed(AverageFps(), 1) + "\nSPK: " + FormatFixed(SpikeFps(), 1) + "\n" +
                 FormatFixed(Engine::Screen::width(), 0) + "x" + FormatFixed(Engine::Screen::height(), 0) + "(" +
                 FormatShortest(hub ? hub->ScreenDpi() : 0.0f) + ")\nadT: " +
                 FormatFixed(hub ? hub->InterstitialTimer() : 0.0f, 1) + "\naa" +
                 std::to_string(hub ? hub->MsaaSamples() : 0) + " cs" + (hub && hub->ShadowCascaded() ? "1" : "0") +
                 " pFPS:" + FormatFixed(physicsFps, 0);
}

}  // namespace Norvik::HyperCasual
