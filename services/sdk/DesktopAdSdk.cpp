/*
 * Simulates an ad mediation SDK with test ads drawn on a canvas of its own. Requests change the
 * shared State, and their results come back as events through After, which runs an action on a
 * later frame only if the SDK still exists. A full-screen ad goes from Load through FinishLoad to
 * Show and Close, one at a time, and each load is good for one show. A banner, once created,
 * reloads itself on a timer, and its impressions are paid only while it is both visible and
 * loaded.
 */
#include "services/sdk/DesktopAdSdk.h"

#include <sstream>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace Norvik::Sdk {

namespace {

constexpr int kNoFillCode = 204;
constexpr int kNotInitializedCode = -5201;
// Also used when another ad is already on screen; only the message tells the two cases apart.
constexpr int kNotReadyCode = -24;
constexpr int kDisplayFailedCode = -23;

Engine::Routine CoAfterRealtime(float seconds, std::function<void()> action) {
    // A delay of zero or less still waits one frame, so callers never get an event from inside
    // their own call.
    if (seconds > 0.0f) co_await Engine::WaitSecondsRealtime{seconds};
    else co_await Engine::NextFrame{};
    action();
}

/// Reports clicks on the surface of a test ad.
class TestAdSurface final : public Engine::Component, public Engine::IPointerClickHandler {
public:
    std::function<void()> onClick;
    void OnPointerClick(Engine::PointerEventData&) override {
        if (onClick) onClick();
    }
};

// Fills the parent: the anchors sit on its opposite corners, and a zero sizeDelta adds nothing to
// that area.
Engine::RectTransform* Stretch(Engine::GameObject* object) {
    auto* rect = object->AddComponent<Engine::RectTransform>();
    rect->anchorMin = {0.0f, 0.0f};
    rect->anchorMax = {1.0f, 1.0f};
    rect->sizeDelta = {0.0f, 0.0f};
    return rect;
}

Engine::Text* AddLabel(Engine::GameObject* parent, const std::string& text, int fontSize) {
    Engine::GameObject* object = parent->world()->CreateObject("Label", parent->transform());
    Stretch(object);
    auto* label = object->AddComponent<Engine::Text>();
    label->text = text;
    label->fontSize = fontSize;
    label->alignment = Engine::TextAnchor::MiddleCenter;
    label->color = Engine::Color::White();
    // Lets a click on the text reach the ad surface or button behind it.
    label->raycastTarget = false;
    return label;
}

}  // namespace

// `this->settings` is needed because the plain name means the parameter, which has been moved
// from. The member is declared before `random` and so is ready by then. The seed is read only
// here; changing it later does not restart the draws.
DesktopAdSdk::DesktopAdSdk(DesktopAdSdkSettings settings) : settings(std::move(settings)), random(this->settings.seed) {}

DesktopAdSdk::~DesktopAdSdk() {
    // What is still on screen belongs to an SDK that is gone.
    if (!Engine::World::HasCurrent()) return;
    if (state->shown.panel) Engine::Destroy(state->shown.panel.get());
    for (auto& [id, unit] : state->units)
        if (unit.strip) Engine::Destroy(unit.strip.get());
    if (state->canvas) Engine::Destroy(state->canvas.get());
}

// The actions capture a raw `this`. That works because this object holds the only lasting strong
// reference to `state`, so an expired pointer means the SDK is gone. Keeping another shared copy
// of `state` would break this check.
void DesktopAdSdk::After(float seconds, std::function<void()> action) const {
    std::weak_ptr<State> alive = state;
    Engine::StartRoutine(nullptr, CoAfterRealtime(seconds, [alive, action = std::move(action)] {
        if (!alive.expired()) action();
    }));
}

// Rates at or beyond 0 and 1 are decided without using the generator, so they do not shift the
// seeded sequence. With a rate of 0.25, a drawn 0.1 succeeds and a drawn 0.6 does not.
bool DesktopAdSdk::Draw(float rate) {
    if (rate >= 1.0f) return true;
    if (rate <= 0.0f) return false;
    return random.Value() < rate;
}

AdInfo DesktopAdSdk::MakeInfo(const std::string& adUnitId, const std::string& placement, double revenue) const {
    AdInfo info;
    info.adUnitIdentifier = adUnitId;
    info.networkName = settings.networkName;
    info.placement = placement;
    info.revenue = revenue;
    return info;
}

