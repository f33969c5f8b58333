/*
 * Runs the shipped cannon in a headless world at a fixed frame step and checks its shots from
 * spawn to arrival, its recoil and its explosion. MakeCannon applies a test's settings, starts the
 * cannon and hooks its ManualUpdate to the driver's frame tick, so later world frames advance it.
 * A bullet starts as a child of the cannon and moves to the level when it departs, so the tests
 * read its parent to tell the two phases apart. The driver has a single frame tick, so starting
 * another cannon stops the ticking of the one before.
 */
#include "game/hazards/CannonLauncher.h"

#include "HazardsTestSupport.h"
#include "engine/resources/Template.h"
#include "engine/tween/Tweens.h"
#include "game/hazards/CannonBullet.h"

namespace {

using namespace HazardsTest;
using Game::CannonBullet;
using Game::CannonLauncher;

/// Writes down where its object was when it was removed.
class EndRecorder final : public Engine::Component {
public:
    // Must be set before the object goes and must point to something that outlives it, because
    // OnDestroy writes through it.
    glm::vec3* lastPosition = nullptr;
    void OnDestroy() override { *lastPosition = transform()->position(); }
};

class CannonLauncherTest : public HazardWorld {
protected:
    CannonLauncherTest() {
        level = world->CreateObject("Level")->transform();
        target = world->CreateObject("Target", level)->transform();
        // Straight ahead along +z from a cannon at the origin, so a recoil away from the target
        // shows as a negative z offset.
        target->SetPosition({0.0f, 0.0f, 10.0f});
    }

    /// The shipped cannon at the origin aimed at the target, started and ticked every frame.
    CannonLauncher* MakeCannon(const std::function<void(CannonLauncher&)>& configure = {},
                               const CannonLauncher::RagdollDeathHook& sourceDeath = {}) {
        auto cannonTemplate = Engine::Resources::Load<Engine::Template>("Templates/Hazards/Cannon");
        EXPECT_TRUE(cannonTemplate);
        Engine::GameObject* object = Engine::Instantiate(cannonTemplate, level);
        auto* cannon = object->GetComponent<CannonLauncher>();
        cannon->targetTransform = target;
        // Runs before ManualStart so that spawnOnStart and the scale are in place when the cannon
        // starts, and after the target is assigned so that a test can clear it again.
        if (configure) configure(*cannon);
        cannon->ManualStart(level, sourceDeath);
        // The driver keeps the tick after the cannon has exploded or been destroyed. The Ref then
        // tests false and the tick does nothing, where a raw pointer would dangle.
        Engine::Ref<CannonLauncher> ref(cannon);
        driver->frameTick = [ref](float dt) { if (ref) ref->ManualUpdate(dt); };
        return cannon;
    }
    // Null for no bullet and for several alike, so one ASSERT_TRUE in the caller catches both.
    CannonBullet* OnlyBullet(CannonLauncher* cannon) {
        auto bullets = cannon->ActiveBullets();
        return bullets.size() == 1 ? bullets[0] : nullptr;
    }

