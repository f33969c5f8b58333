/*
 * Plays pointer gestures into a BowLauncher in a simulated world and checks what leaves the
 * string: charge, launch speed, aim, the nock delay and the fate of fired arrows. MakePlayer has
 * to run before anything reads launcher, and its optional callback changes the bow's settings.
 * Press, MoveTo and Release each advance one frame of 0.02 s, so the gestures themselves count
 * towards the expected times. Dragging down sets the pull and dragging sideways sets the aim.
 * Shots are then observed through ActiveArrows, which holds only arrows that have neither stuck
 * nor expired.
 */
#include "game/bow/BowLauncher.h"

#include <cmath>

#include "BowTestSupport.h"
#include "engine/core/Math.h"
#include "engine/core/Time.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/LineRenderer.h"
#include "game/arrows/Arrow.h"

namespace {

using namespace BowTest;
using Game::Arrow;
using Game::BowLauncher;

// Drags are written as offsets from this point, so an offset reads directly as the pointer's
// travel.
constexpr glm::vec2 kStart{0.5f, 0.5f};

class BowLauncherTest : public BowWorld {
protected:
    /// Speed of the newest fired arrow along the bow's unturned forward (+z): gravity, the
    /// only other force, acts across it.
    float NewestArrowForwardSpeed() {
        auto arrows = launcher->ActiveArrows();
        // Zero matches neither launch speed, so a shot that never happened fails the comparison
        // instead of reading the back of an empty list.
        if (arrows.empty()) return 0.0f;
        return arrows.back()->GetComponent<Engine::RigidBody>()->velocity().z;
    }
    /// Press at the start point, pull down to `pull` of a full draw, release.
    void Shoot(float pull) {
        Press(kStart);
        // Down is negative y. Scaling by the bow's own setting keeps `pull` a fraction of a full
        // draw. A pull below the minimum visual pull would start the automatic draw, leaving no
        // arrow fired when this returns.
        MoveTo(kStart - glm::vec2(0.0f, pull * launcher->pullNormalizedDistance));
        Release();
    }
    // Counts arrows still in the list, not shots ever made: the number falls when one sticks or
    // expires, so it suits only the first moments after a shot.
    std::size_t FiredCount() const { return launcher->ActiveArrows().size(); }
};

TEST_F(BowLauncherTest, StartsWithAShownArrowOnTheSlackString) {
    MakePlayer();
    ASSERT_TRUE(launcher);
    Run(kFrame);
    Arrow* nocked = launcher->NockedArrow();
    ASSERT_TRUE(nocked);
    EXPECT_GT(nocked->transform()->localScale().x, 0.1f) << "the first arrow needs no draw animation";
    auto* string = launcher->stringRenderer.get();
    ASSERT_EQ(string->positionCount(), 3);
    // The middle point of the string is the one that is pulled. With no pull it lies exactly on
    // the launch point, between the two anchors.
    EXPECT_LT(glm::distance(string->GetPosition(1), launcher->launchPoint->position()), 1e-4f);
    EXPECT_LT(glm::distance(string->GetPosition(0), launcher->stringAnchorLeft->position()), 1e-4f);
    EXPECT_LT(glm::distance(string->GetPosition(2), launcher->stringAnchorRight->position()), 1e-4f);
    EXPECT_TRUE(FiredCount() == 0);
}

TEST_F(BowLauncherTest, TapFiresAfterTheAutomaticDrawAtTheMinimumSpeed) {
    MakePlayer();
    Press(kStart);
    Release();
    EXPECT_TRUE(launcher->IsAutoFiring());
    EXPECT_EQ(FiredCount(), 0u);
    float waited = RunUntil([&] { return FiredCount() > 0; }, 1.0f);
    EXPECT_NEAR(waited, 0.12f - kFrame, kFrame + 1e-4f) << "the release frame starts the 0.12 s draw";
    EXPECT_FALSE(launcher->IsAutoFiring());
    EXPECT_EQ(launcher->CurrentPull(), 0.0f);
    Run(kFrame);
    EXPECT_NEAR(NewestArrowForwardSpeed(), launcher->minLaunchSpeed, 0.01f);
}

TEST_F(BowLauncherTest, AutomaticDrawEasesTheStringTowardsTheMinimumVisualPull) {
    MakePlayer();
    Press(kStart);
    Release();  // this frame's tick is the first of the draw
    // With a 0.02 s frame and a 0.12 s draw, t is 1/6. OutQuad gives 1 - (5/6)^2 = 0.306 of the
    // way, so the pull towards 0.25 stands at about 0.076.
    float t = kFrame / launcher->autoPullDuration;
    EXPECT_NEAR(launcher->CurrentPull(), Game::EasedPull(Game::PullEaseType::OutQuad, 0.0f, 0.25f, t), 1e-5f);
    // The string's middle moves back from the launch point, against the shooting direction, by the
    // pulled share of the maximum depth.
    glm::vec3 pullPoint = launcher->launchPoint->position() -
                          launcher->launchPoint->forward() * (launcher->maxPullDepth * launcher->CurrentPull());
    EXPECT_LT(glm::distance(launcher->stringRenderer->GetPosition(1), pullPoint), 1e-4f);
    EXPECT_LT(glm::distance(launcher->NockedArrow()->transform()->position(), pullPoint), 1e-3f)
        << "the nocked arrow rides on the string";
}

TEST_F(BowLauncherTest, OnlyTheFullChargeThresholdPicksTheSpeed) {
    struct Case {
        float pull;
        float expectedSpeed;
    } cases[] = {{0.3f, 10.0f}, {0.84f, 10.0f}, {0.85f, 30.0f}, {1.0f, 30.0f}};
    MakePlayer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pull);
        // Arrows from earlier cases are still in flight, so only the difference shows this case's
        // shot.
        std::size_t before = FiredCount();
        Press(kStart);
        MoveTo(kStart - glm::vec2(0.0f, c.pull * launcher->pullNormalizedDistance));
        // Confirms that the drag landed on the intended side of the threshold. Without this,
        // rounding at 0.85 could look like a wrong launch speed.
        ASSERT_EQ(launcher->CurrentPull() >= launcher->FullChargeThreshold(), c.expectedSpeed == 30.0f);
        Release();
        ASSERT_EQ(FiredCount(), before + 1) << "a release at or above the minimum visual pull fires at once";
        Run(kFrame);
        EXPECT_NEAR(NewestArrowForwardSpeed(), c.expectedSpeed, 0.01f);
        EXPECT_TRUE(launcher->NockedArrow()) << "without a delay the next arrow is nocked at once";
    }
}