// Every format but Rewarded maps to Interstitial, Banner included, so callers must handle banners
// before asking. The cast gives both branches the same reference type.
FullScreenAdEvents& DesktopAdSdk::EventsOf(Format format) {
    return format == Format::Rewarded ? static_cast<FullScreenAdEvents&>(Rewarded) : Interstitial;
}

// --- initialisation --------------------------------------------------------------------------

void DesktopAdSdk::Initialize() {
    // Calls made during the delay or after it are ignored, so only one initialisation timer ever
    // runs.
    if (state->initialized || state->initializing) return;
    state->initializing = true;
    Engine::Log::Info("[AdSdk] initialising (desktop test mode)");
    After(settings.initializeDelaySeconds, [this] {
        state->initializing = false;
        state->initialized = true;
        Engine::Log::Info("[AdSdk] initialised; country code " + settings.countryCode);
    });
}

// --- loading ---------------------------------------------------------------------------------

void DesktopAdSdk::Load(const std::string& adUnitId, Format format) {
    // The first mention of an ad unit creates its entry.
    Unit& unit = state->units[adUnitId];
    unit.format = format;
    if (unit.loading || unit.ready) return;
    // Counts requests that are refused for lack of initialisation, but not those ignored above
    // because the unit is already loading or ready.
    ++state->loadRequests[adUnitId];
    if (!state->initialized) {
        // `loading` stays false on this path, so the caller can simply ask again once the SDK is
        // initialised.
        After(0.0f, [this, adUnitId, format] {
            AdErrorInfo error{kNotInitializedCode, "SDK not initialized"};
            if (format == Format::Banner) Banner.OnAdLoadFailed.Invoke(adUnitId, error);
            else EventsOf(format).OnAdLoadFailed.Invoke(adUnitId, error);
        });
        return;
    }
    unit.loading = true;
    After(settings.loadDelaySeconds, [this, adUnitId] { FinishLoad(adUnitId); });
}

void DesktopAdSdk::FinishLoad(const std::string& adUnitId) {
    Unit& unit = state->units[adUnitId];
    // Cleared before any event is raised, so that a failure handler can call Load again at once
    // without being ignored.
    unit.loading = false;
    if (!Draw(settings.fillRate)) {
        AdErrorInfo error{kNoFillCode, "No Fill"};
        if (unit.format == Format::Banner) Banner.OnAdLoadFailed.Invoke(adUnitId, error);
        else EventsOf(unit.format).OnAdLoadFailed.Invoke(adUnitId, error);
        return;
    }
    unit.ready = true;
    // A load earns nothing; revenue is attached only to impressions.
    AdInfo info = MakeInfo(adUnitId, {}, 0.0);
    if (unit.format != Format::Banner) {
        EventsOf(unit.format).OnAdLoaded.Invoke(adUnitId, info);
        return;
    }
    // Every creative a shown banner loads is a new impression.
    if (unit.visible) BannerImpression(adUnitId);
    // Handlers see this before the revenue event, although BannerImpression is called first,
    // because that one waits for a later frame.
    Banner.OnAdLoaded.Invoke(adUnitId, info);
}

void DesktopAdSdk::LoadInterstitial(const std::string& adUnitId) { Load(adUnitId, Format::Interstitial); }
void DesktopAdSdk::LoadRewardedAd(const std::string& adUnitId) { Load(adUnitId, Format::Rewarded); }

bool DesktopAdSdk::IsInterstitialReady(const std::string& adUnitId) const {
    auto found = state->units.find(adUnitId);
    // The format is compared too, so a unit loaded as a rewarded ad is not reported as a ready
    // interstitial. Using find keeps a mere query from creating an entry.
    return found != state->units.end() && found->second.format == Format::Interstitial && found->second.ready;
}

bool DesktopAdSdk::IsRewardedAdReady(const std::string& adUnitId) const {
    auto found = state->units.find(adUnitId);
    return found != state->units.end() && found->second.format == Format::Rewarded && found->second.ready;
}

// --- full-screen ads -------------------------------------------------------------------------

void DesktopAdSdk::ShowInterstitial(const std::string& adUnitId, const std::string& placement) {
    Show(adUnitId, placement, Format::Interstitial);
}

void DesktopAdSdk::ShowRewardedAd(const std::string& adUnitId, const std::string& placement) {
    Show(adUnitId, placement, Format::Rewarded);
}

