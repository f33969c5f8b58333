/*
 * Runs the service side of the game: save data, A/B groups, analytics events, sound, ads,
 * resolution and debug screens. ManualStart comes first; it creates the analytics object, loads
 * saveData and then starts CoStart, which waits for the ad service before analytics gets its
 * backends. ManualUpdate gathers play time and frame figures each frame and lets analytics send.
 * The level hooks report those figures, and OnLevelStart clears them. Save writes saveData as one
 * text under one key, and lastSendTotalPlayTime ties the level events to the periodic engagement
 * event.
 */
#include "services/SystemService.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <stdexcept>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/Application.h"
#include "engine/platform/Display.h"
#include "engine/platform/Screen.h"
#include "engine/render/RenderPipelineAsset.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "engine/resources/TextAsset.h"
#include "engine/storage/DataFolder.h"
#include "engine/storage/KeyValueStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "services/AdKeys.h"
#include "services/AdjustWrapper.h"
#include "services/FirebaseWrapper.h"
#include "services/ForcedTestGroups.h"
#include "services/InstallTimestamp.h"
#include "services/StoreReview.h"
#include "services/Vibrator.h"
#include "services/sdk/AnalyticsBackend.h"

namespace Norvik::HyperCasual {

ENGINE_COMPONENT(SystemService);

namespace {

using Param = Analytics::Param;

// Month comes first and the hour runs to 23. The text is 19 characters long, so it fits the buffer
// with its terminator. gmtime_r fills the local struct instead of the static one that gmtime
// shares.
std::string UtcNowText() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%m/%d/%Y %H:%M:%S", &utc);
    return text;
}

/// A decimal int32 with optional surrounding blanks; 0 when the text is anything else.
std::int32_t ParseBuildVersion(const std::string& text) {
    std::size_t first = text.find_first_not_of(" \t\r\n");
    std::size_t last = text.find_last_not_of(" \t\r\n");
    if (first == std::string::npos) return 0;
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    // std::from_chars takes a minus sign but no plus, so a leading plus is skipped here. "+-5"
    // keeps its plus and therefore fails, instead of being read as -5.
    if (*begin == '+' && end - begin > 1 && begin[1] != '-') ++begin;
    std::int32_t value = 0;
    auto [stop, error] = std::from_chars(begin, end, value);
    // Requiring stop == end rejects trailing text: " +42\n" gives 42, but "42a" gives 0. A number
    // too large for 32 bits sets error and gives 0 as well.
    return error == std::errc() && stop == end ? value : 0;
}

/// The interface `T` on a component of `object` or below, as an optional reference.
template <class T>
Engine::Ref<T> FindInterface(Engine::GameObject* object) {
    if (!object) return {};
    T* found = object->GetComponentInChildren<T>(true);
    if (!found) return {};
    // T is an interface, so dynamic_cast crosses from it to the engine object part of the same
    // component, which the Ref takes as its second argument.
    return Engine::Ref<T>(found, dynamic_cast<const Engine::Object*>(found));
}

}  // namespace

void SystemService::Describe(Engine::Fields& f) {
    f("reviewRequestTimeInSeconds", reviewRequestTimeInSeconds);
    f("spikeInitialValue", spikeInitialValue);
    f("spikeDecay", spikeDecay);
    f("spikePowK", spikePowK);
    f("engagementIntervalSeconds", engagementIntervalSeconds);
    f("resolutionSettings", resolutionSettings);
    f("canvasTransform", canvasTransform);
    f("debugMenuTemplate", debugMenuTemplate);
    f("canvas", canvas);
    f("levelButtonsRoot", levelButtonsRoot);
    f("prevLevelButton", prevLevelButton);
    f("nextLevelButton", nextLevelButton);
    f("adjust", adjust);
}

Engine::KeyValueStore& SystemService::Store() const { return store ? *store : Engine::KeyValueStore::Shared(); }

// --- start -----------------------------------------------------------------------------------