TEST_F(BowLauncherTest, DraggingUpLeavesThePullAtZeroAndReleasePlaysTheAutomaticDraw) {
    MakePlayer();
    Press(kStart);
    // An upward drag is clamped to no pull rather than going negative, so the release is treated
    // like a tap.
    MoveTo(kStart + glm::vec2(0.0f, 0.2f));
    EXPECT_EQ(launcher->CurrentPull(), 0.0f);
    Release();
    EXPECT_TRUE(launcher->IsAutoFiring());
    RunUntil([&] { return FiredCount() > 0; }, 1.0f);
    Run(kFrame);
    EXPECT_NEAR(NewestArrowForwardSpeed(), 10.0f, 0.01f);
}

TEST_F(BowLauncherTest, SidewaysDragTurnsTheBowAgainstItUpToTheLimit) {
    MakePlayer();
    Engine::Transform* pivot = launcher->launcherPivot.get();
    Press(kStart);
    // A drag of 0.2 to the right reaches the full 45 degrees, turning the bow left.
    MoveTo(kStart + glm::vec2(0.2f, 0.0f));
    EXPECT_NEAR(launcher->CurrentAimAngle(), -45.0f, 1e-4f);
    glm::vec3 expected = Engine::Math::Euler(0.0f, -45.0f, 0.0f) * glm::vec3(0.0f, 0.0f, 1.0f);
    EXPECT_LT(glm::distance(pivot->forward(), expected), 1e-4f);
    MoveTo(kStart + glm::vec2(0.4f, 0.0f));
    EXPECT_NEAR(launcher->CurrentAimAngle(), -45.0f, 1e-4f) << "no further than the limit";
    Release();
    // The next drag continues from where this one left the bow.
    Press(kStart);
    // Starts at -45, and 0.1 to the left adds 22.5. The angle kept is the clamped one: a stored
    // overshoot of -90 would leave the bow at its limit here.
    MoveTo(kStart - glm::vec2(0.1f, 0.0f));
    EXPECT_NEAR(launcher->CurrentAimAngle(), -22.5f, 1e-3f);
}

