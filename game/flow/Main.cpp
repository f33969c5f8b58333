/*
 * Drives the game from start-up through an endless series of level attempts. Start brings up the
 * hub, then the test variants, the level table, the interstitial policy and the saved progress,
 * each step using results of earlier ones. Update starts CoLevel whenever none is running and no
 * load error stands; that routine loads a level, waits for its end or a request, and hands the
 * outcome to CoClear or CoFail. Button callbacks and RequestReload leave flags that the routine
 * picks up later. The level index in userData is stored unwrapped and reduced to a table position
 * where it is used.
 */
#include "game/flow/Main.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/Application.h"
#include "engine/platform/Display.h"
#include "engine/resources/Fields.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "game/bow/AimReticle.h"
#include "game/bow/BowLauncher.h"
#include "game/bow/CameraAimController.h"
#include "game/bow/Player.h"
#include "game/flow/GameAudio.h"
#include "game/flow/HitFeedback.h"
#include "game/flow/HubWiring.h"
#include "game/flow/InterstitialPolicy.h"
#include "game/flow/LastKillSlowMotion.h"
#include "game/flow/Level.h"
#include "game/flow/LevelComplete.h"
#include "game/flow/LevelFailed.h"
#include "game/flow/LevelNumberLabel.h"
#include "game/flow/LevelTable.h"
#include "game/flow/SettingsPanel.h"
#include "game/flow/ShotHint.h"
#include "game/input/FullScreenInputHandler.h"
#include "services/CpiTestKit.h"
#include "services/SystemService.h"