void SystemService::ManualStart(const AbTestEntries& abTestEntries, std::function<void()> onTestGroupAssign,
                                Engine::Ref<ICpiTestKitEventSink> cpiTestKitToUseNorvikEventServer) {
    // A second run would subscribe the log, memory and pause handlers again and overwrite the
    // handles that OnDestroy needs to remove the first ones.
    if (started) {
        Engine::Log::Error("SystemService.ManualStart: already started; ignored", this);
        return;
    }
    started = true;
    if (!deviceVibrator) deviceVibrator = &Vibrator::Instance();

    lastSetAbTestEntries = abTestEntries;
    abTestEntriesSet = true;
    // Has to exist before LoadOrCreateSaveData, which may add the first-open event. Events added
    // from here on wait until CoStart calls analytics->Start.
    analytics = std::make_unique<Analytics>(std::move(cpiTestKitToUseNorvikEventServer));

    double refreshRate = Engine::Display::refreshRateRatio().value();
    // Adding 0.5 before floor rounds to the nearest whole rate, so a display reporting 59.94 Hz
    // gets 60 rather than 59. Faster displays are held to MaxTargetFrameRate.
    int target = std::min(static_cast<int>(std::floor(refreshRate + 0.5)), MaxTargetFrameRate);
    Engine::Application::SetTargetFrameRate(target);
    Engine::Log::Info("SystemService.ManualStart: refreshRate=" + std::to_string(Engine::Application::targetFrameRate()));

    physicalWidth = Engine::Screen::systemWidth();
    physicalHeight = Engine::Screen::systemHeight();
    physicalDpi = Engine::Screen::dpi();
    // A control that was set beforehand is kept. Otherwise the service builds and owns one, and
    // resolutionControl points into ownedResolutionControl, so the two must be changed together.
    if (!resolutionControl) {
        ownedResolutionControl = std::make_unique<ResolutionControl>(
            resolutionSettings, saveData, [this] { Save(); },
            ResolutionControl::PhysicalScreen{physicalWidth, physicalHeight, physicalDpi});
        ownedResolutionControl->followSurface = true;
        resolutionControl = ownedResolutionControl.get();
    }

    if (hiddenCommand) {
        Engine::Ref<SystemService> self(this);
        hiddenCommand->SetOnMatch([self] {
            if (self) self->ShowDebugMenu();
        });
    }

    // Comes before the resolution and A/B steps because both read saveData: the first takes its
    // DPI, MSAA and shadow settings, the second its testGroupAssigned flag.
    LoadOrCreateSaveData();

    ApplyStoredResolution();

    // Groups are drawn once per save record. InitializeAbTests sets the flag and saves, so later
    // starts keep the same groups and don't call onTestGroupAssign.
    if (!saveData.testGroupAssigned) {
        InitializeAbTests(abTestEntries);
        if (onTestGroupAssign) onTestGroupAssign();
    }
    // Parsed at every start and held apart from saveData.testGroupValues, so forcing a group
    // doesn't change the stored draw.
    forcedTestGroupValues = ForcedTestGroups::Parse(Store().GetString(ForcedTestGroups::storeKey), abTestEntries);

    // These three handlers capture a plain this, so OnDestroy must unsubscribe them before the
    // service goes away. The button listeners below hold a Ref instead and test it at each click.
    logSubscription = Engine::Log::Subscribe(
        [this](const std::string& message, const std::string& trace, Engine::LogType type) {
            OnLogReceived(message, trace, type);
        });
    lowMemorySubscription = Engine::Application::lowMemory().Subscribe([this] { OnLowMemory(); });
    pauseSubscription = Engine::Application::pauseChanged().Subscribe([this](bool paused) { OnApplicationPause(paused); });

    Engine::Ref<SystemService> self(this);
    if (prevLevelButton)
        prevLevelButton->onClick.AddListener([self] {
            // The hook is looked up at click time, so it can be set or replaced after ManualStart.
            if (self && self->OnPrevLevelButton) self->OnPrevLevelButton();
        });
    if (nextLevelButton)
        nextLevelButton->onClick.AddListener([self] {
            if (self && self->OnNextLevelButton) self->OnNextLevelButton();
        });
    if (levelButtonsRoot) levelButtonsRoot->SetActive(false);

    if (soundManager) soundManager->ManualStart();

    if (!adjust) Engine::Log::Warning("SystemService: no AdjustWrapper is set; analytics events wait for one", this);
    // CoStart can take many frames while it waits for the ad service, so code after ManualStart
    // can't count on firebase or buildVersion being set yet.
    Engine::StartRoutine(this, CoStart());

    spike = spikeInitialValue;
}