TEST_F(BowLauncherTest, ATurnedBowShootsAlongItsLaunchPoint) {
    MakePlayer();
    Press(kStart);
    MoveTo(kStart + glm::vec2(0.1f, -0.25f));  // half right: −22.5 degrees, full pull
    Release();
    Run(kFrame);
    auto arrows = launcher->ActiveArrows();
    ASSERT_EQ(arrows.size(), 1u);
    glm::vec3 velocity = arrows[0]->GetComponent<Engine::RigidBody>()->velocity();
    // Roughly (-11.5, 0, 27.7). The y component is not compared because gravity has already
    // changed it.
    glm::vec3 expected = Engine::Math::Euler(0.0f, -22.5f, 0.0f) * glm::vec3(0.0f, 0.0f, 30.0f);
    EXPECT_NEAR(velocity.x, expected.x, 0.01f);
    EXPECT_NEAR(velocity.z, expected.z, 0.01f);
}

TEST_F(BowLauncherTest, PressDuringTheAutomaticDrawDropsThatShot) {
    MakePlayer();
    Press(kStart);
    Release();
    Press(kStart);
    // Well beyond the 0.12 s draw, so a shot that was merely postponed would have appeared by now.
    Run(0.3f);
    EXPECT_EQ(FiredCount(), 0u);
    EXPECT_FALSE(launcher->IsAutoFiring());
    EXPECT_TRUE(launcher->IsDragging());
}

/// With a half-second nock delay: a shot at 0, a full draw released at 0.3 s, a tap released at
/// 0.45 s whose automatic draw ends at 0.57 s, after the next arrow was nocked at 0.5 s.
TEST_F(BowLauncherTest, NockDelayLosesEarlyShotsButNotAnAutomaticDrawThatOutlastsIt) {
    MakePlayer([](BowLauncher& bow) { bow.nextArrowDelay = 0.5f; });
    Shoot(1.0f);  // fired in the release frame, t = 0
    ASSERT_EQ(FiredCount(), 1u);
    EXPECT_FALSE(launcher->NockedArrow());
    Press(kStart);                                       // 0.02
    MoveTo(kStart - glm::vec2(0.0f, 0.25f));             // 0.04
    Run(0.24f);                                          // 0.28
    Release();                                           // 0.30
    EXPECT_EQ(FiredCount(), 1u) << "nothing on the string at 0.3 s";
    EXPECT_FALSE(launcher->NockedArrow());
    Run(0.12f);                                          // 0.42
    Press(kStart);                                       // 0.44
    Release();                                           // 0.46: the automatic draw starts
    EXPECT_TRUE(launcher->IsAutoFiring());
    EXPECT_FALSE(launcher->NockedArrow());
    float nockedAt = 0.46f + RunUntil([&] { return launcher->NockedArrow() != nullptr; }, 0.2f);
    EXPECT_NEAR(nockedAt, 0.5f, kFrame + 1e-3f);
    // The draw still has about three frames to run, so nocking the arrow must not fire it by
    // itself.
    EXPECT_EQ(FiredCount(), 1u);
    float firedAt = nockedAt + RunUntil([&] { return FiredCount() == 2; }, 0.2f);
    // The release frame's own tick is the draw's first 0.02 s.
    EXPECT_NEAR(firedAt, 0.46f + 0.12f - kFrame, kFrame + 1e-3f);
    EXPECT_EQ(FiredCount(), 2u);
}

