// What a shot shows and does on the shipped game scene: the struck part's flash, the knock-off
// burst, the word a kill pops, the buzzes through the hub's vibration switch, and the last kill
// in slow motion with the level loop's clear and saves where they were.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransformUtility.h"
#include "game/arrows/Arrow.h"
#include "game/flow/HitFeedback.h"
#include "game/flow/LevelComplete.h"
#include "game/flow/KillPop.h"
#include "game/flow/LastKillSlowMotion.h"
#include "game/ragdoll/BodyPartHp.h"
#include "services/Vibrator.h"
#include "services/sdk/VibrationDevice.h"
#include "tests/game/flow/GameSceneRun.h"

namespace GameSceneTest {
namespace {

std::string TableJson(const std::vector<std::string>& names) {
    return Engine::Json{{"$type", "LevelTable"}, {"levelNames", names}}.dump();
}

/// Level2 (two enemies) first, then Level3, on a table of their own.
RunOptions TwoEnemyLevel() {
    RunOptions options;
    // The name has to match the end of the resource path below, since the table file is looked up
    // by it, so change the two together.
    options.levelTable = "hit_feedback";
    options.levelIndex = 0;
    options.extraResources["LevelTables/LevelTable_hit_feedback.json"] = TableJson({"Level2", "Level3"});
    return options;
}

// Dereferences the current level without a null check, so a level must be loaded first. The tests
// run at least one frame before they call it.
std::vector<PIDRagdoll::RagdollHealth*> Enemies(const GameSceneRun& run) {
    return run.Level()->gameObject()->GetComponentsInChildren<PIDRagdoll::RagdollHealth>(true);
}

// Finds a body part by the name of its game object; the first match wins. A missing name records a
// failure but does not stop the test, and the null result is tolerated by Shoot() but not by
// callers that dereference it.
Game::BodyPartHp* Part(PIDRagdoll::RagdollHealth* enemy, const std::string& name) {
    for (auto* part : enemy->gameObject()->GetComponentsInChildren<Game::BodyPartHp>(true))
        if (part->gameObject()->name == name) return part;
    ADD_FAILURE() << "no body part " << name;
    return nullptr;
}

/// Arrow hits on `part` as the arrow's tip hands them on, until it comes loose or `times` ran out.
void Shoot(Game::BodyPartHp* part, int times = 1) {
    // Life is checked again before each hit, so `times` is only an upper limit: ten shots at a
    // part that comes loose on the third stop after three. A null part is skipped.
    for (int i = 0; i < times && part && part->IsAlive(); ++i)
        part->ReceiveHit(part->transform()->position(), 30.0f, {0.0f, 0.0f, 1.0f}, nullptr, true);
}

// Reads the emission from the renderer's property block, not from its material, so it sees only
// what was overridden on this one renderer.
Engine::Color Emission(const Engine::RendererComponent* renderer) {
    Engine::MaterialPropertyBlock block;
    renderer->GetPropertyBlock(block);
    return block.GetColor("_EmissionColor");
}

// Counts by object name over the whole scene, so a test must start from a fresh scene to tie a
// burst to its own shots.
int BurstCount() {
    int n = 0;
    for (auto* system : Engine::FindObjectsOfType<Engine::ParticleSystem>())
        if (system->gameObject()->name == "KnockOffBurst") ++n;
    return n;
}

TEST(HitFlash, StruckPartGlowsThenReturnsToItsRestEmission) {
    GameSceneRun run(TwoEnemyLevel());
    run.Frame();
    auto* feedback = run.main->hitFeedback.get();
    ASSERT_NE(feedback, nullptr);
    Game::BodyPartHp* arm = Part(Enemies(run)[0], "UpperArmL");
    Game::BodyPartHp* chest = Part(Enemies(run)[0], "Chest");
    ASSERT_TRUE(arm && arm->ChildRenderer() && chest && chest->ChildRenderer());

    Shoot(arm);
    // No frame has run since the shot, so the full flash colour has to be set during the hit
    // itself.
    EXPECT_EQ(Emission(arm->ChildRenderer()).ToVec4(), feedback->flashColor.ToVec4());
    // An untouched renderer has no emission override and reads as zero in all four channels. This
    // differs from the opaque black, alpha 1, that is expected below once a flash has ended.
    EXPECT_EQ(Emission(chest->ChildRenderer()).ToVec4(), glm::vec4(0.0f)) << "only the struck part flashes";
    run.Frame();
    const float fading = Emission(arm->ChildRenderer()).r;
    EXPECT_GT(fading, 0.0f);
    EXPECT_LT(fading, feedback->flashColor.r);
    // The extra tenth of a second carries the run past the end of the fade whatever the frame
    // rounding.
    run.Play(feedback->flashDuration + 0.1f);
    EXPECT_EQ(Emission(arm->ChildRenderer()).ToVec4(), glm::vec4(0.0f, 0.0f, 0.0f, 1.0f)) << "back to the material's own";
    EXPECT_EQ(BurstCount(), 0) << "the arm is still on";
}

TEST(KillPop, WordAndPlaceFollowThePartThatEndedTheEnemy) {
    struct Case {
        const char* part;
        const char* word;
    };
    // Each part gets a scene of its own, because the shots kill the enemy and leave a burst behind
    // that would spoil the next count.
    for (Case c : {Case{"Head", "Headshot!"}, {"Chest", "Kill!"}, {"UpperLegL", "Kill!"}}) {
        GameSceneRun run(TwoEnemyLevel());
        run.Frame();
        auto* feedback = run.main->hitFeedback.get();
        PIDRagdoll::RagdollHealth* enemy = Enemies(run)[0];
        Game::BodyPartHp* part = Part(enemy, c.part);
        // Taken before the shots, because a part that has come loose no longer stays where it was
        // hit.
        const glm::vec3 hitPoint = part->transform()->position();
        Shoot(part, 10);
        run.Frame();
        EXPECT_FALSE(enemy->IsAlive()) << c.part;
        EXPECT_EQ(BurstCount(), 1) << c.part << " came loose";
        std::vector<Game::KillPop*> pops = feedback->ActivePops();
        ASSERT_EQ(pops.size(), 1u) << c.part;
        EXPECT_EQ(pops[0]->Word(), c.word) << c.part;
        // Drawn where the hit was on screen: the pop's start lies under the hit point.
        glm::vec3 screen = Engine::Camera::main()->WorldToScreenPoint(hitPoint);
        glm::vec2 expected;
        ASSERT_TRUE(Engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(feedback->popParent.get(),
                                                                                    {screen.x, screen.y}, nullptr, expected));
        const glm::vec2 shown = pops[0]->GetComponent<Engine::RectTransform>()->anchoredPosition;
        // The pop stays in its column, so x is checked on both sides. A frame has already lifted
        // it, so y only has a lower bound.
        EXPECT_NEAR(shown.x, expected.x, 1.0f) << c.part;
        EXPECT_GE(shown.y, expected.y - 1.0f) << c.part << " rises from the hit";
        EXPECT_TRUE(run.Level() && !run.Level()->End()) << "one enemy is left";
        run.Play(1.2f);
        EXPECT_TRUE(feedback->ActivePops().empty()) << c.part << ": the pop goes after its life";
    }
}

/// A vibrator on the desktop stand-in with a vibrator, on a clock the test moves.
struct BuzzRig {
    Norvik::HyperCasual::Vibrator::Clock::time_point now{};
    std::shared_ptr<Norvik::Sdk::DesktopVibrationDevice> device = std::make_shared<Norvik::Sdk::DesktopVibrationDevice>(true);
    // The vibrator is built from `device` and reads `now` through `this`. Both must therefore be
    // declared above it, and the rig must not be copied or moved, or the clock would still read
    // the old object.
    Norvik::HyperCasual::Vibrator vibrator{device, [this] { return now; }};
    // The vibrator's clock stands still except here; frames played by the scene do not move it.
    void Later() { now += std::chrono::seconds(1); }
};

TEST(HitBuzz, ShortOnAHitLongOnAKillAndOnBeingHitNoneWithTheSwitchOff) {
    GameSceneRun run(TwoEnemyLevel());
    BuzzRig rig;
    run.hub->deviceVibrator = &rig.vibrator;
    run.Frame();
    ASSERT_TRUE(run.hub->HasVibrator());
    auto enemies = Enemies(run);
    using Durations = std::vector<std::int64_t>;

    Shoot(Part(enemies[0], "UpperArmL"));
    run.Frame();
    EXPECT_EQ(rig.device->vibrations, (Durations{16})) << "a hit";
    rig.Later();
    Shoot(Part(enemies[0], "Head"));
    run.Frame();
    // The list keeps every buzz since the start, so comparing it whole also proves that the
    // killing hit added no 16 before its 125.
    EXPECT_EQ(rig.device->vibrations, (Durations{16, 125})) << "a killing hit buzzes long only";

    rig.Later();
    run.hub->SetEnableVibration(false);
    // The second enemy is used because the first one is dead by now, and Shoot() skips parts that
    // are not alive.
    Shoot(Part(enemies[1], "UpperArmR"));
    run.Frame();
    EXPECT_EQ(rig.device->vibrations, (Durations{16, 125})) << "switched off";

    rig.Later();
    run.hub->SetEnableVibration(true);
    run.HitPlayer();
    ASSERT_TRUE(run.PlayUntil([&] { return run.Level()->Failed(); }, 1.0f));
    // The failure is seen first; one more frame lets the feedback react to it before the list is
    // read.
    run.Frame();
    EXPECT_EQ(rig.device->vibrations, (Durations{16, 125, 125})) << "the player was hit";
}

TEST(LastKillSlowMotion, TimeScaleEasesDownToAQuarterHoldsAndComesBackWithinASecond) {
    GameSceneRun run;
    const Game::LastKillSlowMotion* slow = run.main->lastKillSlowMotion.get();
    ASSERT_NE(slow, nullptr);
    EXPECT_LE(slow->Duration(), 1.0f + 1e-4f);
    // The scale at time `t` must lie from `low` to `high`. Equal bounds pin an exact value, as in
    // the hold, while wider ones leave the shape of the easing free.
    struct Case {
        float t;
        float low, high;
    };
    // Times before the start and past the end must give 1, so a caller may ask outside the curve
    // without slowing the game.
    for (Case c : {Case{-0.1f, 1.0f, 1.0f}, {0.0f, 1.0f, 1.0f}, {0.05f, 0.4f, 0.9f}, {0.15f, 0.25f, 0.25f}, {0.3f, 0.25f, 0.25f},
                   {0.6f, 0.25f, 0.25f}, {0.8f, 0.5f, 0.75f}, {0.95f, 0.95f, 1.0f}, {1.0f, 1.0f, 1.0f}, {2.0f, 1.0f, 1.0f}}) {
        const float scale = slow->TimeScaleAt(c.t);
        EXPECT_GE(scale, c.low - 1e-4f) << "t " << c.t;
        EXPECT_LE(scale, c.high + 1e-4f) << "t " << c.t;
    }
    // Walks the curve in steps of 0.01 and allows no bump. Up to 0.6 it may only fall or stay
    // level, after that only rise or stay level; the small tolerance absorbs float rounding on the
    // flat hold.
    for (float t = 0.0f; t < slow->Duration(); t += 0.01f) {
        const float next = slow->TimeScaleAt(t + 0.01f);
        if (t + 0.01f <= 0.6f) EXPECT_LE(next, slow->TimeScaleAt(t) + 1e-5f) << "easing down at " << t;
        else EXPECT_GE(next, slow->TimeScaleAt(t) - 1e-5f) << "easing up at " << t;
    }
}

/// Scaled seconds from the clear to the banner and to the stored advance, with the clock's
/// time scale each frame in between.
struct ClearTimeline {
    // A negative value means the moment has not come yet; PlayClear() relies on this to record
    // each one once.
    double banner = -1.0, saved = -1.0;
    float slowest = 1.0f;
    int frames = 0;
};

// Clears the level either by shots or by killing the enemies directly, then samples every frame
// until the advance is stored. If that takes more than 600 frames, `saved` stays at -1 and the
// caller's comparison shows it.
ClearTimeline PlayClear(GameSceneRun& run, bool byShots) {
    ClearTimeline line;
    if (byShots) {
        // Every enemy is shot before the next frame runs, so the last kill and the clear fall in
        // the same frame.
        for (auto* enemy : Enemies(run)) Shoot(Part(enemy, "Head"));
    } else {
        run.KillEveryEnemy();
    }
    run.Frame();
    EXPECT_TRUE(run.Level()->Cleared());
    const double cleared = run.world->clock.time;
    for (int i = 0; i < 600 && line.saved < 0.0; ++i) {
        run.Frame();
        ++line.frames;
        line.slowest = std::min(line.slowest, Engine::Time::timeScale());
        const double since = run.world->clock.time - cleared;
        if (line.banner < 0.0 && run.main->levelComplete->main->enabled()) line.banner = since;
        // The run starts at index 0 of a two-level table, so a stored 1 means the advance to the
        // second level was saved.
        if (run.StoredLevelIndex() == 1) line.saved = since;
    }
    return line;
}

TEST(LastKillSlowMotion, TheLevelStillClearsOnceAndSavesAtTheSameMomentsOfTheSequence) {
    ClearTimeline plain, slow;
    for (bool byShots : {false, true}) {
        LogLines log;
        GameSceneRun run(TwoEnemyLevel());
        run.Frame();
        ClearTimeline line = PlayClear(run, byShots);
        ASSERT_TRUE(run.PlayUntilLevel("Level3", 5.0f)) << "shots " << byShots;
        // Leaves time for a second clear to show up, so that the counts of one below mean
        // something.
        run.Play(0.5f);
        EXPECT_EQ(log.Count("[LevelLoop] LevelIndex=0 levelCount=2"), 1) << "shots " << byShots;
        EXPECT_EQ(run.AnalyticsEventCount("level_end"), 1) << "shots " << byShots;
        EXPECT_EQ(run.StoredLevelIndex(), 1);
        EXPECT_EQ(Engine::Time::timeScale(), 1.0f);
        (byShots ? slow : plain) = line;
    }
    EXPECT_EQ(plain.slowest, 1.0f) << "a kill from elsewhere is no shot: no slow motion";
    EXPECT_NEAR(slow.slowest, 0.25f, 1e-4f);
    EXPECT_GT(slow.frames, plain.frames) << "the slow motion takes real time";
    // The sequence runs on scaled time, so the banner and the save come at the same moments of it.
    const double frameOfScaledTime = GameSceneRun::frameTime;
    // Both moments are sampled once a frame, so the two runs can differ by up to one frame of
    // scaled time even when the sequence is the same.
    EXPECT_NEAR(slow.banner, plain.banner, frameOfScaledTime);
    EXPECT_NEAR(slow.saved, plain.saved, frameOfScaledTime);
}

TEST(LastKillSlowMotion, ANewPressDuringItNeverReachesTheBow) {
    // Killing one of the two enemies plays no slow motion, and the same press shoots.
    for (bool lastKill : {false, true}) {
        GameSceneRun run(TwoEnemyLevel());
        run.Play(0.5f);  // past the level's own input lock
        auto enemies = Enemies(run);
        Shoot(Part(enemies[0], "Head"));
        if (lastKill) Shoot(Part(enemies[1], "Head"));
        run.Frame();
        // Guards the premise of each pass: without it, the case with an enemy left could pass
        // while the slow motion was playing.
        ASSERT_EQ(run.main->lastKillSlowMotion->Playing(), lastKill);
        const std::size_t arrowsBefore = Engine::FindObjectsOfType<Game::Arrow>().size();
        const glm::vec2 at = GameSceneRun::ScreenPoint(0.5f, 0.5f);
        run.script.Drag(run.NextFrame(), at, at - glm::vec2(0.0f, GameSceneRun::ScreenPoint(0.0f, 0.3f).y), 10);
        // The release comes 12 frames on, after the drag, and inside the 20 frames played below,
        // so a bow that took the press has time to shoot.
        run.script.Release(run.NextFrame() + 12, at - glm::vec2(0.0f, GameSceneRun::ScreenPoint(0.0f, 0.3f).y));
        run.Frames(20);
        EXPECT_EQ(Engine::FindObjectsOfType<Game::Arrow>().size() > arrowsBefore, !lastKill) << "last kill " << lastKill;
    }
}

}  // namespace
}  // namespace GameSceneTest