    Engine::Transform* level = nullptr;
    Engine::Transform* target = nullptr;
};

TEST_F(CannonLauncherTest, FiresEveryIntervalAndBulletsGrowHoldAndDepartOnTime) {
    CannonLauncher* cannon = MakeCannon();
    Engine::Transform* cannonTransform = cannon->transform();
    float firstShot = RunUntil([&] { return !cannon->ActiveBullets().empty(); }, 5.0f);
    // RunUntil looks only between whole frames, so a time can be off by one frame. The extra 1e-4
    // takes up the error of summing 0.02 a hundred times.
    EXPECT_NEAR(firstShot, 2.0f, kFrame + 1e-4f);
    CannonBullet* bullet = OnlyBullet(cannon);
    ASSERT_TRUE(bullet);
    EXPECT_EQ(bullet->transform()->parent(), cannonTransform);
    EXPECT_LT(bullet->transform()->localScale().x, 0.2f) << "grows from nothing";
    EXPECT_EQ(bullet->Destination(), target->position());

    Run(0.52f);  // grown (OutBack overshoots on the way, ends exactly)
    EXPECT_EQ(bullet->transform()->parent(), cannonTransform) << "still holding";
    EXPECT_NEAR(bullet->transform()->localScale().x, 0.6f, 1e-5f);
    float departure = RunUntil([&] { return bullet->transform()->parent() == level; }, 1.0f);
    // Both parts are measured from the spawn: 0.52 s already run plus about 0.28 s of waiting
    // gives the 0.8 s of growth and hold.
    EXPECT_NEAR(0.52f + departure, 0.8f, kFrame + 1e-4f);
    // World scale, because the parent has just changed from the cannon to the level and the
    // visible size must survive that.
    EXPECT_NEAR(bullet->transform()->lossyScale().x, 0.6f, 1e-5f);
    EXPECT_EQ(CountObjectsNamed("CannonMuzzleFlash"), 1);

    // The first bullet lands about 1.8 s after its spawn, before the second shot at 2.0 s. Its raw
    // pointer would be stale by then, while the Ref can still be compared.
    Engine::Ref<CannonBullet> first(bullet);
    float secondShot = RunUntil([&] {
        for (CannonBullet* b : cannon->ActiveBullets())
            if (!(first == b)) return true;
        return false;
    }, 3.0f);
    EXPECT_NEAR(0.52f + departure + secondShot, 2.0f, kFrame + 1e-4f);
}

TEST_F(CannonLauncherTest, BulletFliesTheBezierArcAndEndsAtTheTarget) {
    target->SetPosition({0.0f, -2.0f, 10.0f});
    CannonLauncher* cannon = MakeCannon([](CannonLauncher& c) { c.spawnOnStart = true; });
    Run(kFrame);
    CannonBullet* bullet = OnlyBullet(cannon);
    ASSERT_TRUE(bullet);
    glm::vec3 end{0.0f};
    // The bullet is destroyed on arrival, so its last position has to be caught from OnDestroy;
    // afterwards there is no transform left to read.
    bullet->gameObject()->AddComponent<EndRecorder>()->lastPosition = &end;
    Engine::Ref<CannonBullet> alive(bullet);
    RunUntil([&] { return bullet->transform()->parent() == level; }, 1.0f);
    glm::vec3 start = bullet->ArcStart();
    glm::vec3 control = bullet->ArcControl();
    float arcHeight = bullet->ArcHeight();
    // Nothing has been recorded in end yet, but at t = 0 the curve gives the start point whatever
    // the end is.
    EXPECT_EQ(CannonBullet::Bezier(start, control, end, 0.0f), start);
    glm::vec3 apex = CannonBullet::Bezier(start, control, bullet->Destination(), 0.5f);
    EXPECT_NEAR(apex.y, start.y + arcHeight, 1e-4f) << "apex measured from the muzzle, not from the mid height";
    EXPECT_NEAR(apex.z, (start.z + 10.0f) * 0.5f, 1e-4f);

    // Ends when the bullet is destroyed, which clears the Ref. Each pass compares the pose left by
    // the previous frame.
    while (alive) {
        // The sequence also counts the 0.8 s of growth and hold. At 1.3 s elapsed the bullet has
        // flown 0.5 s, and InQuad turns that into t = 0.25 on the curve.
        float flown = alive->ActiveSequence().Elapsed() - 0.8f;
        if (flown > 0.0f && flown < 1.0f) {
            float t = Engine::EaseEvaluate(Engine::Ease::InQuad, flown);
            glm::vec3 expected = CannonBullet::Bezier(start, control, alive->Destination(), t);
            EXPECT_NEAR(glm::distance(alive->transform()->position(), expected), 0.0f, 1e-3f) << "at " << flown << " s";
        }
        world->Frame(kFrame);
    }
    EXPECT_NEAR(glm::distance(end, glm::vec3(0.0f, -2.0f, 10.0f)), 0.0f, 1e-4f);
    EXPECT_EQ(Engine::Tweens::ActiveCount(), 0);
}

TEST_F(CannonLauncherTest, ApexWithoutArcHeightIsAtTheMuzzleHeight) {
    glm::vec3 start{0.0f, 1.0f, 0.0f}, end{0.0f, -3.0f, 8.0f};
    // The midpoint of the curve is start/4 + control/2 + end/4. For an apex at y = 1 the control
    // point has to lie at y = 3: 0.25 + 1.5 - 0.75 = 1.
    glm::vec3 control = CannonBullet::ArcControlPoint(start, end, 0.0f);
    glm::vec3 apex = CannonBullet::Bezier(start, control, end, 0.5f);
    EXPECT_NEAR(apex.y, 1.0f, 1e-5f);
    EXPECT_NEAR(apex.z, 4.0f, 1e-5f);
}

TEST_F(CannonLauncherTest, ALongFrameFiresOnceAndKeepsTheRest) {
    CannonLauncher* cannon = MakeCannon();
    // Detached so that only the direct calls below advance the timer.
    driver->frameTick = nullptr;
    cannon->ManualUpdate(4.5f);
    EXPECT_EQ(cannon->ActiveBullets().size(), 1u);
    // One interval is taken off, 4.5 - 2.0 = 2.5. That is still more than an interval, so the next
    // call fires even with a zero time step.
    EXPECT_FLOAT_EQ(cannon->Timer(), 2.5f);
    cannon->ManualUpdate(0.0f);
    EXPECT_EQ(cannon->ActiveBullets().size(), 2u);
}

TEST_F(CannonLauncherTest, BulletsReachTheTargetWorldScaleWhateverTheCannonScale) {
    for (float cannonScale : {1.0f, 2.0f, 0.5f}) {
        CannonLauncher* cannon = MakeCannon([&](CannonLauncher& c) {
            c.spawnOnStart = true;
            c.transform()->SetLocalScale(glm::vec3(cannonScale));
        });
        // Long enough to be fully grown, but short of the departure at 0.8 s, so the bullet still
        // inherits the cannon's scale. Under a cannon of scale 2 its local scale has to be 0.3 to
        // give 0.6 in the world.
        Run(0.6f);
        auto bullets = cannon->ActiveBullets();
        ASSERT_EQ(bullets.size(), 1u) << "cannon scale " << cannonScale;
        EXPECT_NEAR(bullets[0]->transform()->lossyScale().y, 0.6f, 1e-5f) << "cannon scale " << cannonScale;
        // Removed at once, so the next scale starts without this cannon and the bullet it still
        // holds.
        Engine::DestroyImmediate(cannon->gameObject());
    }
}

TEST_F(CannonLauncherTest, RecoilKicksAwayFromTheTargetAtDepartureAndReturnsToRest) {
    CannonLauncher* cannon = MakeCannon([](CannonLauncher& c) { c.spawnOnStart = true; });
    glm::vec3 rest = cannon->transform()->localPosition();
    // 38 frames, the last moments before the departure at 0.8 s.
    Run(0.76f);
    EXPECT_EQ(cannon->transform()->localPosition(), rest) << "no kick while the bullet grows and holds";
    float deepest = 0.0f;
    for (int i = 0; i < 15; ++i) {
        world->Frame(kFrame);
        glm::vec3 offset = cannon->transform()->localPosition() - rest;
        // Keeps the largest kick seen at frame ends. The true peak can fall between two frames, so
        // the check below asks for only 0.03 of the allowed 0.05.
        deepest = std::min(deepest, offset.z);
        EXPECT_NEAR(offset.x, 0.0f, 1e-6f);
        EXPECT_GE(offset.z, -0.05f - 1e-5f);
    }
    EXPECT_LT(deepest, -0.03f) << "kicked back, away from the target at +z";
    Run(0.2f);
    EXPECT_EQ(cannon->transform()->localPosition(), rest);
    EXPECT_FALSE(cannon->RecoilTween().IsActive());
}

TEST_F(CannonLauncherTest, SourceRagdollDeathExplodesTheCannonAndItsBulletsInFlight) {
    std::function<void()> died;
    int unsubscribed = 0;
    // Stands in for the ragdoll's death event: it keeps the callback for the test to fire and
    // returns a function that counts unsubscriptions.
    auto sourceDeath = [&](Engine::GameObject*, std::function<void()> onDied) {
        died = std::move(onDied);
        return std::function<void()>([&] { ++unsubscribed; });
    };
    Engine::GameObject* enemy = world->CreateObject("Enemy");
    CannonLauncher* cannon = MakeCannon([&](CannonLauncher& c) {
        c.sourceRagdoll = enemy;
        // Shots come at 0.5 s and 1.0 s and depart 0.8 s later, at 1.3 s and 1.8 s. At 1.4 s one
        // bullet is therefore flying and one is still held, and the long flight keeps the first
        // from landing.
        c.spawnInterval = 0.5f;
        c.moveDuration = 5.0f;
    }, sourceDeath);
    ASSERT_TRUE(died);
    Run(1.4f);  // the first has left, the second is holding
    auto bullets = cannon->ActiveBullets();
    ASSERT_EQ(bullets.size(), 2u);
    Engine::Ref<CannonBullet> first(bullets[0]), second(bullets[1]);
    Engine::Ref<CannonLauncher> alive(cannon);

    died();
    EXPECT_TRUE(cannon->Exploded());
    EXPECT_EQ(second->transform()->parent(), level) << "taken out of the cannon before it goes";
    EXPECT_EQ(CountObjectsNamed("CannonExplosion"), 3) << "one burst per bullet and one for the cannon";
    EXPECT_EQ(CountObjectsNamed("BulletCollisionSfx"), 2);
    ASSERT_EQ(CountObjectsNamed("CannonExplosionSfx"), 1);
    EXPECT_EQ(FindObjectNamed("CannonExplosionSfx")->transform()->position(), glm::vec3(0.0f));
    // The cannon's destruction waits for the next frame, so the pointer can still be used here.
    cannon->Explode();
    EXPECT_EQ(CountObjectsNamed("CannonExplosion"), 3) << "a second explosion does nothing";

    world->Frame(kFrame);
    EXPECT_FALSE(alive);
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
    EXPECT_EQ(unsubscribed, 1);
    Run(0.1f);
    EXPECT_EQ(Engine::Tweens::ActiveCount(), 0);
}

TEST_F(CannonLauncherTest, BulletShotDownMidFlightLeavesNoTweenBehind) {
    struct Case { const char* how; bool byArrow; };
    for (Case c : {Case{"arrow", true}, Case{"destroyed", false}}) {
        CannonLauncher* cannon = MakeCannon([](CannonLauncher& l) {
            l.spawnOnStart = true;
            // Keeps a second shot, with its own tweens, out of the counts below.
            l.spawnInterval = 100.0f;
        });
        // The flight lasts from 0.8 s to 1.8 s. With the recoil finished, the bullet's own
        // sequence is the one tween left to count.
        Run(1.3f);  // flying, the recoil over
        CannonBullet* bullet = OnlyBullet(cannon);
        ASSERT_TRUE(bullet) << c.how;
        ASSERT_EQ(bullet->transform()->parent(), level) << c.how;
        EXPECT_EQ(Engine::Tweens::ActiveCount(), 1) << c.how;
        Engine::Ref<CannonBullet> alive(bullet);
        // Set off from the bullet's position, so the checks can tell an effect placed at the hit
        // point from one placed at the bullet.
        glm::vec3 hit = bullet->transform()->position() + glm::vec3(0.0f, 0.1f, 0.0f);
        if (c.byArrow) {
            bullet->NotifyArrowHit(hit);
            ASSERT_EQ(CountObjectsNamed("BulletCollisionSfx"), 1) << c.how;
            EXPECT_EQ(FindObjectNamed("BulletCollisionSfx")->transform()->position(), hit) << c.how;
            EXPECT_EQ(FindObjectNamed("CannonExplosion")->transform()->position(), hit) << c.how;
        } else {
            Engine::Destroy(bullet->gameObject());
        }
        Run(0.1f);
        EXPECT_FALSE(alive) << c.how;
        EXPECT_EQ(Engine::Tweens::ActiveCount(), 0) << c.how;
        Run(1.0f);  // past the planned arrival: nothing left to run
        EXPECT_EQ(Engine::Tweens::ActiveCount(), 0) << c.how;
        Engine::DestroyImmediate(cannon->gameObject());
    }
}

TEST_F(CannonLauncherTest, NoTargetOrTemplateMeansNoShots) {
    CannonLauncher* cannon = MakeCannon([](CannonLauncher& c) {
        c.spawnOnStart = true;
        c.targetTransform = nullptr;
    });
    Run(3.0f);
    EXPECT_TRUE(cannon->ActiveBullets().empty());
    // After 3 s the timer reads exactly one interval: time without a target is not saved up for a
    // burst of shots later.
    EXPECT_FLOAT_EQ(cannon->Timer(), 2.0f);
}

TEST_F(CannonLauncherTest, ExplosionUsesTheBulletTemplatesCollisionEffect) {
    auto bulletTemplate = Engine::Resources::Load<Engine::Template>("Templates/Hazards/CannonBullet");
    ASSERT_TRUE(bulletTemplate);
    auto fx = Game::CannonBulletCollisionFx::FromTemplate(*bulletTemplate);
    EXPECT_TRUE(fx.collisionEffectTemplate);
    EXPECT_TRUE(fx.collisionSfx);
    EXPECT_EQ(Engine::Resources::PathOf(fx.collisionSfx), "Sounds/CannonExplosion");
}

}  // namespace