// Either puts a panel on screen or reports OnAdDisplayFailed on a later frame. Refused and failed
// attempts are included in `showRequests` as well.
void DesktopAdSdk::Show(const std::string& adUnitId, const std::string& placement, Format format) {
    ++state->showRequests;
    Unit& unit = state->units[adUnitId];
    AdInfo info = MakeInfo(adUnitId, placement, format == Format::Rewarded ? settings.rewardedRevenue
                                                                           : settings.interstitialRevenue);
    auto fail = [this, adUnitId, format, info](AdErrorInfo error) {
        After(0.0f, [this, adUnitId, format, info, error] {
            EventsOf(format).OnAdDisplayFailed.Invoke(adUnitId, error, info);
        });
    };
    // A refusal here leaves `ready` as it was, so an ad turned away because another is showing can
    // still be shown later without a new load.
    if (!unit.ready || unit.format != format || state->shown.panel) {
        fail({kNotReadyCode, state->shown.panel ? "Another ad is showing" : "Ad not ready"});
        return;
    }
    // The loaded ad is used up before the failure draw, so a display failure also requires a fresh
    // load.
    unit.ready = false;
    if (Draw(settings.displayFailureRate)) {
        fail({kDisplayFailedCode, "Test display failure"});
        return;
    }

    Showing& shown = state->shown;
    shown = Showing{};
    // Ids start at 1 and are not reused, which lets delayed actions recognise the ad they were
    // made for; 0 means nothing has been shown yet.
    shown.id = ++state->nextShowId;
    shown.format = format;
    shown.adUnitId = adUnitId;
    shown.info = info;
    shown.panel = BuildPanel(format == Format::Rewarded ? "Test Rewarded" : "Test Interstitial", adUnitId, shown.id);
    int showId = shown.id;
    After(0.0f, [this, showId] {
        if (state->shown.id != showId) return;
        FullScreenAdEvents& events = EventsOf(state->shown.format);
        // Copied because an OnAdDisplayed handler may close this ad and show another, which
        // overwrites `shown`; the revenue must still be reported for this one.
        AdInfo shownInfo = state->shown.info;
        events.OnAdDisplayed.Invoke(shownInfo.adUnitIdentifier, shownInfo);
        events.OnAdRevenuePaid.Invoke(shownInfo.adUnitIdentifier, shownInfo);
    });
    // Zero closes the ad on a later frame; a negative value sets no timer and leaves closing to
    // the button or CloseShownAd.
    if (settings.autoCloseSeconds >= 0.0f) After(settings.autoCloseSeconds, [this, showId] { Close(showId); });
}

void DesktopAdSdk::Close(int showId) {
    Showing& shown = state->shown;
    // The close button and the timer can both arrive here, and only the first takes effect. Say ad
    // 1 opens at 0 s with a 3 s timer, is closed by hand at 1 s, and ad 2 opens at 2 s: the timer
    // at 3 s calls Close(1), finds id 2 and leaves ad 2 alone.
    if (shown.id != showId || !shown.panel) return;
    Engine::Destroy(shown.panel.get());
    // Emptied before the events, since Show refuses while a panel is set; an OnAdHidden handler
    // can therefore show the next ad directly.
    shown.panel.reset();
    // `shown` refers to the shared state, which such a Show would overwrite, so the events use
    // copies.
    AdInfo info = shown.info;
    Format format = shown.format;
    // The reward is raised before OnAdHidden, so by the time the ad is reported hidden its
    // listeners have already been told of the reward.
    if (format == Format::Rewarded && settings.grantReward)
        Rewarded.OnAdReceivedReward.Invoke(info.adUnitIdentifier, AdReward{"coins", 1}, info);
    EventsOf(format).OnAdHidden.Invoke(info.adUnitIdentifier, info);
}

// Harmless with no ad on screen: the id matches, but Close stops at the empty panel.
void DesktopAdSdk::CloseShownAd() { Close(state->shown.id); }

void DesktopAdSdk::ClickShownAd() {
    if (!state->shown.panel) return;
    EventsOf(state->shown.format).OnAdClicked.Invoke(state->shown.adUnitId, state->shown.info);
}

// Creates the canvas on first need and shares it between panels and banner strips. The sorting
// order is read only at creation, so a later change to that setting does not touch an existing
// canvas.
Engine::GameObject* DesktopAdSdk::Canvas() {
    if (state->canvas) return state->canvas.get();
    Engine::GameObject* object = Engine::World::Current().CreateObject("AdSdkCanvas");
    auto* canvas = object->AddComponent<Engine::Canvas>();
    canvas->sortingOrder = settings.canvasSortingOrder;
    canvas->uiScaleMode = Engine::CanvasScaleMode::ScaleWithScreenSize;
    canvas->referenceResolution = {1080.0f, 1920.0f};
    // A banner's height is a fixed share of the short side, as a phone's is in either orientation.
    canvas->screenMatchMode = Engine::CanvasScreenMatchMode::ShortSide;
    state->canvas = object;
    return object;
}

