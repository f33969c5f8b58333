#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/platform/Application.h"
#include "engine/resources/Records.h"
#include "services/AbTestEntry.h"
#include "services/AbTestValueList.h"
#include "services/Analytics.h"
#include "services/HubLinks.h"
#include "services/ResolutionControl.h"
#include "services/ResolutionSettings.h"
#include "services/SaveData.h"

namespace Engine {
class Button;
class Canvas;
class KeyValueStore;
class Template;
class Transform;
}  // namespace Engine

namespace Norvik::Sdk {
class IAnalyticsBackend;
}

namespace Norvik::HyperCasual {

class AdService;
class AdjustWrapper;
class FirebaseWrapper;

/// The one component through which the game reaches the platform services: it owns the save
/// record (with the game's progress record inside), starts analytics, attribution, ads and the
/// A/B assignment, measures play time and per-level frame timing, reports level, first-open and
/// engagement events and logged exceptions, and holds the service canvas. Driven by the game:
/// `ManualStart` once, `ManualUpdate` every frame, the level hooks as levels start and end.
class SystemService final : public Engine::Component, public IVibrator {
public:
    static constexpr std::int32_t MaxTargetFrameRate = 60;
    static constexpr const char* saveDataKey = "Norvik.HyperCasual.SystemService.SaveData";
    /// Where stored text that could not be read is kept, so a broken record is not lost outright.
    static constexpr const char* unreadableSaveDataKey = "Norvik.HyperCasual.SystemService.SaveData.unreadable";

    // Settings
    std::int32_t reviewRequestTimeInSeconds = 1200;  ///< play time before the one store-review request
    float spikeInitialValue = 1.0f;                  ///< start value of `Spike`
    float spikeDecay = 0.06666667f;                  ///< per-frame decay of `Spike`
    float spikePowK = 4.0f;                          ///< exponent of the frame-spike measure
    std::int32_t engagementIntervalSeconds = 30;     ///< play time between "nv_engagement" events
    ResolutionSettings resolutionSettings;
    Engine::Ref<Engine::Transform> canvasTransform;  ///< parent of the debug menu and FPS view
    std::shared_ptr<const Engine::Template> debugMenuTemplate;
    Engine::Ref<Engine::Canvas> canvas;              ///< enabled only while something on it shows
    Engine::Ref<Engine::GameObject> levelButtonsRoot;
    Engine::Ref<Engine::Button> prevLevelButton;
    Engine::Ref<Engine::Button> nextLevelButton;
    Engine::Ref<AdjustWrapper> adjust;

    // Services wired in code; each may be absent.
    Engine::Ref<IHubAdService> adService;
    Engine::Ref<IHubSoundManager> soundManager;
    Engine::Ref<IHubHiddenCommand> hiddenCommand;
    Engine::Ref<IHubNoConnectionWindow> noConnectionWindow;
    IHubResolutionControl* resolutionControl = nullptr;  ///< owned elsewhere, outlives the hub
    IDeviceVibrator* deviceVibrator = nullptr;           ///< owned elsewhere, outlives the hub
    IHubStoreReview* storeReview = nullptr;              ///< owned elsewhere, outlives the hub

    // Platform
    Engine::KeyValueStore* store = nullptr;  ///< null: the data folder's shared store
    std::shared_ptr<Sdk::IAnalyticsBackend> analyticsBackend;  ///< null: the desktop stand-in
    /// A development build: the analytics back end is not started (events go to the test kit).
    bool debugBuild = Engine::Application::isDebugBuild();

    // Set by the game
    std::function<void()> OnPrevLevelButton;
    std::function<void()> OnNextLevelButton;

    // --- start and tick --------------------------------------------------------------------
    void ManualStart(const AbTestEntries& abTestEntries, std::function<void()> onTestGroupAssign = {},
                     Engine::Ref<ICpiTestKitEventSink> cpiTestKitToUseNorvikEventServer = {});
    /// Once per frame. The hub times itself from the unscaled frame time; `dt` is not used.
    void ManualUpdate(float dt);