void SystemService::LoadOrCreateSaveData() {
    Engine::KeyValueStore& kv = Store();
    // A missing key reads as an empty string and leads straight to a new record. Text that throws
    // while being read also ends in a new record, after a copy is stored under
    // unreadableSaveDataKey.
    std::string stored = kv.GetString(saveDataKey, "");
    bool loaded = false;
    if (!stored.empty()) {
        try {
            Engine::Json json;
            std::string error;
            if (!Engine::Records::ParseText(stored, json, error))
                throw std::runtime_error("SystemService: the stored SaveData does not parse: " + error);
            // The text is read into a local record and moved to saveData only after Verify, so an
            // exception part way leaves no half-read data behind.
            SaveData record;
            // Field errors are passed to the report; they don't by themselves reject the record,
            // which goes on to Verify.
            Engine::Records::ReportErrors(saveDataKey, Engine::Records::FromJson(json, record));
            record.Verify(resolutionSettings.defaultUrpDpi);
            saveData = std::move(record);
            loaded = true;
        } catch (const std::exception& e) {
            LogException(e);
            // The record is overwritten at the next save; its text is kept aside for a look later.
            kv.SetString(unreadableSaveDataKey, stored);
        }
    }
    if (loaded) return;

    // Reached for an unreadable record as well as for a missing one, so both get a new
    // firstOpenTime and add nv_first_open.
    saveData = SaveData(resolutionSettings.defaultUrpDpi, false);
    saveData.firstOpenTime = UtcNowText();
    std::int64_t installTime = InstallTimestamp::OfApplication();
    analytics->AddEvent("nv_first_open", {Param("install_time", installTime)});
}

Engine::Routine SystemService::CoStart() {
    // Awaited first because IsInChina is asked below and its answer goes into the FirebaseWrapper.
    // Without an ad service the answer counts as false.
    if (adService) {
        std::shared_ptr<AdKeys> adKeys = AdKeys::Instantiate();
        co_await adService->CoStart(*this, *analytics, adKeys);
    }

    if (adjust) adjust->ManualStart();

    bool isInChina = adService && adService->IsInChina();
    std::shared_ptr<Sdk::IAnalyticsBackend> backend = analyticsBackend;
    // With no backend set, a desktop one working in the data folder is used.
    if (!backend) backend = std::make_shared<Sdk::DesktopAnalyticsBackend>(Engine::DataFolder::Path());
    firebase = std::make_shared<FirebaseWrapper>(isInChina || debugBuild, backend);
    analytics->Start(firebase, adjust);

    // The property name comes from the position in testGroupValues: the third value becomes
    // test_group_2. Moving values within the list would therefore change what each property means.
    Analytics::UserProperty properties;
    for (std::size_t i = 0; i < saveData.testGroupValues.size(); ++i)
        properties.Pairs.emplace_back("test_group_" + std::to_string(i), saveData.testGroupValues[i]);
    analytics->SetUserProperty(std::move(properties));

    std::vector<std::string> errors;
    // If the asset can't be loaded, buildVersion keeps the value it had.
    if (auto text = Engine::Resources::TryLoad<Engine::TextAsset>("Norvik/buildVersion", errors)) {
        buildVersion = ParseBuildVersion(text->text);
    }
}

// --- tick ------------------------------------------------------------------------------------

void SystemService::ApplyStoredResolution() {
    if (!resolutionControl) return;
    float applied = resolutionControl->ApplyResolution(saveData.urpDpi, saveData.msaa, saveData.shadowCascadeEnabled);
    // The control may settle on another DPI than the one asked for. The applied value is stored,
    // so the next start asks for that one, and the store is written only when the two differ.
    if (applied != saveData.urpDpi) {
        saveData.urpDpi = applied;
        Save();
    }
}