Engine::GameObject* DesktopAdSdk::BuildPanel(const std::string& title, const std::string& adUnitId, int showId) {
    Engine::GameObject* canvas = Canvas();
    Engine::World& world = *canvas->world();
    Engine::GameObject* panel = world.CreateObject(title, canvas->transform());
    Stretch(panel);
    auto* background = panel->AddComponent<Engine::Image>();
    background->color = {0.08f, 0.08f, 0.1f, 0.96f};
    auto* surface = panel->AddComponent<TestAdSurface>();
    // Tied to the show id, so a click on a leftover panel is not credited to a newer ad.
    surface->onClick = [this, showId] {
        if (state->shown.id == showId) ClickShownAd();
    };
    AddLabel(panel, title + "\n" + adUnitId, 56);

    Engine::GameObject* closeObject = world.CreateObject("CloseButton", panel->transform());
    auto* closeRect = closeObject->AddComponent<Engine::RectTransform>();
    closeRect->anchorMin = closeRect->anchorMax = {1.0f, 1.0f};
    closeRect->pivot = {1.0f, 1.0f};
    // Anchor and pivot are both the top right corner, so negative offsets move the button inwards.
    // On a canvas 1080 units wide it spans 888 to 1048 across and lies 32 to 128 below the top
    // edge.
    closeRect->anchoredPosition = {-32.0f, -32.0f};
    closeRect->sizeDelta = {160.0f, 96.0f};
    auto* closeImage = closeObject->AddComponent<Engine::Image>();
    closeImage->color = {0.3f, 0.3f, 0.32f, 1.0f};
    auto* close = closeObject->AddComponent<Engine::Button>();
    close->targetGraphic = closeImage;
    close->onClick.AddListener([this, showId] { Close(showId); });
    AddLabel(closeObject, "Close", 36);
    return panel;
}

// --- banner ----------------------------------------------------------------------------------

void DesktopAdSdk::CreateBanner(const std::string& adUnitId, BannerPosition position) {
    Unit& unit = state->units[adUnitId];
    unit.format = Format::Banner;
    unit.position = position;
    // A repeated call must not go further: the refresh reschedules itself, so a second chain would
    // double the loads.
    if (unit.created) return;
    unit.created = true;
    Load(adUnitId, Format::Banner);
    ScheduleBannerRefresh(adUnitId);
}

// Each run queues the next, so with the default 30 s a banner loads on creation and then about
// every 30 s. Hidden banners refresh too, as only `created` is checked. A setting of zero or less
// ends the chain.
void DesktopAdSdk::ScheduleBannerRefresh(const std::string& adUnitId) {
    if (settings.bannerRefreshSeconds <= 0.0f) return;
    After(settings.bannerRefreshSeconds, [this, adUnitId] {
        Unit& unit = state->units[adUnitId];
        if (!unit.created) return;
        // A new creative replaces the current one; a shown banner counts a new impression.
        unit.ready = false;
        // Load ignores a unit that is ready, so the flag has to be cleared first.
        Load(adUnitId, Format::Banner);
        ScheduleBannerRefresh(adUnitId);
    });
}

void DesktopAdSdk::SetBannerBackgroundColor(const std::string& adUnitId, const Engine::Color& color) {
    // The colour is stored with the unit, so it can be set before the banner is shown or even
    // created.
    state->units[adUnitId].background = color;
    UpdateBannerStrip(adUnitId);
}

void DesktopAdSdk::ShowBanner(const std::string& adUnitId) {
    Unit& unit = state->units[adUnitId];
    if (!unit.created) {
        Engine::Log::Warning("[AdSdk] ShowBanner: no banner was created for " + adUnitId);
        return;
    }
    // Showing a visible banner again must not count another impression.
    if (unit.visible) return;
    unit.visible = true;
    UpdateBannerStrip(adUnitId);
    // If no creative is loaded yet, FinishLoad counts the impression once one arrives.
    if (unit.ready) BannerImpression(adUnitId);
}