TEST_F(BowLauncherTest, ArrowNockedAfterTheDelayAppearsWithItsDrawAnimationAtTheNextPress) {
    MakePlayer([](BowLauncher& bow) { bow.nextArrowDelay = 0.5f; });
    Shoot(1.0f);
    RunUntil([&] { return launcher->NockedArrow() != nullptr; }, 1.0f);
    Arrow* arrow = launcher->NockedArrow();
    ASSERT_TRUE(arrow);
    Run(0.2f);
    // The 0.2 s wait shows that time alone does not start the animation.
    EXPECT_EQ(arrow->transform()->localScale(), glm::vec3(0.0f)) << "hidden until the press";
    Press(kStart);
    Run(0.2f);
    float grown = arrow->transform()->localScale().x;
    EXPECT_GT(grown, 0.1f);
    Release();  // a weak release: the arrow is still on the string during the automatic draw
    // This press comes before the 0.12 s draw ends, so it cancels the shot and the same arrow
    // stays nocked for the scale comparison.
    Press(kStart);
    EXPECT_LT(arrow->transform()->localScale().x, grown) << "a further press replays the draw from the start";
}

TEST_F(BowLauncherTest, NockDelayRunsInRealTimeUnderAReducedTimeScale) {
    MakePlayer([](BowLauncher& bow) { bow.nextArrowDelay = 0.5f; });
    Shoot(1.0f);
    // Set after the shot, when the delay is already running. At a quarter speed, a delay counted
    // in game time would take 2 real seconds.
    world->clock.timeScale = 0.25f;
    Run(0.4f);
    EXPECT_FALSE(launcher->NockedArrow()) << "0.4 real seconds are not enough";
    Run(0.12f);
    EXPECT_TRUE(launcher->NockedArrow()) << "0.5 real seconds nock, though only 0.13 s of game time passed";
}

TEST_F(BowLauncherTest, ExpiredArrowsLeaveTheList) {
    MakePlayer();
    Shoot(1.0f);
    Engine::Ref<Arrow> arrow(launcher->ActiveArrows().at(0));
    float life = RunUntil([&] { return launcher->ActiveArrows().empty(); }, 5.0f);
    // The arrow may already be destroyed when the list empties, so its own lifetime is read only
    // if the reference still holds; otherwise 3 s is expected.
    EXPECT_NEAR(life, arrow ? arrow->maxLife : 3.0f, 2 * kFrame);
    EXPECT_TRUE(!arrow || arrow->IsExpired());
}

TEST_F(BowLauncherTest, StuckArrowsLeaveTheListAndStayWhereTheyStuck) {
    Engine::GameObject* wall = world->CreateObject("Wall");
    wall->transform()->SetPosition({0.0f, 1.5f, 6.0f});
    wall->AddComponent<Engine::BoxCollider>()->SetSize({4.0f, 4.0f, 0.5f});
    MakePlayer();
    Shoot(1.0f);
    Engine::Ref<Arrow> arrow(launcher->ActiveArrows().at(0));
    // At 30 units per second the wall 6 units away is reached in about 0.2 s, so the list empties
    // because the arrow stuck, long before its lifetime runs out.
    RunUntil([&] { return launcher->ActiveArrows().empty(); }, 2.0f);
    EXPECT_TRUE(launcher->ActiveArrows().empty());
    ASSERT_TRUE(arrow) << "the bow only stops ticking it";
    EXPECT_TRUE(arrow->IsStuck());
    glm::vec3 stuckAt = arrow->transform()->position();
    Run(1.0f);
    ASSERT_TRUE(arrow);
    EXPECT_LT(glm::distance(arrow->transform()->position(), stuckAt), 1e-4f);
    // Being a child of the wall, the arrow would follow it if it moved.
    EXPECT_EQ(arrow->transform()->parent(), wall->transform());
}

TEST_F(BowLauncherTest, ShippedArrowBouncesOffAReflectiveWall) {
    auto wallTemplate = Engine::Resources::Load<Engine::Template>("Templates/Obstacles/ReflectiveWall");
    ASSERT_TRUE(wallTemplate);
    Engine::Instantiate(wallTemplate, level)->transform()->SetPosition({0.0f, 1.5f, 6.0f});
    MakePlayer();
    Shoot(1.0f);
    Engine::Ref<Arrow> arrow(launcher->ActiveArrows().at(0));
    // Enough for about 15 units of travel at full speed, so the arrow has met the wall and turned
    // back.
    Run(0.5f);
    ASSERT_TRUE(arrow);
    EXPECT_FALSE(arrow->IsStuck());
    EXPECT_LT(arrow->GetComponent<Engine::RigidBody>()->velocity().z, -10.0f) << "on its way back";
}

}  // namespace