void SystemService::FollowSurfaceResize() {
    const int width = Engine::Screen::systemWidth(), height = Engine::Screen::systemHeight();
    // Runs every frame, so an unchanged size has to leave at once, before any resolution work or
    // save.
    if (width == physicalWidth && height == physicalHeight) return;
    // A resized window keeps the quality setting at its own shape; until this runs the platform
    // renders at the new full size, never at the old shape stretched.
    physicalWidth = width;
    physicalHeight = height;
    ApplyStoredResolution();
}

void SystemService::ManualUpdate(float /*dt*/) {
    if (!started) return;
    FollowSurfaceResize();
    if (adjust) adjust->ManualUpdate();

    // Unscaled time keeps slow motion and a stopped game clock out of the frame figures. The dt
    // argument isn't used.
    float frameTime = Engine::Time::unscaledDeltaTime();
    int targetFrameRate = Engine::Application::targetFrameRate();
    // A rate of zero or below means no fixed target; the replacement keeps the division below
    // valid.
    if (targetFrameRate <= 0) targetFrameRate = MaxTargetFrameRate;
    // Measures how far the frame missed its target length, raised to spikePowK so that long misses
    // weigh more. At 60 fps with a power of 2, a 0.05 s frame misses by 0.0333 s and gives about
    // 0.00111.
    float x = std::pow(frameTime - 1.0f / static_cast<float>(targetFrameRate), spikePowK);
    // The share of the old spike kept per frame: a spikeDecay of 0.1 keeps 0.9, values above 1
    // keep nothing, and a negative one keeps it all.
    float decay = spikeDecay < 0.0f ? 1.0f : 1.0f - std::min(spikeDecay, 1.0f);
    spike = x + spike * decay;

    float maximumDeltaTime = Engine::World::HasCurrent() ? Engine::World::Current().clock.maximumDeltaTime : frameTime;
    // One long hitch adds no more than maximumDeltaTime to play and level time. The spike above
    // uses the full frame length, so the hitch still shows there.
    float deltaTime = std::min(frameTime, maximumDeltaTime);
    if (soundManager) soundManager->ManualUpdate(deltaTime);

    // During an ad, play time, level figures and the interstitial timer all stand still, so ads
    // count neither as play nor as slow frames.
    if (!AdPlaying()) {
        saveData.totalPlayTime += deltaTime;
        // Level events move lastSendTotalPlayTime too and so put this one off. With an interval of
        // 60, a send at 100 makes the next due at 160, but a level end at 130 moves it to 190.
        if (saveData.totalPlayTime >= lastSendTotalPlayTime + engagementIntervalSeconds) {
            analytics->AddEvent("nv_engagement", {Param("total_play_time", saveData.totalPlayTime)});
            lastSendTotalPlayTime = saveData.totalPlayTime;
        }
        float threshold = resolutionSettings.resolutionUpdateTimeThreshold;
        // True only in the frame that crosses the threshold, so the check runs at most once
        // between two resets. With a threshold of 10, a levelTime of 9.99 and a step of 0.02, it
        // passes the average of the earlier frames: over 600 frames, 16.65 ms. It must stay above
        // the additions below, which would move levelTime past the crossing.
        if (resolutionControl && levelTime < threshold && threshold <= levelTime + deltaTime && levelFrames > 0)
            resolutionControl->TryChangeResolution(levelTime * 1000.0f / static_cast<float>(levelFrames), true);
        levelTime += deltaTime;
        levelFrames += 1;
        interstitialTimer += deltaTime;
        levelSpikePowKSum += x;
    }

    if (adService) adService->ManualUpdate();
    analytics->TrySend();

    // Comes after the ad service update, so the canvas reflects what the ads show in this same
    // frame.
    UpdateCanvas(deltaTime);
    ReportAttribution();
}

void SystemService::UpdateCanvas(float deltaTime) {
    bool visible = adService && adService->AnyVisible();
    if (noConnectionWindow) {
        // Updated even while hidden, and before Visible is asked, so a window that opens in this
        // update is drawn in the same frame.
        noConnectionWindow->ManualUpdate(deltaTime);
        visible = visible || noConnectionWindow->Visible();
    }
    if (debugMenu) {
        // The menu can close itself in its update, so Visible is asked again afterwards.
        if (debugMenu->Visible()) debugMenu->ManualUpdate();
        visible = visible || debugMenu->Visible();
    }
    if (levelButtonsRoot && levelButtonsRoot->activeSelf()) visible = true;
    if (fpsView && fpsView->Visible()) visible = true;
    // The whole canvas is switched off when none of its parts is showing. A new view on this
    // canvas needs its own test above, or it stays undrawn whenever it is the only one.
    if (canvas) canvas->SetEnabled(visible);
}