void DesktopAdSdk::HideBanner(const std::string& adUnitId) {
    auto found = state->units.find(adUnitId);
    if (found == state->units.end()) return;
    // `ready` is left alone, so showing the banner again reuses the loaded creative and counts a
    // new impression.
    found->second.visible = false;
    UpdateBannerStrip(adUnitId);
}

void DesktopAdSdk::BannerImpression(const std::string& adUnitId) {
    AdInfo info = MakeInfo(adUnitId, {}, settings.bannerRevenue);
    After(0.0f, [this, adUnitId, info] {
        const Unit& unit = state->units[adUnitId];
        // Checked again after the wait: a banner hidden in the meantime, or one whose creative is
        // being replaced, pays nothing.
        if (unit.visible && unit.ready) Banner.OnAdRevenuePaid.Invoke(adUnitId, info);
    });
}

// Brings the strip on screen into line with the unit: removed when hidden, built when missing,
// recoloured in either case. Callers must update `visible` or `background` before calling.
void DesktopAdSdk::UpdateBannerStrip(const std::string& adUnitId) {
    Unit& unit = state->units[adUnitId];
    if (!unit.visible) {
        if (unit.strip) Engine::Destroy(unit.strip.get());
        unit.strip.reset();
        return;
    }
    if (!unit.strip) {
        Engine::GameObject* canvas = Canvas();
        Engine::GameObject* strip = canvas->world()->CreateObject("TestBanner", canvas->transform());
        bool top = unit.position == BannerPosition::TopCenter;
        auto* rect = strip->AddComponent<Engine::RectTransform>();
        // The anchors span the full width but meet at one edge vertically, so sizeDelta adds 0 to
        // the width and gives a height of 150. The pivot lies on the same edge, which makes the
        // strip extend into the screen.
        rect->anchorMin = {0.0f, top ? 1.0f : 0.0f};
        rect->anchorMax = {1.0f, top ? 1.0f : 0.0f};
        rect->pivot = {0.5f, top ? 1.0f : 0.0f};
        rect->anchoredPosition = {0.0f, 0.0f};
        rect->sizeDelta = {0.0f, 150.0f};
        strip->AddComponent<Engine::Image>();
        auto* surface = strip->AddComponent<TestAdSurface>();
        surface->onClick = [this, adUnitId] { ClickBanner(adUnitId); };
        AddLabel(strip, "Test Banner  " + adUnitId, 36)->color = {0.1f, 0.1f, 0.1f, 1.0f};
        unit.strip = strip;
    }
    unit.strip->GetComponent<Engine::Image>()->color = unit.background;
}

int DesktopAdSdk::LoadRequestCount(const std::string& adUnitId) const {
    auto found = state->loadRequests.find(adUnitId);
    return found == state->loadRequests.end() ? 0 : found->second;
}

Engine::GameObject* DesktopAdSdk::ShownBanner(const std::string& adUnitId) const {
    auto found = state->units.find(adUnitId);
    return found == state->units.end() ? nullptr : found->second.strip.get();
}

void DesktopAdSdk::ClickBanner(const std::string& adUnitId) {
    auto found = state->units.find(adUnitId);
    // Only visibility counts here, so a click is reported even while the strip is still waiting
    // for its creative.
    if (found == state->units.end() || !found->second.visible) return;
    Banner.OnAdClicked.Invoke(adUnitId, MakeInfo(adUnitId, {}, 0.0));
}

// --- debuggers -------------------------------------------------------------------------------

void DesktopAdSdk::ShowMediationDebugger() {
    std::ostringstream text;
    text << "[AdSdk] mediation debugger (desktop test mode): initialised=" << (state->initialized ? "yes" : "no")
         << " country=" << settings.countryCode << " fillRate=" << settings.fillRate;
    // "idle" covers a unit that was never loaded, one whose load failed and one whose ad has been
    // used up.
    for (const auto& [id, unit] : state->units)
        text << "\n  " << id << (unit.format == Format::Banner ? " banner" : unit.format == Format::Rewarded ? " rewarded" : " interstitial")
             << (unit.ready ? " ready" : unit.loading ? " loading" : " idle");
    Engine::Log::Info(text.str());
}

void DesktopAdSdk::ShowCreativeDebugger() {
    Engine::Log::Info(state->shown.panel ? "[AdSdk] creative debugger: showing " + state->shown.adUnitId + " from " +
                                               settings.networkName
                                         : std::string("[AdSdk] creative debugger: no ad is showing"));
}

}  // namespace Norvik::Sdk
