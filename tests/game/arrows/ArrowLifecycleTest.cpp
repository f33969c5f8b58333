// An arrow's life from nocking to launch, flight and its end.

#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/MeshRenderer.h"
#include "game/arrows/ArrowView.h"
#include "tests/game/arrows/ArrowTestSupport.h"

namespace ArrowTest {
namespace {

class ArrowLifecycle : public ArrowWorld {};

TEST_F(ArrowLifecycle, ChargeAtTheThresholdMakesAChargedShot) {
    struct Case {
        float chargeT;
        bool charged;
        int budget;
    };
    // The threshold itself counts as charged: 0.84 stays a normal shot with budget 1, while 0.85
    // already gives the charged budget of 3.
    for (Case c : {Case{0.0f, false, 1}, {0.84f, false, 1}, {0.85f, true, 3}, {1.0f, true, 3}}) {
        Game::Arrow* arrow = Fire({0.0f, 10.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 10.0f, false);
        // Fire has already launched the arrow as a normal shot; this second Activate replaces that
        // charge and budget with those of the case.
        arrow->Activate({0.0f, 10.0f, 0.0f}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), {0.0f, 0.0f, 10.0f}, c.chargeT,
                        kFullChargeThreshold);
        EXPECT_EQ(arrow->IsChargedShot(), c.charged) << "charge " << c.chargeT;
        EXPECT_EQ(arrow->DamageBudget(), c.budget) << "charge " << c.chargeT;
    }
}

TEST_F(ArrowLifecycle, NockHoldsTheArrowStillWithoutContacts) {
    // Built by hand rather than with Fire, because Fire would launch the arrow. Setup comes before
    // Nock, as the checks need the body and colliders.
    Engine::GameObject* object = Engine::Instantiate(arrowTemplate, glm::vec3(0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    auto* arrow = object->GetComponent<Game::Arrow>();
    arrow->Setup();
    EXPECT_FALSE(arrow->Body()->useGravity()) << "the arrow applies its own gravity";
    arrow->Nock({1.0f, 2.0f, 3.0f}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    // Long enough to show a fault: a body falling freely for 0.2 s would drop about 0.2 m, while
    // the position below is compared exactly.
    Run(0.2f);
    EXPECT_TRUE(arrow->Body()->isKinematic());
    EXPECT_FALSE(arrow->MainCollider()->enabled());
    EXPECT_FALSE(arrow->TipCollider()->enabled());
    EXPECT_EQ(arrow->transform()->position(), glm::vec3(1.0f, 2.0f, 3.0f));
}

TEST_F(ArrowLifecycle, LaunchSetsUpTheSweepModeAndTheFlight) {
    Game::Arrow* arrow = Fire({0.0f, 10.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 20.0f, false);
    EXPECT_EQ(arrow->transform()->parent(), levelRoot);
    // In sweep mode the tip is a trigger and the shaft stays solid, so the tip overlaps what it
    // meets without being stopped by physics.
    EXPECT_TRUE(arrow->PenetrationSweepActive());
    EXPECT_TRUE(arrow->TipCollider()->isTrigger());
    EXPECT_FALSE(arrow->MainCollider()->isTrigger());
    EXPECT_FALSE(arrow->Body()->isKinematic());
    EXPECT_EQ(arrow->Body()->collisionDetectionMode(), Engine::CollisionDetectionMode::Continuous);
    EXPECT_EQ(arrow->transform()->localScale(), arrow->drawScaleTarget);
    EXPECT_NEAR(glm::length(arrow->Body()->velocity() - glm::vec3(0.0f, 0.0f, 20.0f)), 0.0f, 1e-4f);
    EXPECT_EQ(arrow->Life(), arrow->maxLife);
}

TEST_F(ArrowLifecycle, EveryLaunchHasItsOwnShotIdentity) {
    Game::Arrow* arrow = Fire({0.0f, 10.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 10.0f, false);
    EXPECT_EQ(arrow->ShotIndex(), 1);
    int first = arrow->DamageSourceId();
    // Nocking and launching the same object again stands for an arrow that is reused; it must not
    // pass for the shot before.
    arrow->Nock({0.0f, 10.0f, 0.0f}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    arrow->Activate({0.0f, 10.0f, 0.0f}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), {0.0f, 0.0f, 10.0f}, 0.0f, 0.85f);
    EXPECT_EQ(arrow->ShotIndex(), 2);
    EXPECT_NE(arrow->DamageSourceId(), first);
    // A second arrow on its first launch needs an id unlike both earlier ones, so the id cannot
    // rest on the per-arrow shot index alone.
    Game::Arrow* other = Fire({5.0f, 10.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 10.0f, false);
    EXPECT_NE(other->DamageSourceId(), first);
    EXPECT_NE(other->DamageSourceId(), arrow->DamageSourceId());
}

TEST_F(ArrowLifecycle, GravityIsTheArrowsOwnAndScaled) {
    struct Case {
        float gravityScale;
        float expectedDrop;  // after 0.5 s
    };
    // Drop is half of scale times g times t squared: at scale 1, 0.5 * 9.81 * 0.25 = 1.23 m, and
    // at scale 2 twice that.
    for (Case c : {Case{0.0f, 0.0f}, {1.0f, 0.5f * 9.81f * 0.25f}, {2.0f, 9.81f * 0.25f}}) {
        Game::Arrow* arrow = Fire({0.0f, 50.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 10.0f, false,
                                  [&](Game::Arrow& a) { a.gravityScale = c.gravityScale; });
        Run(0.5f);
        // Stepping at 0.02 s may overshoot the exact curve by about 0.05 m at scale 1 and 0.1 m at
        // scale 2. The tolerance grows with the drop to allow for it, giving 0.09 m and 0.12 m.
        EXPECT_NEAR(50.0f - arrow->transform()->position().y, c.expectedDrop, 0.05f + 0.03f * c.expectedDrop)
            << "gravity scale " << c.gravityScale;
        Engine::Destroy(arrow->gameObject());
        Step();
    }
}

TEST_F(ArrowLifecycle, LifeRunsOutAfterMaxLife) {
    struct Case {
        float maxLife;
        int framesToExpire;
    };
    // 0.5 s at 0.02 s a frame is 25 frames. Zero and negative lives end on the first frame; they
    // do not mean an endless life.
    for (Case c : {Case{0.5f, 25}, {0.0f, 1}, {-1.0f, 1}}) {
        int expiredAt = -1, frames = 0;
        Engine::Ref<Game::Arrow> arrow = Fire({0.0f, 50.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 10.0f, false, [&](Game::Arrow& a) {
            a.maxLife = c.maxLife;
            a.OnExpired = [&](Game::Arrow*) { expiredAt = frames; };
        });
        while (expiredAt < 0 && frames < 100) {
            // Counted before the Step, so the hook, which reads `frames` by reference, notes the
            // number of the frame it runs in, starting at 1.
            ++frames;
            Step();
        }
        // One frame of slack covers rounding in the summed frame times. An arrow that never
        // expired leaves -1, which is still 2 away from the smallest expected value and fails.
        EXPECT_NEAR(expiredAt, c.framesToExpire, 1) << "max life " << c.maxLife;
        EXPECT_TRUE(arrow && arrow->IsExpired()) << "OnExpired takes the arrow instead of destroying it";
        if (arrow) Engine::Destroy(arrow->gameObject());
    }
}

TEST_F(ArrowLifecycle, WithoutAnOwnerAnExpiredArrowIsRemoved) {
    Engine::Ref<Game::Arrow> arrow = Fire({0.0f, 50.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 1.0f, false,
                                          [](Game::Arrow& a) { a.maxLife = 0.1f; });
    Run(0.2f);
    EXPECT_FALSE(arrow);
}

TEST_F(ArrowLifecycle, AStuckArrowNeverExpiresNorIsDestroyed) {
    Engine::Ref<Game::Arrow> arrow = Fire({0.0f, 50.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 1.0f, false,
                                          [](Game::Arrow& a) { a.maxLife = 0.1f; });
    // Stuck right after launch, before its 0.1 s of life is over. The run below lasts five times
    // that long, and the explicit DestroyArrow must have no effect either.
    arrow->Stick(nullptr, nullptr, arrow->TipPoint(), {0.0f, -1.0f, 0.0f});
    glm::vec3 stuckAt = arrow->transform()->position();
    arrow->DestroyArrow();
    Run(0.5f);
    ASSERT_TRUE(arrow);
    EXPECT_FALSE(arrow->IsExpired());
    EXPECT_EQ(arrow->transform()->position(), stuckAt);
}

TEST_F(ArrowLifecycle, ViewWritesAlphaThroughTheOverrideBlock) {
    Game::Arrow* arrow = Fire({0.0f, 50.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 1.0f, false);
    Game::ArrowView* view = arrow->View();
    view->SetAlpha(0.25f);
    Engine::MaterialPropertyBlock block;
    // Read back from the renderer and not from the view, so the test sees the value that drawing
    // will use.
    arrow->arrowRenderer->GetPropertyBlock(block);
    Engine::Color written(block.GetVector(Game::ArrowView::BaseColorId()));
    EXPECT_FLOAT_EQ(written.a, 0.25f);
    // The override carries the whole colour, so changing alpha has to write the base colour's
    // other channels back unchanged.
    EXPECT_FLOAT_EQ(written.r, view->BaseColor().r);
}

TEST_F(ArrowLifecycle, DrawScaleGrowsOverItsDuration) {
    Engine::GameObject* object = Engine::Instantiate(arrowTemplate, glm::vec3(0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    auto* arrow = object->GetComponent<Game::Arrow>();
    arrow->Setup();
    arrow->Nock(glm::vec3(0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    arrow->PlayDrawScale();
    EXPECT_EQ(arrow->transform()->localScale(), glm::vec3(0.0f));
    // Half of the draw time. OutQuad gives 1 - (1 - 0.5)^2 = 0.75 of the target there, where a
    // linear growth would give exactly 0.5.
    Run(0.25f);
    float half = arrow->transform()->localScale().x;
    EXPECT_GT(half, 0.5f * arrow->drawScaleTarget.x) << "OutQuad is past half way at half time";
    EXPECT_LT(half, arrow->drawScaleTarget.x);
    // Runs past the end of the growth, so this also checks that the scale stops at the target and
    // does not overshoot.
    Run(0.4f);
    EXPECT_NEAR(arrow->transform()->localScale().x, arrow->drawScaleTarget.x, 1e-4f);
    arrow->ResetDrawScale();
    EXPECT_EQ(arrow->transform()->localScale(), glm::vec3(0.0f));
}

}  // namespace
}  // namespace ArrowTest