void SystemService::ReportAttribution() {
    // Tried every frame until adjust has an attribution, then sent once for the life of this
    // object.
    if (attributionSent || !adjust || !adjust->Attribution()) return;
    attributionSent = true;
    const AdjustWrapper::AttributionInfo& info = *adjust->Attribution();
    analytics->AddEvent("nv_attribution", {Param("attr_ad_id", info.AdId),
                                           Param("attr_network", info.Network),
                                           Param("attr_ad_group", info.AdGroup),
                                           Param("attr_campaign", info.Campaign),
                                           Param("attr_creative", info.Creative),
                                           Param("attr_click_label", info.ClickLabel),
                                           Param("attr_tracker_name", info.TrackerName),
                                           Param("attr_tracker_token", info.TrackerToken),
                                           Param("attr_cost_type", info.CostType),
                                           Param("attr_cost_amount", info.CostAmount.value_or(0.0)),
                                           Param("attr_cost_currency", info.CostCurrency),
                                           Param("attr_fb_install_referrer", info.FbInstallReferrer)});
    Engine::Log::Info(info.ToString());
}

// --- level hooks -----------------------------------------------------------------------------

float SystemService::CalcFrameSpike() const {
    // Turns the summed powers back into a typical miss in seconds. With a power of 2 and misses of
    // 0.03 and 0.04, the sum 0.0025 over 2 frames is 0.00125, whose root is about 0.035. No frames
    // give 0, and a negative sum gives -1, the mark left by a pause.
    if (levelFrames <= 0) return 0.0f;
    if (levelSpikePowKSum < 0.0f) return -1.0f;
    return std::pow(levelSpikePowKSum / static_cast<float>(levelFrames), 1.0f / spikePowK);
}

float SystemService::AverageFrameTime() const {
    return levelFrames > 0 ? levelTime / static_cast<float>(levelFrames) : 0.0f;
}

void SystemService::OnLevelStart(const std::string& levelName, bool sendEvent, bool enableOpaqueTexture,
                                 bool enableDepthTexture) {
    if (!started) return;
    // Judges the finished level from its own average, so it must run before the counters are
    // cleared. Levels shorter than the threshold are passed over. The last argument is false here
    // and true for the check made during play.
    if (resolutionControl && levelTime >= resolutionSettings.resolutionUpdateTimeThreshold && levelFrames > 0)
        resolutionControl->TryChangeResolution(levelTime * 1000.0f / static_cast<float>(levelFrames), false);
    // The only place where the level counters start again. They keep running after OnLevelEnd, so
    // time between levels counts until the next start.
    levelTime = 0.0f;
    levelFrames = 0;
    levelSpikePowKSum = 0.0f;
    if (sendEvent) {
        if (adjust) adjust->OnLevelStart();
        std::vector<Param> parameters;
        if (!levelName.empty()) parameters.emplace_back("level_name", levelName);
        parameters.emplace_back("total_play_time", saveData.totalPlayTime);
        analytics->AddEvent(Analytics::EventType::LevelStart, std::move(parameters));
        lastSendTotalPlayTime = saveData.totalPlayTime;
    }
    // Done even when no event is sent, so the play time gathered so far reaches the store at each
    // level start.
    Save();
    auto pipeline = Engine::GraphicsSettings::renderPipelineAsset();
    // Set at every level start, so a level that needs neither texture switches off what the one
    // before had turned on.
    pipeline->supportsCameraOpaqueTexture = enableOpaqueTexture;
    pipeline->supportsCameraDepthTexture = enableDepthTexture;
}

