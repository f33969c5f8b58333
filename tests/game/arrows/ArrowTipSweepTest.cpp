// The tip sweep: what one step's tip path passes is resolved nearest first.

#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "game/arrows/ArrowReflector.h"
#include "tests/game/arrows/ArrowTestSupport.h"

namespace ArrowTest {
namespace {

/// Body parts are left to the sweep alone: the shaft passes through them, as it does when the
/// layer matrix keeps arrows off enemies.
void SweepOnlyAgainstEnemies(Game::Arrow& arrow) {
    // Without gravity the tip flies in a straight line, so the positions worked out in the tests
    // hold.
    arrow.gravityScale = 0.0f;
    arrow.GetComponent<Engine::Collider>()->SetExcludeLayers(Engine::LayerMask::Of(kEnemyLayer));
}

class ArrowTipSweep : public ArrowWorld {};

TEST_F(ArrowTipSweep, TwoBodyPartsOnOneStepsPathTheNearerIsStruck) {
    // 0.3 m apart; the tip's first 0.6 m step (from z 0.2 to -0.4) passes both faces.
    Game::BodyPartHp* nearer = MakeBodyPart("Near", {0.0f, 1.0f, 0.0f}, {0.5f, 0.5f, 0.1f});
    // The front faces lie at z 0.05 and -0.25. Both are inside the step from 0.2 to -0.4, so the
    // order of the hits decides the outcome.
    Game::BodyPartHp* farther = MakeBodyPart("Far", {0.0f, 1.0f, -0.3f}, {0.5f, 0.5f, 0.1f});
    Game::Arrow* arrow = Fire({0.0f, 1.0f, 0.75f}, {0.0f, 0.0f, -1.0f}, 30.0f, false, SweepOnlyAgainstEnemies);
    // The tip must start clear of the near face by more than the sweep radius, or the first cast
    // would begin already touching it.
    ASSERT_GT(arrow->TipPoint().z, 0.05f + arrow->penetrationSweepRadius);

    ASSERT_TRUE(RunUntil([&] { return arrow->IsStuck(); }, 0.5f));
    // One of the three hit points is lost on the nearer part and none on the farther, and the
    // arrow hangs on what it struck.
    EXPECT_EQ(nearer->CurrentHp(), 2);
    EXPECT_EQ(farther->CurrentHp(), 3);
    EXPECT_EQ(arrow->transform()->parent(), nearer->transform());
}

TEST_F(ArrowTipSweep, RowOfVoxelsInFrontOfABodyPartIsBrokenInOrderThenTheArrowSticks) {
    // A broken voxel is destroyed, so it is held by a Ref, which turns false then instead of
    // dangling.
    Engine::Ref<Game::DurableObstacleVoxel> first = MakeVoxel({0.0f, 1.0f, 0.0f}, 1, 0.2f);
    Engine::Ref<Game::DurableObstacleVoxel> second = MakeVoxel({0.0f, 1.0f, -0.3f}, 1, 0.2f);
    Game::BodyPartHp* part = MakeBodyPart("Chest", {0.0f, 1.0f, -0.8f}, {0.5f, 0.5f, 0.2f});
    Engine::Ref<Game::Arrow> arrow = Fire({0.0f, 1.0f, 2.0f}, {0.0f, 0.0f, -1.0f}, 30.0f, true, [](Game::Arrow& a) {
        SweepOnlyAgainstEnemies(a);
        // Voxels join the excluded layers here, so they too are met by the sweep and not by the
        // shaft.
        a.GetComponent<Engine::Collider>()->SetExcludeLayers(Engine::LayerMask::Of(kEnemyLayer, kVoxelLayer));
    });

    // An arrow used up on the voxels would be destroyed. Testing the Ref first avoids calling a
    // dead arrow and leaves the failure to the assertion below.
    ASSERT_TRUE(RunUntil([&] { return !arrow || arrow->IsStuck(); }, 0.5f));
    Step();
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
    ASSERT_TRUE(arrow);
    EXPECT_TRUE(arrow->IsStuck());
    EXPECT_EQ(arrow->DamageBudget(), 1);
    EXPECT_EQ(part->CurrentHp(), 2);
}

TEST_F(ArrowTipSweep, ABudgetSpentOnVoxelsNeverReachesTheBodyPart) {
    Engine::Ref<Game::DurableObstacleVoxel> voxel = MakeVoxel({0.0f, 1.0f, 0.0f}, 1, 0.2f);
    Game::BodyPartHp* part = MakeBodyPart("Chest", {0.0f, 1.0f, -0.4f}, {0.5f, 0.5f, 0.2f});
    // This shot is not charged, so a single voxel of durability 1 uses it up, where the charged
    // arrow above broke two and still hurt the part. The front faces at z 0.1 and -0.3 are closer
    // together than one 0.6 m step, so the sweep has to stop by itself once the budget is gone.
    Engine::Ref<Game::Arrow> arrow = Fire({0.0f, 1.0f, 2.0f}, {0.0f, 0.0f, -1.0f}, 30.0f, false, [](Game::Arrow& a) {
        SweepOnlyAgainstEnemies(a);
        a.GetComponent<Engine::Collider>()->SetExcludeLayers(Engine::LayerMask::Of(kEnemyLayer, kVoxelLayer));
    });
    ASSERT_TRUE(RunUntil([&] { return !arrow; }, 0.5f));
    EXPECT_FALSE(voxel);
    EXPECT_EQ(part->CurrentHp(), 3);
}

TEST_F(ArrowTipSweep, KinematicBodyOnlyTracksTheTip) {
    Game::BodyPartHp* part = MakeBodyPart("Chest", {0.0f, 1.0f, 0.0f}, {0.5f, 0.5f, 0.2f});
    Game::Arrow* arrow = Fire({0.0f, 1.0f, 1.0f}, {0.0f, 0.0f, -1.0f}, 1.0f, false, SweepOnlyAgainstEnemies);
    arrow->Body()->SetIsKinematic(true);
    // Carried through the body part while kinematic: the sweep origin follows, nothing is hit.
    arrow->transform()->SetPosition({0.0f, 1.0f, -1.5f});
    // The arrow is stepped by hand and the world does not run, so it is where the test puts it.
    arrow->ManualFixedUpdate(kFrame);
    EXPECT_FALSE(arrow->IsStuck());
    arrow->Body()->SetIsKinematic(false);
    // The sweep now starts behind the part. Had its origin stayed at the launch position, this
    // step would cross the part and strike it.
    arrow->ManualFixedUpdate(kFrame);
    EXPECT_FALSE(arrow->IsStuck());
    EXPECT_EQ(part->CurrentHp(), 3);
}

TEST_F(ArrowTipSweep, TinyMovesAccumulateUntilTheyAreWorthACast) {
    Game::BodyPartHp* part = MakeBodyPart("Chest", {0.0f, 1.0f, 0.0f}, {0.5f, 0.5f, 0.2f});
    Game::Arrow* arrow = Fire({0.0f, 1.0f, 1.0f}, {0.0f, 0.0f, -1.0f}, 1.0f, false, SweepOnlyAgainstEnemies);
    arrow->ManualFixedUpdate(kFrame);  // sweep origin at the tip now
    glm::vec3 start = arrow->transform()->position();
    // Through the part in steps of 0.00005 m, each below the cast threshold, then one more: the
    // sweep still starts where the first one ended and finds the part on the whole path.
    arrow->transform()->SetPosition(start + glm::vec3(0.0f, 0.0f, -0.00005f));
    arrow->ManualFixedUpdate(kFrame);
    EXPECT_FALSE(arrow->IsStuck());
    // The object has now gone from z 1 to -1, past the part's faces at 0.1 and -0.1.
    arrow->transform()->SetPosition(start + glm::vec3(0.0f, 0.0f, -2.0f));
    arrow->ManualFixedUpdate(kFrame);
    EXPECT_TRUE(arrow->IsStuck());
    EXPECT_EQ(part->CurrentHp(), 2);
}

TEST_F(ArrowTipSweep, AReflectiveWallFoundByTheSweepTurnsTheArrowAndEndsTheSweep) {
    constexpr int kWallLayer = 0;
    Engine::GameObject* wall = world->CreateObject("Mirror");
    wall->SetLayer(kWallLayer);
    wall->AddComponent<Engine::BoxCollider>()->SetSize({2.0f, 2.0f, 0.5f});
    wall->transform()->SetPosition({0.0f, 1.0f, 0.0f});
    Game::Arrow* arrow = Fire({0.0f, 1.0f, 3.0f}, {0.0f, 0.0f, -1.0f}, 30.0f, false, [](Game::Arrow& a) {
        a.gravityScale = 0.0f;
        // Excluding the wall keeps the collider from bouncing off it, so a reflection can come
        // from the sweep alone.
        a.GetComponent<Engine::Collider>()->SetExcludeLayers(Engine::LayerMask::Of(kWallLayer));
        a.GetComponent<Game::ArrowReflector>()->reflectLayerMask = Engine::LayerMask::Of(kWallLayer);
    });
    auto* reflector = arrow->GetComponent<Game::ArrowReflector>();

    ASSERT_TRUE(RunUntil([&] { return reflector->HasReflected(); }, 0.5f));
    EXPECT_FALSE(arrow->PenetrationSweepActive());
    EXPECT_FALSE(arrow->IsStuck());
    EXPECT_FALSE(arrow->MainCollider()->enabled());
    EXPECT_FALSE(arrow->TipCollider()->enabled());
    EXPECT_NEAR(arrow->Body()->velocity().z, 30.0f, 0.01f) << "head on: straight back";
    // The face at 0.25 plus the lift of 1.5 gives 1.75; the limit of 1.7 leaves a small margin.
    EXPECT_GT(arrow->transform()->position().z, 1.7f) << "lifted 1.5 m clear of the face at z 0.25";
}

TEST_F(ArrowTipSweep, WithoutATipThereIsNoSweepMode) {
    // Fire runs this before Setup, so the arrow is set up with no tip. TipPoint then falls back to
    // the object's position.
    Game::Arrow* arrow = Fire({0.0f, 1.0f, 1.0f}, {0.0f, 0.0f, -1.0f}, 10.0f, false,
                              [](Game::Arrow& a) { a.tipDetector = nullptr; });
    EXPECT_FALSE(arrow->PenetrationSweepActive());
    EXPECT_EQ(arrow->TipPoint(), arrow->transform()->position());
    EXPECT_EQ(arrow->TipCollider(), nullptr);
}

}  // namespace
}  // namespace ArrowTest