    // --- level hooks -----------------------------------------------------------------------
    void OnLevelStart(const std::string& levelName, bool sendEvent, bool enableOpaqueTexture,
                      bool enableDepthTexture);
    void OnLevelEnd(const std::string& levelName, bool sendEvent, bool justLooped);
    void OnLevelFail(bool sendEvent);
    void OnPastLevelEnd(bool sendEvent);
    void OnPastLevelFail(bool sendEvent);

    // --- save data -------------------------------------------------------------------------
    /// The game's record; a new default one when none is stored or it does not parse (logged).
    template <class T>
    T LoadUserData() const;
    /// Stores the game's record inside the hub's record and saves; false (logged) when it
    /// cannot be serialised, leaving the stored text as it was.
    template <class T>
    bool SaveUserData(const T& data);
    bool HasUserData() const { return !saveData.userData.empty(); }
    /// A fresh record with new A/B groups; storage is frozen at it until the application restarts.
    void ResetSaveData();
    /// Removes the stored record; the record in memory stays.
    void DeleteSaveData();
    void Save();

    // --- A/B tests -------------------------------------------------------------------------
    void InitializeAbTests(const AbTestEntries& entries);
    void InitializeAbTest(const AbTestEntry& entry);
    /// A view over the record's live values, with the tester's forced groups in front of them
    /// (`ForcedTestGroups`, read at start).
    AbTestValueList GetAbTestValueList() const {
        return AbTestValueList(&saveData.testGroupValues, &forcedTestGroupValues);
    }

    // --- vibration (IVibrator) -------------------------------------------------------------
    bool HasVibrator() const override;
    bool VibrationEnabled() const override { return saveData.vibrationEnabled; }
    void SetEnableVibration(bool enabled) override;
    void VibrateWeak() override;
    void VibrateStrong() override;
    IVibrator& GetVibrator() { return *this; }

    // --- the player's sound switches (stored; the game applies them) -------------------------
    bool SoundEnabled() const { return saveData.soundEnabled; }
    void SetEnableSound(bool enabled);
    bool MusicEnabled() const { return saveData.musicEnabled; }
    void SetEnableMusic(bool enabled);

    // --- other operations ------------------------------------------------------------------
    /// Shadows reach `value` (world units) whatever the quality setting, until cleared. Both go to
    /// the resolution control, which the hub has from `ManualStart` on; before that they do nothing.
    void SetShadowDistanceOverride(float value);
    void ClearShadowDistanceOverride();
    void CheckAdjustNewAttStatus();
    void OnPurchase(const Analytics::StoreItem& item);
    void ShowDebugMenu();
    void SetEnableFpsView(bool enabled);
    void SetEnableLevelMoveDebug(bool enabled);
    void OverrideOnHiddenCommandEnter(std::function<void()> action);
    void UpdateInputStateOnDebugMenu(const IPointerStates* inputHandler);
    void RequestInAppReviewForDebug();

    // --- ads and pacing (SystemServiceAds.cpp) ----------------------------------------------
    /// Shows an interstitial when `interval` seconds of play have passed since the last one, or
    /// once per install the store-review prompt instead; sound is faded out around the ad.
    Engine::Routine CoTryShowInterstitial(float interval, std::string placement = {});
    /// Shows a rewarded ad with the sound faded out; read `LastRewardedReceived` afterwards.
    Engine::Routine CoShowRewarded();
    void LoadRewarded();
    bool WillShowInterstitial(float interval, float additionalTime) const {
        return interval <= interstitialTimer + additionalTime;
    }
    void ResetInterstitialTimer() { interstitialTimer = 0.0f; }
    void HideBanner();
    /// Creates the no-connection window under `canvasTransform` and starts it.
    void InitNoConnectionWindow(int torrelanceSeconds);
    void ShowMediationDebugger();
    void ShowCreativeDebugger();
    bool RewardedReady() const;
    bool InterstitialReady() const;
    bool LastRewardedReceived() const;
    bool LastInterstitialShown() const { return lastInterstitialShown; }