void SystemService::OnLevelEnd(const std::string& levelName, bool sendEvent, bool justLooped) {
    if (!started) return;
    float frameSpike = CalcFrameSpike();
    if (!sendEvent) return;
    if (adjust) adjust->OnLevelEnd(justLooped);
    std::vector<Param> parameters;
    // An unnamed level leaves the parameter out instead of sending an empty text.
    if (!levelName.empty()) parameters.emplace_back("level_name", levelName);
    parameters.emplace_back("level_time", static_cast<double>(levelTime));
    parameters.emplace_back("avg_frame_time", static_cast<double>(AverageFrameTime()));
    parameters.emplace_back("total_play_time", saveData.totalPlayTime);
    parameters.emplace_back("frame_spike", static_cast<double>(frameSpike));
    parameters.emplace_back("success", std::int64_t{1});
    analytics->AddEvent(Analytics::EventType::LevelEnd, std::move(parameters));
    lastSendTotalPlayTime = saveData.totalPlayTime;
}

// Uses analytics without a test, so callers must check started first; ManualStart creates
// analytics in the same run that sets the flag.
void SystemService::ReportLevelEvent(const std::string& name) {
    analytics->AddEvent(name, {Param("level_time", static_cast<double>(levelTime)),
                               Param("avg_frame_time", static_cast<double>(AverageFrameTime())),
                               Param("total_play_time", saveData.totalPlayTime),
                               Param("frame_spike", static_cast<double>(CalcFrameSpike()))});
}

void SystemService::OnLevelFail(bool sendEvent) {
    if (!started || !sendEvent) return;
    ReportLevelEvent("nv_level_fail");
    lastSendTotalPlayTime = saveData.totalPlayTime;
}

void SystemService::OnPastLevelEnd(bool sendEvent) {
    if (!started || !sendEvent) return;
    ReportLevelEvent("nv_past_level_end");
    lastSendTotalPlayTime = saveData.totalPlayTime;
}

void SystemService::OnPastLevelFail(bool sendEvent) {
    if (!started || !sendEvent) return;
    ReportLevelEvent("nv_past_level_fail");
}

// --- saving ----------------------------------------------------------------------------------

void SystemService::Save() {
    // After a reset the running game still holds live values, and a later save would write them
    // over the fresh record. Saving therefore stays blocked for the rest of the run.
    if (onceSaveDataReseted) {
        Engine::Log::Error("SaveData has been reseted. REBOOT APPLICATION. Save() is ignored.", this);
        return;
    }
    std::string text;
    try {
        // The full text is built before the store is touched, so a failure here leaves the last
        // stored record as it was.
        text = Engine::Records::ToText(saveData);
    } catch (const std::exception& e) {
        LogException(e);
        return;
    }
    Engine::KeyValueStore& kv = Store();
    kv.SetString(saveDataKey, text);
    kv.Save();
}

void SystemService::ResetSaveData() {
    // Without the entries from ManualStart no new groups could be drawn for the fresh record.
    if (!abTestEntriesSet) {
        Engine::Log::Error("No AB TestEntries Set. ResetSaveData() is ignored.", this);
        return;
    }
    // Lowered so that the Save inside InitializeAbTests gets through, then raised again at the
    // end. This order also lets a second reset in the same run write its record.
    onceSaveDataReseted = false;
    saveData = SaveData(resolutionSettings.defaultUrpDpi, false);
    InitializeAbTests(lastSetAbTestEntries);
    Engine::Log::Warning("SaveData has been reseted. REBOOT APPLICATION.", this);
    onceSaveDataReseted = true;
}

// Removes only the stored text. saveData stays in memory, and the next Save writes it back.
void SystemService::DeleteSaveData() {
    Engine::KeyValueStore& kv = Store();
    kv.DeleteKey(saveDataKey);
    kv.Save();
}

// --- A/B tests -------------------------------------------------------------------------------

void SystemService::InitializeAbTests(const AbTestEntries& entries) {
    // Null entries are skipped. The flag is set and saved even for an empty list, so the draw
    // isn't tried again at the next start.
    for (const auto& entry : entries)
        if (entry) InitializeAbTest(*entry);
    saveData.testGroupAssigned = true;
    Save();
}

