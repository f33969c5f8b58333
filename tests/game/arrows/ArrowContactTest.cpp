// Arrows against what they meet in a level, in a real physics world with the shipped arrow
// template: enemy body parts, voxels of several durabilities, the ground, cannon balls.

#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "game/arrows/TipDetector.h"
#include "game/hazards/CannonBullet.h"
#include "game/ragdoll/EyePupilOrbit.h"
#include "tests/game/arrows/ArrowTestSupport.h"

namespace ArrowTest {
namespace {

// At the 0.02 s frame that the lifetime test's 0.5 s in 25 frames implies, 30 m/s moves the arrow
// 0.6 m a step. That is more than the 0.2 m depth of the chest boxes below, so these shots also
// exercise detection between two positions.
constexpr float kSpeed = 30.0f;

// Gravity is the arrow's own scale, so zeroing it keeps the flight on the line given to Fire, and
// the expected contact follows from start and direction alone.
void FlyStraight(Game::Arrow& arrow) { arrow.gravityScale = 0.0f; }

/// An owner's expiry hook that notes the budget the arrow ended with and removes it.
std::function<void(Game::Arrow*)> RecordBudgetAndRemove(int& budget) {
    // The budget is captured by reference, so the caller's int has to outlive the arrow.
    // Destroying the arrow here makes the caller's Ref go empty, which the tests read as "ended
    // without sticking".
    return [&budget](Game::Arrow* arrow) {
        budget = arrow->DamageBudget();
        Engine::Destroy(arrow->gameObject());
    };
}

// Walks up from `child` itself, so a transform counts as below itself; a null child gives false.
bool IsBelow(const Engine::Transform* child, const Engine::Transform* ancestor) {
    for (const Engine::Transform* t = child; t; t = t->parent())
        if (t == ancestor) return true;
    return false;
}

class ArrowContact : public ArrowWorld {};

TEST_F(ArrowContact, HitOnStandingEnemySticksCostsOneHpStaggersAndSpinsEyes) {
    float x = 0.0f;
    // Both ways of detecting a hit must give the same outcome, so the same expectations run with
    // the tip sweep and with the solid tip.
    for (bool sweepMode : {true, false}) {
        SCOPED_TRACE(sweepMode ? "tip sweep" : "solid tip");
        StandingEnemy enemy = SpawnEnemy({x, 0.0f, 0.0f});
        // The first enemy and its arrow stay in the world, so the second pair is set up 5 m to the
        // side, out of the line of fire.
        x += 5.0f;
        // The eyes must exist before the two Awake calls below, because the parts look for them
        // there; added later, they would not be found and would not spin.
        auto* eyes = enemy.body.root->AddComponent<Game::EyePupilOrbit>();
        enemy.headHp->Awake();
        enemy.chestHp->Awake();  // both parts cache the enemy's eyes when they wake
        glm::vec3 target = enemy.body.chest->worldCenterOfMass();
        Engine::Ref<Game::Arrow> arrow = Fire(target + glm::vec3(0.0f, 0.0f, 4.0f), {0.0f, 0.0f, -1.0f}, kSpeed,
                                              false, [sweepMode](Game::Arrow& a) {
                                                  FlyStraight(a);
                                                  a.enemyTriggerDetection = sweepMode;
                                              });

        // Expiry also ends the wait, so a shot that goes wrong fails at the checks below instead
        // of running to the limit. The flight of 4 m at 30 m/s takes about 0.13 s of the 1 s
        // allowed.
        ASSERT_TRUE(RunUntil([&] { return !arrow || arrow->IsStuck() || arrow->IsExpired(); }, 1.0f));
        ASSERT_TRUE(arrow);
        EXPECT_TRUE(arrow->IsStuck());
        // Checks for a descendant rather than a direct child, since a stuck arrow may hang under
        // the part's visible mesh instead of the part.
        EXPECT_TRUE(IsBelow(arrow->transform(), enemy.body.chest->transform()));
        // Parts start with 3 HP. The chest going to 2 while the head keeps 3 shows that one arrow
        // is counted once and by the struck part alone.
        EXPECT_EQ(enemy.chestHp->CurrentHp(), 2);
        EXPECT_EQ(enemy.headHp->CurrentHp(), 3);
        EXPECT_GT(enemy.controller->DebugShockTargetValue(), 0.0f);
        EXPECT_TRUE(eyes->IsSpinning());
        // A stuck arrow must be kinematic with its collider off; otherwise physics would go on
        // moving it and it would report further contacts while it rides on the enemy.
        EXPECT_TRUE(arrow->Body()->isKinematic());
        EXPECT_FALSE(arrow->MainCollider()->enabled());
    }
}

TEST_F(ArrowContact, ShaftOnlyContactSticksWithoutABodyPartHit) {
    // The tip sits behind the shaft's front, so only the shaft can touch the part.
    Game::BodyPartHp* part = MakeBodyPart("Chest", {0.0f, 1.0f, 0.0f}, {0.5f, 0.5f, 0.2f});
    Engine::Ref<Game::Arrow> arrow = Fire({0.0f, 1.0f, 3.0f}, {0.0f, 0.0f, -1.0f}, kSpeed, false, [](Game::Arrow& a) {
        FlyStraight(a);
        // The sweep is turned off so that a hit has to come from a physical contact, which here
        // the shaft makes.
        a.enemyTriggerDetection = false;
        a.tipDetector->transform()->SetLocalPosition({0.0f, 0.0f, 0.1f});
    });
    ASSERT_TRUE(RunUntil([&] { return !arrow || arrow->IsStuck(); }, 1.0f));
    ASSERT_TRUE(arrow);
    EXPECT_FALSE(arrow->IsTipHit());
    // Sticking and damage are separate: the arrow attaches, but without a tip hit the part keeps
    // its full 3 HP.
    EXPECT_EQ(part->CurrentHp(), 3);
    EXPECT_EQ(arrow->transform()->parent(), part->transform());
}

TEST_F(ArrowContact, StuckIntoABodyPartTheArrowFollowsItsVisibleMesh) {
    Game::BodyPartHp* part = MakeBodyPart("Chest", {0.0f, 1.0f, 0.0f}, {0.5f, 0.5f, 0.2f});
    // The mesh is a child of the part and must be in place, renderer included, before Awake looks
    // for it.
    Engine::GameObject* mesh = world->CreateObject("ChestMesh", part->transform());
    mesh->AddComponent<Engine::MeshRenderer>();
    part->Awake();  // finds its child renderer
    Engine::Ref<Game::Arrow> arrow = Fire({0.0f, 1.0f, 3.0f}, {0.0f, 0.0f, -1.0f}, kSpeed, false, FlyStraight);
    ASSERT_TRUE(RunUntil([&] { return !arrow || arrow->IsStuck(); }, 1.0f));
    ASSERT_TRUE(arrow);
    // With a renderer found, the arrow hangs on the mesh and not on the part, so it moves with
    // what the player sees. The shaft test above has no mesh and expects the part itself.
    EXPECT_EQ(arrow->transform()->parent(), mesh->transform());
}

TEST_F(ArrowContact, APiercingArrowSticksIntoWhatItsTriggerMeetsBehind) {
    constexpr int kBackLayer = 0;
    Engine::Ref<Game::DurableObstacleVoxel> voxel = MakeVoxel({0.0f, 1.0f, 0.0f}, 1);
    Engine::GameObject* back = world->CreateObject("Backstop");
    back->SetLayer(kBackLayer);
    // The backstop's front face is at z = -1.25, behind the voxel centred on z = 0, so the arrow
    // meets it after it has broken through.
    back->transform()->SetPosition({0.0f, 1.0f, -1.5f});
    back->AddComponent<Engine::BoxCollider>()->SetSize({2.0f, 2.0f, 0.5f});
    Engine::Ref<Game::Arrow> arrow = Fire({0.0f, 1.0f, 3.0f}, {0.0f, 0.0f, -1.0f}, kSpeed, true, [](Game::Arrow& a) {
        FlyStraight(a);
        a.enemyTriggerDetection = false;
        // Only the tip, a trigger once the arrow pierces, can meet the backstop.
        a.GetComponent<Engine::Collider>()->SetExcludeLayers(Engine::LayerMask::Of(kBackLayer));
    });
    ASSERT_TRUE(RunUntil([&] { return !arrow || arrow->IsStuck(); }, 1.0f));
    ASSERT_TRUE(arrow);
    EXPECT_FALSE(voxel);
    EXPECT_TRUE(arrow->TipCollider()->isTrigger());
    EXPECT_EQ(arrow->transform()->parent(), back->transform());
    // A charged shot starts with 3; the voxel of durability 1 takes 1, and sticking into the plain
    // backstop takes nothing, which leaves 2.
    EXPECT_EQ(arrow->DamageBudget(), 2);
}

// A voxel takes from the budget as much as it has durability left, or whatever the budget still
// holds. A normal shot has 1 and a charged one 3. If the budget reaches 0 by breaking a voxel the
// arrow expires; if it runs out inside one that still stands the arrow sticks there.
TEST_F(ArrowContact, DamageBudgetDecidesHowManyVoxelsArePierced) {
    struct Case {
        const char* name;
        bool sweepMode;
        bool charged;
        int durability;
        int voxels;
        int expectedBroken;
        bool expectedStuck;
        int expectedBudget;
    };
    // Worked through for a charged shot at durability 2 then 2: 3 - 2 = 1 breaks the first, the
    // second loses 1 and stands at 1, so one is broken, the arrow sticks and the budget is 0. At
    // durability 1 the same shot breaks three, and the fourth stays whole.
    for (Case c : {Case{"sweep, normal shot, durability 1", true, false, 1, 3, 1, false, 0},
                   Case{"sweep, charged shot, durability 1", true, true, 1, 4, 3, false, 0},
                   Case{"sweep, normal shot, durability 3", true, false, 3, 1, 0, true, 0},
                   Case{"sweep, charged shot, durability 2 then 2", true, true, 2, 2, 1, true, 0},
                   Case{"solid, normal shot, durability 1", false, false, 1, 3, 1, false, 0},
                   Case{"solid, charged shot, durability 1", false, true, 1, 4, 3, false, 0},
                   Case{"solid, charged shot, durability 2 then 2", false, true, 2, 2, 1, true, 0}}) {
        SCOPED_TRACE(c.name);
        std::vector<Engine::Ref<Game::DurableObstacleVoxel>> row;
        // The row runs along the flight direction, 1.5 m apart, so index order is also the order
        // in which the arrow reaches the voxels.
        for (int i = 0; i < c.voxels; ++i) row.emplace_back(MakeVoxel({0.0f, 1.0f, -1.5f * i}, c.durability));
        // Starts at -1, a value no case expects, so an arrow that neither expires nor sticks fails
        // the budget check.
        int budget = -1;
        Engine::Ref<Game::Arrow> arrow = Fire({0.0f, 1.0f, 4.0f}, {0.0f, 0.0f, -1.0f}, kSpeed, c.charged,
                                              [&](Game::Arrow& a) {
                                                  FlyStraight(a);
                                                  a.enemyTriggerDetection = c.sweepMode;
                                                  a.OnExpired = RecordBudgetAndRemove(budget);
                                              });
        ASSERT_TRUE(RunUntil([&] { return !arrow || arrow->IsStuck(); }, 1.5f));
        bool stuck = arrow && arrow->IsStuck();
        // A stuck arrow does not expire, so the hook has not run and the budget is read from the
        // arrow itself.
        if (stuck) budget = arrow->DamageBudget();
        Step();  // let the broken voxels go
        int broken = 0;
        // A Ref to a destroyed voxel tests false, so each broken one adds 1.
        for (auto& v : row) broken += !v;
        EXPECT_EQ(broken, c.expectedBroken);
        EXPECT_EQ(stuck, c.expectedStuck);
        EXPECT_EQ(budget, c.expectedBudget);
        EXPECT_EQ(!arrow, !c.expectedStuck) << "an arrow that does not stick is removed";
        if (c.expectedStuck && arrow) {
            // Voxels break from the front, so the number broken is also the index of the first one
            // standing, the one that must hold the arrow.
            EXPECT_EQ(arrow->transform()->parent(), row[static_cast<std::size_t>(broken)]->transform());
        }
        // The next case builds its row in the same place, so surviving voxels and a stuck arrow
        // have to go first, and the Step lets the removal take effect.
        for (auto& v : row)
            if (v) Engine::Destroy(v->gameObject());
        if (arrow) Engine::Destroy(arrow->gameObject());
        Step();
    }
}

TEST_F(ArrowContact, HeldByAVoxelThatNeedsMoreThanTheBudget) {
    Engine::Ref<Game::DurableObstacleVoxel> voxel = MakeVoxel({0.0f, 1.0f, 0.0f}, 5);
    Engine::Ref<Game::Arrow> arrow = Fire({0.0f, 1.0f, 4.0f}, {0.0f, 0.0f, -1.0f}, kSpeed, true, FlyStraight);
    ASSERT_TRUE(RunUntil([&] { return !arrow || arrow->IsStuck(); }, 1.0f));
    ASSERT_TRUE(arrow);
    ASSERT_TRUE(voxel);
    // The whole charged budget goes into the voxel even though it cannot break it: 5 - 3 = 2 left,
    // and the arrow has 0.
    EXPECT_EQ(voxel->CurrentDurability(), 2);
    EXPECT_EQ(arrow->DamageBudget(), 0);
    // The tip ends inside the voxel's front face, pushed in by the pierce depth.
    EXPECT_NEAR(arrow->TipPoint().z, 0.25f - arrow->pierceDepth, 0.02f);
}

TEST_F(ArrowContact, StopPenetrationAtDurableEndsTheArrowWithBudgetLeft) {
    // Both runs break the voxel of durability 2 and have 3 - 2 = 1 left. With the stop set the
    // arrow ends there with 1; without it, the voxel behind uses up the last point and the budget
    // ends at 0.
    for (bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stop at durable" : "pierce on");
        Engine::Ref<Game::DurableObstacleVoxel> durable = MakeVoxel({0.0f, 1.0f, 0.0f}, 2);
        Engine::Ref<Game::DurableObstacleVoxel> behind = MakeVoxel({0.0f, 1.0f, -1.5f}, 1);
        int budget = -1;
        Engine::Ref<Game::Arrow> arrow = Fire({0.0f, 1.0f, 4.0f}, {0.0f, 0.0f, -1.0f}, kSpeed, true,
                                              [&](Game::Arrow& a) {
                                                  FlyStraight(a);
                                                  a.stopPenetrationAtDurable = stop;
                                                  a.OnExpired = RecordBudgetAndRemove(budget);
                                              });
        RunUntil([&] { return !arrow || arrow->IsStuck(); }, 1.5f);
        Step();
        EXPECT_FALSE(durable);
        EXPECT_EQ(!behind, !stop) << "the voxel behind breaks only when the arrow goes on";
        EXPECT_EQ(budget, stop ? 1 : 0);
        EXPECT_FALSE(arrow);
        if (behind) Engine::Destroy(behind->gameObject());
        Step();
    }
}

TEST_F(ArrowContact, GlancingStickPushesTheTipInAlongTheInvertedNormal) {
    struct Case {
        glm::vec3 normal;
        glm::vec3 expectedPush;
    };
    glm::vec3 velocity{0.0f, 0.0f, -10.0f};
    // |cos| 0.2 between the velocity and the normal is glancing; 0.8 is not.
    for (Case c : {Case{glm::normalize(glm::vec3(0.0f, 0.98f, 0.2f)), -glm::normalize(glm::vec3(0.0f, 0.98f, 0.2f))},
                   Case{glm::normalize(glm::vec3(0.0f, 0.6f, 0.8f)), {0.0f, 0.0f, -1.0f}}}) {
        SCOPED_TRACE(c.normal.z);
        Game::Arrow* arrow = Fire({0.0f, 5.0f, 0.0f}, glm::normalize(velocity), glm::length(velocity), false, FlyStraight);
        glm::vec3 contact{0.0f, 5.0f, -2.0f};
        // Stick is called directly, without a part or collider, so the result depends on the
        // contact point, the normal and the velocity alone.
        arrow->Stick(nullptr, nullptr, contact, c.normal);
        glm::vec3 tip = arrow->TipPoint();
        // However the arrow stood before, its tip must end `pierceDepth` past the contact point
        // along the chosen push direction.
        EXPECT_NEAR(glm::distance(tip, contact + c.expectedPush * arrow->pierceDepth), 0.0f, 1e-4f);
        EXPECT_TRUE(arrow->IsStuck());
        Engine::Destroy(arrow->gameObject());
        Step();
    }
}

TEST_F(ArrowContact, WithoutATipStickingDoesNotMoveTheArrow) {
    Game::Arrow* arrow = Fire({0.0f, 5.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, 10.0f, false, [](Game::Arrow& a) {
        a.gravityScale = 0.0f;
        // Without a tip there is no point to line up with the contact, so the arrow must freeze
        // where it is, although the contact lies 3 m away.
        a.tipDetector = nullptr;
    });
    glm::vec3 before = arrow->transform()->position();
    arrow->Stick(nullptr, nullptr, {0.0f, 5.0f, -3.0f}, {0.0f, 0.0f, 1.0f});
    EXPECT_EQ(arrow->transform()->position(), before);
    EXPECT_TRUE(arrow->IsStuck());
}

TEST_F(ArrowContact, GroundHitExpiresWithoutSticking) {
    Engine::GameObject* ground = world->CreateObject("Ground");
    ground->SetLayer(kGroundLayer);
    // Centre at -0.5 and a height of 1 put the ground's surface at y = 0, 2 m below the start of
    // the shot.
    ground->transform()->SetPosition({0.0f, -0.5f, 0.0f});
    ground->AddComponent<Engine::BoxCollider>()->SetSize({20.0f, 1.0f, 20.0f});
    int groundHits = 0;
    Game::Arrow* arrow = Fire({0.0f, 2.0f, 2.0f}, {0.0f, -1.0f, -1.0f}, 15.0f, false, [&](Game::Arrow& a) {
        a.groundLayerMask = Engine::LayerMask::Of(kGroundLayer);
        a.OnGroundHit = [&](Game::Arrow*) { ++groundHits; };
    });
    ASSERT_TRUE(RunUntil([&] { return arrow->IsExpired() || arrow->IsStuck(); }, 1.0f));
    EXPECT_EQ(groundHits, 1);
    EXPECT_FALSE(arrow->IsStuck());
    EXPECT_FALSE(arrow->Body()->isKinematic()) << "a ground hit leaves the body as it is";
    // The arrow is still under the level root, so the ground did not take it as a child the way a
    // stick would.
    EXPECT_EQ(arrow->transform()->parent(), levelRoot);
}

TEST_F(ArrowContact, CannonBallOnADestroyOnHitLayerIsShotDown) {
    Engine::GameObject* ball = world->CreateObject("Bullet");
    ball->SetLayer(kBulletLayer);
    ball->transform()->SetPosition({0.0f, 2.0f, 0.0f});
    ball->AddComponent<Engine::SphereCollider>()->SetRadius(0.3f);
    Engine::Ref<Game::CannonBullet> bullet = ball->AddComponent<Game::CannonBullet>();
    Engine::Ref<Game::Arrow> arrow = Fire({0.0f, 2.0f, 4.0f}, {0.0f, 0.0f, -1.0f}, kSpeed, false, [](Game::Arrow& a) {
        a.gravityScale = 0.0f;
        // The mask is what turns this contact into a shoot-down: the arrow looks for the layer the
        // ball was put on above.
        a.destroyOnHitLayerMask = Engine::LayerMask::Of(kBulletLayer);
    });
    // The wait ends as soon as either of the two is gone; the Step after it gives the other's
    // removal time to take effect.
    ASSERT_TRUE(RunUntil([&] { return !arrow || !bullet; }, 1.0f));
    Step();
    EXPECT_FALSE(bullet) << "the ball explodes";
    EXPECT_FALSE(arrow) << "the arrow is removed with it";
}

}  // namespace
}  // namespace ArrowTest