    // --- properties ------------------------------------------------------------------------
    float ScreenDpi() const { return saveData.urpDpi; }
    std::int32_t MsaaSamples() const { return saveData.msaa; }
    bool ShadowCascaded() const { return saveData.shadowCascadeEnabled; }
    bool HasHighPerformance() const { return saveData.urpDpi >= physicalDpi; }
    std::int32_t BuildVersion() const { return buildVersion; }
    const std::string& LastError() const { return lastError; }
    float Spike() const { return spike; }
    float LevelTime() const { return levelTime; }
    float InterstitialTimer() const { return interstitialTimer; }
    bool AdPlaying() const { return adService && adService->Playing(); }
    /// Null before `ManualStart`.
    Analytics* GetAnalytics() const { return analytics.get(); }
    IHubSoundManager* GetSoundManager() const { return soundManager.get(); }
    const SaveData& GetSaveData() const { return saveData; }

    void Describe(Engine::Fields& f) override;
    void OnDestroy() override;

private:
    Engine::Routine CoStart();
    Engine::KeyValueStore& Store() const;
    void LoadOrCreateSaveData();
    void ReportLevelEvent(const std::string& name);
    float CalcFrameSpike() const;
    float AverageFrameTime() const;
    void UpdateCanvas(float deltaTime);
    /// Applies the record's resolution setting; keeps the dpi actually applied.
    void ApplyStoredResolution();
    /// Re-applies the setting when the surface the picture is shown on changed size.
    void FollowSurfaceResize();
    void ReportAttribution();
    void OnLogReceived(const std::string& logString, const std::string& stackTrace, Engine::LogType type);
    void ReportException(const std::string& message, const std::string& stackTrace);
    void OnLowMemory();
    void OnApplicationPause(bool paused);
    void LogException(const std::exception& e) const { Engine::Log::Exception(e, this); }
    /// The ad service when it is the real one (the hub's link may be any `IHubAdService`).
    AdService* Ads() const;
    /// Stops effects and fades the master volume out; returns the level to fade back to.
    float FadeOutSoundForAd();
    void FadeInSoundAfterAd(float masterVolume);

    std::int32_t buildVersion = 0;
    std::string lastError;
    float spike = 0.0f;
    SaveData saveData;
    std::unique_ptr<Analytics> analytics;
    std::shared_ptr<FirebaseWrapper> firebase;
    Engine::Ref<IHubDebugMenu> debugMenu;
    Engine::Ref<IHubFpsView> fpsView;
    bool attributionSent = false;
    float levelTime = 0.0f;      ///< seconds of play in the current level attempt
    std::int32_t levelFrames = 0;
    std::int32_t physicalWidth = 0;
    std::int32_t physicalHeight = 0;
    float physicalDpi = 0.0f;
    std::unique_ptr<ResolutionControl> ownedResolutionControl;  ///< made at start when none was given
    float interstitialTimer = 0.0f;  ///< seconds of play since the last interstitial
    bool lastInterstitialShown = false;
    AbTestEntries lastSetAbTestEntries;
    std::vector<std::string> forcedTestGroupValues;  ///< by test index, "" where the drawn group holds
    bool abTestEntriesSet = false;
    bool onceSaveDataReseted = false;
    float levelSpikePowKSum = 0.0f;
    double lastSendTotalPlayTime = 0.0;
    bool started = false;
    int logSubscription = 0;
    int lowMemorySubscription = 0;
    int pauseSubscription = 0;
};

template <class T>
T SystemService::LoadUserData() const {
    if (!saveData.userData.empty()) {
        try {
            Engine::Json json;
            std::string error;
            if (!Engine::Records::ParseText(saveData.userData, json, error))
                throw std::runtime_error("the game's record does not parse: " + error);
            T record{};
            Engine::Records::ReportErrors("userData", Engine::Records::FromJson(json, record));
            return record;
        } catch (const std::exception& e) {
            LogException(e);
        }
    }
    return T{};
}

template <class T>
bool SystemService::SaveUserData(const T& data) {
    try {
        std::string text = Engine::Records::ToJson(data).dump();
        saveData.userData = std::move(text);
        Save();
        return true;
    } catch (const std::exception& e) {
        LogException(e);
        return false;
    }
}

}  // namespace Norvik::HyperCasual