void SystemService::InitializeAbTest(const AbTestEntry& entry) {
    if (entry.values.empty()) {
        Engine::Log::Error("SystemService.InitializeAbTest(): Entry has no value. index=" + std::to_string(entry.index) +
                               " prefix=" + entry.prefix,
                           this);
        return;
    }
    // Blanks fill the gap so that a value lands at its entry's index: index 2 on an empty list
    // adds two blanks, then the value in place 2. This holds for rising indexes; if the list is
    // already longer, the value just goes at the end.
    auto& values = saveData.testGroupValues;
    while (entry.index >= 0 && values.size() < static_cast<std::size_t>(entry.index)) values.emplace_back();
    // Reads the vibrator through deviceVibrator, which ManualStart sets before any draw.
    bool drawable = entry.requiredFeature == AbTestEntry::RequiredFeature::None ||
                    (entry.requiredFeature == AbTestEntry::RequiredFeature::Vibrator && HasVibrator());
    if (drawable) {
        int r = Engine::Random::Range(0, static_cast<int>(entry.values.size()));
        values.push_back(entry.prefix + "_" + entry.values[static_cast<std::size_t>(r)]);
    } else {
        // A device without the needed feature still takes its place, as prefix_null, so later
        // values keep their positions and such devices can be told apart from drawn groups.
        values.push_back(entry.prefix + "_" + "null");
    }
}

// --- vibration -------------------------------------------------------------------------------

bool SystemService::HasVibrator() const { return deviceVibrator && deviceVibrator->Enabled(); }

void SystemService::SetEnableVibration(bool enabled) {
    // An unchanged setting returns early and spares a write to the store.
    if (saveData.vibrationEnabled == enabled) return;
    saveData.vibrationEnabled = enabled;
    Save();
}

void SystemService::SetEnableSound(bool enabled) {
    if (saveData.soundEnabled == enabled) return;
    saveData.soundEnabled = enabled;
    Save();
}

void SystemService::SetEnableMusic(bool enabled) {
    if (saveData.musicEnabled == enabled) return;
    saveData.musicEnabled = enabled;
    Save();
}

void SystemService::VibrateWeak() {
    if (saveData.vibrationEnabled && deviceVibrator) deviceVibrator->VibrateWeak();
}

void SystemService::VibrateStrong() {
    if (saveData.vibrationEnabled && deviceVibrator) deviceVibrator->VibrateStrong();
}

// --- other operations ------------------------------------------------------------------------

void SystemService::SetShadowDistanceOverride(float value) {
    if (resolutionControl) resolutionControl->SetShadowDistanceOverride(value);
}

void SystemService::ClearShadowDistanceOverride() {
    if (resolutionControl) resolutionControl->ClearShadowDistanceOverride();
}

void SystemService::CheckAdjustNewAttStatus() {
    if (adjust) adjust->CheckNewAttStatus();
}

void SystemService::OnPurchase(const Analytics::StoreItem& item) {
    // Tests analytics itself because a purchase may be reported before ManualStart has created it.
    if (analytics) analytics->AddPurchaseEvent(item);
}

void SystemService::ShowDebugMenu() {
    // The menu is created at the first call and its ManualStart runs once; later calls only show
    // the same one again.
    if (!debugMenu) {
        if (!debugMenuTemplate || !canvasTransform) return;
        Engine::GameObject* created = Engine::Instantiate(debugMenuTemplate, canvasTransform.get());
        debugMenu = FindInterface<IHubDebugMenu>(created);
        if (!debugMenu) {
            Engine::Log::Error("SystemService.ShowDebugMenu: the debug menu template has no debug menu", this);
            return;
        }
        debugMenu->ManualStart(*this);
    }
    debugMenu->Show();
    // Said in the log too, so whoever drives the game from outside can tell the menu opened.
    Engine::Log::Info("SystemService: debug menu shown");
}