namespace Game {

ENGINE_COMPONENT(Main);

void ReticleVariant::Describe(Engine::Fields& f) {
    f("reticle", reticle);
    f("targetHighlight", targetHighlight);
}

void Main::Describe(Engine::Fields& f) {
    f("levelComplete", levelComplete);
    f("levelFailed", levelFailed);
    f("clearDisplayDuration", clearDisplayDuration);
    f("failDisplayDuration", failDisplayDuration);
    f("clearShowDelay", clearShowDelay);
    f("inputHandler", inputHandler);
    f("cpiTestKit", cpiTestKit);
    f("systemService", systemService);
    f("reticleVariants", reticleVariants);
    f("aimReticle", aimReticle);
    f("legacyAimReticle", legacyAimReticle);
    f("levelNumberLabel", levelNumberLabel);
    f("cameraAimController", cameraAimController);
    f("interstitialInterval", interstitialInterval);
    f("hitFeedback", hitFeedback);
    f("lastKillSlowMotion", lastKillSlowMotion);
    f("shotHint", shotHint);
    f("gameAudio", gameAudio)("settingsPanel", settingsPanel);
}

// --- start-up ----------------------------------------------------------------------------------

void Main::Start() {
    // Nearest integer with ties to even, as the display's rate is a ratio such as 60000 / 1001.
    const float refreshRate = static_cast<float>(Engine::Display::refreshRateRatio().value());
    // A rate of 59.94 becomes 60, where a plain cast would give 59; a 120 Hz display is capped at
    // 60.
    Engine::Application::SetTargetFrameRate(std::min(static_cast<int>(std::nearbyint(refreshRate)), MaxTargetFrameRate));

    // Update tests the same reference, so after this return no level routine is ever started on a
    // half-built driver.
    if (!systemService) {
        Engine::Log::Error("[Main] systemService is not set; the game cannot start", this);
        return;
    }
    WireHubServices(*systemService);
    abTests = std::make_unique<AbTests>();
    Norvik::HyperCasual::CpiTestKit* kit = cpiTestKit.get();
    systemService->ManualStart(abTests->CreateEntries(), {},
                               Engine::Ref<Norvik::HyperCasual::ICpiTestKitEventSink>(kit, kit));
    // The callbacks just record a move, which CoLevel applies when it next looks. Two presses
    // before that do not add up, as the later one replaces the earlier.
    systemService->OnPrevLevelButton = [this] { levelMoveRequest = -1; };
    systemService->OnNextLevelButton = [this] { levelMoveRequest = +1; };

    // The order matters from here on: the assigned values name the table, and the table that
    // really loaded names the policy, so a fallback table is paired with the policy of its own
    // variant. The saved data must be in place before a start level replaces its index.
    abTests->FetchAssigned(systemService->GetAbTestValueList());
    levelTable = LevelTable::Load(abTests->LevelTableName());
    interstitialPolicy = InterstitialPolicy::Load(levelTable ? levelTable->VariantName() : abTests->LevelTableName());
    userData = systemService->LoadUserData<UserData>();
    if (startLevelNumber) StartAtLevelNumber(*startLevelNumber);
    if (gameAudio) gameAudio->ManualStart(systemService.get());
    if (settingsPanel) settingsPanel->ManualStart(*systemService, gameAudio.get(), this);
    SelectAimReticle();
    if (levelNumberLabel) {
        levelNumberLabel->ManualStart(abTests->LevelNumberMode());
        levelNumberLabel->SetLevelIndex(userData.LevelIndex());
    }
}

void Main::StartAtLevelNumber(int number) {
    const int count = LevelCount();
    // Without a table count is 0 and every number is refused. The text left in levelLoadError then
    // keeps Update from starting a level, and the saved progress stays as it was.
    if (number < 1 || number > count) {
        levelLoadError = "level " + std::to_string(number) + " is not in the level table \"" +
                         (levelTable ? levelTable->VariantName() : abTests->LevelTableName()) + "\" (" +
                         (count > 0 ? "levels 1 to " + std::to_string(count) : std::string("no levels")) + ")";
        Engine::Log::Error("[Main] " + levelLoadError, this);
        return;
    }
    userData.SetLevelIndex(number - 1);
    SaveUserData();
}

void Main::SelectAimReticle() {
    if (reticleVariants.empty()) return;
    const int count = static_cast<int>(reticleVariants.size());
    // With three variants, mode 5 picks entry 2 and mode -1 picks entry 0. The empty list has to
    // be turned away first, because clamp needs its upper bound to be no lower than 0.
    const int mode = std::clamp(abTests ? abTests->ReticleMode() : 0, 0, count - 1);
    const ReticleVariant* chosen = &reticleVariants[static_cast<std::size_t>(mode)];
    if (!chosen->reticle) {
        Engine::Log::Warning("reticleVariants[" + std::to_string(mode) + "] が未設定のため既定のレティクルを使います", this);
        auto usable = std::find_if(reticleVariants.begin(), reticleVariants.end(),
                                   [](const ReticleVariant& v) { return static_cast<bool>(v.reticle); });
        // With no usable entry, aimReticle keeps the reference it was configured with.
        if (usable == reticleVariants.end()) return;
        chosen = &*usable;
    }
    aimReticle = chosen->reticle;
    for (const ReticleVariant& variant : reticleVariants) {
        if (!variant.reticle) continue;
        Engine::GameObject* object = variant.reticle->gameObject();
        // Compared by reticle rather than by entry, so two variants may share one reticle and
        // differ in targetHighlight alone; the shared object stays active when either is chosen.
        const bool active = variant.reticle == chosen->reticle;
        if (object->activeSelf() != active) object->SetActive(active);
    }
    aimReticle->SetTargetHighlightEnabled(chosen->targetHighlight);
    if (legacyAimReticle) legacyAimReticle->SetTargetHighlightEnabled(chosen->targetHighlight);
}

// --- ticks -------------------------------------------------------------------------------------

void Main::Update() {
    if (!systemService) return;
    // The flag goes up before the routine starts and comes down as the last act of CoLevel, so
    // attempts never overlap and the next one begins on a later Update. A standing load error ends
    // the loop.
    if (!coLevelRunning && levelLoadError.empty()) {
        coLevelRunning = true;
        Engine::StartRoutine(this, CoLevel());
    }
    const float deltaTime = Engine::Time::deltaTime();
    systemService->ManualUpdate(deltaTime);
    if (level && level->gameObject()->activeInHierarchy()) level->ManualUpdate(deltaTime);
    FollowShotHint();
    // Audio runs on unscaled time, so a slow motion's time scale does not stretch it.
    if (gameAudio) gameAudio->ManualUpdate(Engine::Time::unscaledDeltaTime());
}

void Main::FixedUpdate() {
    if (!level || !level->gameObject()->activeInHierarchy() || !inputHandler) return;
    const FullScreenInputHandler::IPointer& pointer = inputHandler->MainPointer();
    // While the last kill plays, a new press is ignored; one that began before it goes on.
    const bool inputLocked = lastKillSlowMotion && lastKillSlowMotion->Playing();
    // pointerWasDown holds the filtered state, not the raw one. A press that begins under the lock
    // is therefore refused on each following step too, and if it is still held when the lock ends,
    // the level sees it begin at that moment.
    const bool down = pointer.Down() && (!inputLocked || pointerWasDown);
    pointerWasDown = down;
    level->ManualFixedUpdate(Engine::Time::fixedDeltaTime(), down, pointer.NormalizedScreenPosition());
}

void Main::OnPointerDown(Engine::PointerEventData& eventData) {
    if (inputHandler) inputHandler->OnPointerDown(eventData);
}

void Main::OnPointerUp(Engine::PointerEventData& eventData) {
    if (inputHandler) inputHandler->OnPointerUp(eventData);
}

void Main::RequestReload() {
    // CoLevel tests this flag ahead of the level's outcome, so the failure forced on the next line
    // brings no fail message, hub report or interstitial.
    reloadRequested = true;
    if (level) level->OnFail();
}

// --- the level loop ----------------------------------------------------------------------------

void Main::LoadLevel() {
    if (levelComplete) levelComplete->Hide();
    if (levelFailed) levelFailed->Hide();
    if (levelNumberLabel) levelNumberLabel->SetLevelIndex(userData.LevelIndex());

    if (level) {
        level->gameObject()->SetActive(false);
        Engine::Destroy(level->gameObject());
        // Dropping the reference here means that if the load below throws, the ticks find no level
        // instead of the one being destroyed.
        level.reset();
    }

    // A level already placed under this object wins over the table, whatever the current index is.
    if (Level* placed = gameObject()->GetComponentInChildren<Level>()) {
        Engine::Log::Warning("シーンに置いてあるレベルを使います。Resourcesからロードしません。", this);
        level = placed;
    } else {
        const std::string missing = "レベルがないよ!! levelIndex=" + std::to_string(userData.LevelIndex());
        // Stays set unless the level is placed, so whatever stops the load leaves its reason.
        levelLoadError = missing + " (level \"" + (levelTable ? levelTable->LevelNameAt(userData.LevelIndex()) : "") +
                         "\" of the level table \"" + (levelTable ? levelTable->VariantName() : abTests->LevelTableName()) +
                         "\")";
        auto levelTemplate = levelTable ? levelTable->LoadLevelTemplate(userData.LevelIndex()) : nullptr;
        // The exception leaves CoLevel before its end, and levelLoadError still holds the reason,
        // so Update starts no further attempt.
        if (!levelTemplate) throw std::runtime_error(missing);
        Engine::GameObject* instance = Engine::Instantiate(levelTemplate, transform());
        Level* loaded = instance ? instance->GetComponent<Level>() : nullptr;
        if (!loaded) {
            // A template without a Level at its root is no level at all.
            Engine::Log::Error(Engine::Resources::PathOf(levelTemplate) + " has no Level component at its root", this);
            if (instance) Engine::Destroy(instance);
            throw std::runtime_error(missing);
        }
        level = loaded;
        // Cleared once the instance has proved to hold a Level. If the text stayed, this level
        // would play but Update would start none after it.
        levelLoadError.clear();
    }

    level->ManualStart(this);
    if (hitFeedback) hitFeedback->Watch(*level->gameObject());
    if (gameAudio) gameAudio->OnLevelStart(level.get());
    systemService->OnLevelStart({}, true, false, false);
    StartShotHint();
}

void Main::StartShotHint() {
    if (!shotHint) return;
    // Only a new player's first level: an older record without the flag has played on already.
    if (!userData.ShotHintDone() && userData.LevelIndex() == 0) shotHint->Show();
    else shotHint->Hide();
}

void Main::FollowShotHint() {
    if (!shotHint || !shotHint->Visible() || !level) return;
    const Player* player = level->GetPlayer();
    if (!player || !player->bowLauncher || player->bowLauncher->ShotsFired() == 0) return;
    shotHint->Hide();
    // Recorded at the first shot, not at the clear, so failing or reloading the first level does
    // not bring the hint back.
    userData.SetShotHintDone(true);
    SaveUserData();
}

Engine::Routine Main::CoLevel() {
    LoadLevel();
    // Runs after the old level was given up and the new one is in place, so assets that both use
    // are still referenced. The level is already being ticked during the wait.
    auto release = Engine::Resources::UnloadUnusedAssets();
    while (!release->isDone()) co_await Engine::NextFrame{};

    while (level && !level->End() && !levelMoveRequest) co_await Engine::NextFrame{};

    // A reload is served before a move, and both before the outcome is judged. A move requested
    // together with a reload stays pending and ends the reloaded attempt as soon as it reaches the
    // wait.
    if (reloadRequested) {
        reloadRequested = false;
    } else if (levelMoveRequest) {
        userData.SetLevelIndex(LevelTable::Advance(userData.LevelIndex(), *levelMoveRequest, LevelCount()));
        levelMoveRequest.reset();
        SaveUserData();
    } else if (level && level->Cleared()) {
        co_await CoClear();
    } else {
        co_await CoFail();
    }
    coLevelRunning = false;
}

Engine::Routine Main::CoClear() {
    if (clearShowDelay > 0.0f) co_await Engine::WaitSeconds{clearShowDelay};
    if (levelComplete) levelComplete->Show();
    if (gameAudio) gameAudio->OnLevelCleared();

    const int count = LevelCount();
    const int index = userData.LevelIndex();
    // True when the next level is the first of the table again: with 10 levels, index 9 advances
    // to 10, which wraps to 0, and so does index 19.
    const bool justLooped = count > 0 && LevelTable::Wrap(LevelTable::Advance(index, 1, count), count) == 0;
    // Taken before the index advances, so the policy is asked about the level just cleared, not
    // the next one.
    const int loopIndex = LoopIndex();
    Engine::Log::Info("[LevelLoop] LevelIndex=" + std::to_string(index) + " levelCount=" + std::to_string(count) +
                          " justLooped=" + (justLooped ? "True" : "False"),
                      this);
    systemService->OnLevelEnd({}, true, justLooped);

    co_await Engine::WaitSeconds{clearDisplayDuration};
    userData.SetLevelIndex(LevelTable::Advance(index, 1, count));
    // Saved ahead of the interstitial, so the progress does not depend on how that attempt ends.
    SaveUserData();

    // Without a policy an interstitial is attempted after each clear. With one, the position must
    // allow it and enough levels must be cleared: after clearing index 0, loopIndex is 0 while
    // InterstitialsUnlocked already passes 1.
    if (!interstitialPolicy || (interstitialPolicy->ShowOnClear(loopIndex) && InterstitialsUnlocked()))
        co_await systemService->CoTryShowInterstitial(interstitialInterval, {});
}

Engine::Routine Main::CoFail() {
    Engine::Log::Info("Failed! Restarting level...", this);
    if (levelFailed) levelFailed->Show();
    if (gameAudio) gameAudio->OnLevelFailed();
    systemService->OnLevelFail(true);

    co_await Engine::WaitSeconds{failDisplayDuration};
    // A failure leaves the index alone, so LoopIndex still names the failed level, and the next
    // attempt plays it again.
    if (!interstitialPolicy || (interstitialPolicy->ShowOnFail(LoopIndex()) && InterstitialsUnlocked()))
        co_await systemService->CoTryShowInterstitial(interstitialInterval, {});
}

void Main::SaveUserData() { systemService->SaveUserData(userData); }

bool Main::InterstitialsUnlocked() const {
    // The index counts the levels cleared since install (a clear has advanced it by now).
    return !interstitialPolicy || interstitialPolicy->AllowsInterstitialAfter(userData.LevelIndex());
}

int Main::LevelCount() const { return levelTable ? static_cast<int>(levelTable->LevelNames().size()) : 0; }

int Main::LoopIndex() const {
    const int count = LevelCount();
    // Wrap divides by count, so an empty or absent table has to be answered with 0 before it is
    // called.
    return count > 0 ? LevelTable::Wrap(userData.LevelIndex(), count) : 0;
}

}  // namespace Game