void SystemService::SetEnableFpsView(bool enabled) {
    // Switching off only hides an existing view and never creates one.
    if (!enabled) {
        if (fpsView) fpsView->Hide();
        return;
    }
    if (!fpsView) {
        if (!canvasTransform) return;
        auto fpsTemplate = Engine::Resources::Load<Engine::Template>("Norvik/Prefabs/FpsView");
        if (!fpsTemplate) return;
        Engine::GameObject* created = Engine::Instantiate(fpsTemplate, canvasTransform.get());
        fpsView = FindInterface<IHubFpsView>(created);
        if (!fpsView) {
            Engine::Log::Error("SystemService.SetEnableFpsView: \"Norvik/Prefabs/FpsView\" has no FPS view", this);
            return;
        }
        // Drawn first on the service canvas, so the debug menu (made before or after it) lies
        // over it and its text stays readable.
        created->transform()->SetAsFirstSibling();
    }
    fpsView->Show(*this);
}

void SystemService::SetEnableLevelMoveDebug(bool enabled) {
    if (levelButtonsRoot) levelButtonsRoot->SetActive(enabled);
}

void SystemService::OverrideOnHiddenCommandEnter(std::function<void()> action) {
    // ManualStart installs its own action that opens the debug menu, so an override has to be set
    // after it to last.
    if (hiddenCommand) hiddenCommand->SetOnMatch(std::move(action));
}

void SystemService::UpdateInputStateOnDebugMenu(const IPointerStates* inputHandler) {
    if (debugMenu && debugMenu->Visible()) debugMenu->UpdateInputState(inputHandler);
}

void SystemService::RequestInAppReviewForDebug() {
    Engine::StartRoutine(this, storeReview ? storeReview->CoRequestReview() : StoreReview::CoRequestReview());
}

// --- handlers --------------------------------------------------------------------------------

void SystemService::OnLogReceived(const std::string& logString, const std::string& stackTrace, Engine::LogType type) {
    // Plain errors are only remembered, while exceptions are also reported. ReportException logs
    // its text as an Error, which can come back to this handler; reporting Errors here as well
    // would set off an endless loop.
    if (type == Engine::LogType::Error) {
        lastError = logString;
    } else if (type == Engine::LogType::Exception) {
        lastError = logString;
        ReportException(logString, stackTrace);
    }
}

void SystemService::ReportException(const std::string& message, const std::string& stackTrace) {
    // Blank lines are dropped; the eighth piece keeps the rest of the text, line feeds and all.
    constexpr std::size_t maxPieces = 8;
    std::vector<std::string> pieces;
    std::size_t position = 0;
    while (position < stackTrace.size()) {
        if (stackTrace[position] == '\n') {
            ++position;
            continue;
        }
        // Seven pieces are stored at this point. A trace of ten filled lines gives trace1 to
        // trace7 one line each, and trace8 holds lines eight to ten together.
        if (pieces.size() + 1 == maxPieces) {
            pieces.push_back(stackTrace.substr(position));
            break;
        }
        // With no further line feed, find returns npos and min turns it into the end of the text.
        // Otherwise position stops on the line feed, which the next turn skips.
        std::size_t end = std::min(stackTrace.find('\n', position), stackTrace.size());
        pieces.push_back(stackTrace.substr(position, end - position));
        position = end;
    }

    std::vector<Param> parameters{Param("message", message)};
    std::string text = "Send Error to Firebase: " + message + "\n";
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::string& piece = pieces[i];
        std::string name = "trace" + std::to_string(i + 1);
        parameters.emplace_back(name, piece);
        text += "\t" + name + ": " + piece + "\n";
    }
    if (analytics) analytics->AddEvent("nv_exception", std::move(parameters));
    Engine::Log::Error(text, this);
}

void SystemService::OnLowMemory() { Engine::Resources::UnloadUnusedAssets(); }

void SystemService::OnApplicationPause(bool paused) {
    // A pause would make the frame figures meaningless, so the sum gets a value that ordinary
    // frames can't lift back to zero. CalcFrameSpike then returns -1 until OnLevelStart clears it.
    // Coming back from the pause changes nothing here.
    if (paused) levelSpikePowKSum = -std::numeric_limits<float>::max();
}

void SystemService::OnDestroy() {
    // A service that was never started has no subscriptions to remove.
    if (!started) return;
    Engine::Log::Unsubscribe(logSubscription);
    Engine::Application::lowMemory().Unsubscribe(lowMemorySubscription);
    Engine::Application::pauseChanged().Unsubscribe(pauseSubscription);
}

}  // namespace Norvik::HyperCasual
