// The bow's charge animation on a real object in a headless world: the squeeze along the charge,
// the endless x-scale tremble at full charge, the OutBack spring back on release, the disabled
// state, and no tween left touching the bow once it is gone.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/resources/Fields.h"
#include "engine/tween/Tweens.h"
#include "game/bow/BowScaleAnimator.h"

namespace {

using Game::BowScaleAnimator;

// The charge that counts as full. Progress p is the charge divided by it, so the cases pick round
// results: 0.2125 / 0.85 = 0.25 and 0.425 / 0.85 = 0.5.
constexpr float kThreshold = 0.85f;
// Small frames so the tremble's quarter cycles (0.025 s with the defaults) fall on frame ends.
constexpr float kFrame = 0.005f;

// Members initialise in declaration order, so the world has to stay above the bow, and the bow
// above its animator.
class BowScaleAnimatorTest : public ::testing::Test {
protected:
    Engine::World world;
    Engine::GameObject* bow = world.CreateObject("Bow");
    BowScaleAnimator* animator = bow->AddComponent<BowScaleAnimator>();

    // Steps whole frames. Adding 0.5 rounds to the nearest count, so 0.025 s gives 5 frames even
    // if the float quotient lands just under 5.
    void Run(float seconds) {
        int frames = static_cast<int>(seconds / kFrame + 0.5f);
        for (int i = 0; i < frames; ++i) world.Frame(kFrame);
    }
    glm::vec3 Scale() const { return bow->transform()->localScale(); }
    /// Holds through to full charge: the press, then the step at which the charge passes the threshold.
    void ChargeFully() {
        animator->OnHoldStart();
        // 0.9 is past 0.85, so this one call both sets x to the full squeeze of 0.8 and starts the
        // tremble.
        animator->SetCharge(0.9f, kThreshold);
    }
};

TEST_F(BowScaleAnimatorTest, SqueezeFollowsTheChargeAlongTheForwardEase) {
    struct Case { float charge, threshold, expectedX; };
    // The squeeze is x = 1 - 0.2 * OutQuad(p), where OutQuad(p) = 1 - (1 - p)^2, so p 0.25 gives x
    // 0.9125. In the last row the charge is still below its threshold, so x reaches 0.8 without a
    // tremble.
    const Case cases[] = {
        {0.0f, kThreshold, 1.0f},
        {0.2125f, kThreshold, 1.0f - 0.2f * 0.4375f},  // p 0.25, OutQuad 0.4375
        {0.425f, kThreshold, 0.85f},                   // p 0.5, OutQuad 0.75
        {-0.3f, kThreshold, 1.0f},                     // p clamped to 0
        {-2.0f, -1.0f, 0.8f},                          // no positive threshold: p is 1
    };
    animator->OnHoldStart();
    // One hold serves the whole table and the charge also falls along it, so x has to follow from
    // the latest charge alone.
    for (const Case& c : cases) {
        animator->SetCharge(c.charge, c.threshold);
        EXPECT_NEAR(Scale().x, c.expectedX, 1e-5f) << "charge " << c.charge << ", threshold " << c.threshold;
        EXPECT_EQ(Scale().y, 1.0f);
        EXPECT_EQ(Scale().z, 1.0f);
        EXPECT_FALSE(animator->IsTrembling()) << "charge " << c.charge;
    }
}

TEST_F(BowScaleAnimatorTest, FullChargeTremblesTheXScaleInEndlessTenthSecondCycles) {
    ChargeFully();
    EXPECT_EQ(Scale(), glm::vec3(0.8f, 1.0f, 1.0f));
    ASSERT_TRUE(animator->IsTrembling());

    // Down to 0.78 and up to 0.82 along InOutSine, 0.05 s each; each cycle restarts at 0.8.
    struct Key { float at, expectedX; };
    float elapsed = 0.0f;
    // Times count from the start of the tremble. 0.095 s is 0.9 of the way through the upward
    // half, where InOutSine is 0.9755283 and x about 0.819. It stays one frame short of 0.1 s,
    // where x jumps from 0.82 back to 0.8. 1.025 s is a quarter cycle after ten full ones.
    for (Key key : {Key{0.025f, 0.79f}, {0.05f, 0.78f}, {0.075f, 0.80f}, {0.095f, 0.78f + 0.04f * 0.9755283f},
                    {0.125f, 0.79f}, {0.15f, 0.78f}, {1.025f, 0.79f}}) {
        Run(key.at - elapsed);
        elapsed = key.at;
        EXPECT_NEAR(Scale().x, key.expectedX, 1e-4f) << "at " << key.at << " s";
        EXPECT_EQ(Scale().y, 1.0f);
        EXPECT_EQ(Scale().z, 1.0f);
    }
    EXPECT_TRUE(animator->IsTrembling());
}

TEST_F(BowScaleAnimatorTest, FurtherChargeLeavesTheScaleToTheTrembleUntilRelease) {
    ChargeFully();
    Run(0.025f);
    // 0.1 lies below the threshold, yet it must not end the tremble or write the squeeze, which
    // would put x near 0.956.
    for (float charge : {0.1f, 0.9f, 1.0f}) animator->SetCharge(charge, kThreshold);
    EXPECT_NEAR(Scale().x, 0.79f, 1e-4f);
    EXPECT_EQ(Engine::Tweens::ActiveCount(), 1) << "a second trigger must not start a second tremble";
    Run(0.025f);  // the first tremble keeps its phase
    EXPECT_NEAR(Scale().x, 0.78f, 1e-4f);
}

TEST_F(BowScaleAnimatorTest, ReleaseDuringTheTrembleSpringsBackFromWhereItIsAndOvershoots) {
    ChargeFully();
    Run(0.025f);
    animator->OnHoldRelease();
    EXPECT_FALSE(animator->IsTrembling());
    EXPECT_TRUE(animator->IsReturning());
    // The release call itself moves nothing: the spring back starts at the tremble's 0.79 and
    // covers 0.21 in 0.25 s.
    EXPECT_NEAR(Scale().x, 0.79f, 1e-4f);

    float highest = 0.0f;
    // The 1e-6 keeps float rounding from dropping the 50th frame, on which the spring back ends.
    for (int frame = 1; frame * kFrame <= 0.25f + 1e-6f; ++frame) {
        world.Frame(kFrame);
        highest = std::max(highest, Scale().x);
        if (frame == 25) {  // half way: OutBack(0.5) = 1.0876975
            EXPECT_NEAR(Scale().x, 0.79f + 0.21f * 1.0876975f, 1e-4f);
        }
    }
    EXPECT_GT(highest, 1.0f);
    // OutBack peaks near 1.1, so x tops out at about 0.79 + 0.21 * 1.1 = 1.021.
    EXPECT_LT(highest, 1.03f);
    EXPECT_EQ(Scale(), glm::vec3(1.0f));
    EXPECT_FALSE(animator->IsReturning()) << "the spring back clears itself when it ends";
    EXPECT_EQ(Engine::Tweens::ActiveCount(), 0);
}

TEST_F(BowScaleAnimatorTest, ASecondReleaseRestartsTheSpringBackFromTheCurrentScale) {
    animator->OnHoldStart();
    animator->SetCharge(0.425f, kThreshold);
    animator->OnHoldRelease();
    // From 0.85, 0.04 s of the spring back brings x to about 0.94. Past 1 the next frame would
    // move x down and the comparison below would not hold. A restart from the old 0.85 would show
    // as about 0.864.
    Run(0.04f);  // still short of the rest scale
    float reached = Scale().x;
    animator->OnHoldRelease();
    EXPECT_EQ(Engine::Tweens::ActiveCount(), 1);
    Run(kFrame);
    EXPECT_GT(Scale().x, reached) << "continues from " << reached << " instead of jumping back";
    Run(0.25f);
    EXPECT_EQ(Scale(), glm::vec3(1.0f));
}

TEST_F(BowScaleAnimatorTest, PressStopsTheSpringBackAndRestsAtOnce) {
    ChargeFully();
    animator->OnHoldRelease();
    // Stops a fifth of the way through the spring back, with x near 0.94, so the press has a
    // visible distance to close.
    Run(0.05f);
    animator->OnHoldStart();
    EXPECT_EQ(Scale(), glm::vec3(1.0f));
    EXPECT_FALSE(animator->IsReturning());
    EXPECT_EQ(Engine::Tweens::ActiveCount(), 0);
    // Longer than the whole 0.25 s spring back, so a tween that survived the press would have
    // moved the scale.
    Run(0.3f);
    EXPECT_EQ(Scale(), glm::vec3(1.0f));
}

TEST_F(BowScaleAnimatorTest, NoTrembleWithoutAmplitudeOrFrequency) {
    struct Case { float amplitude, frequency; };
    for (Case c : {Case{0.0f, 10.0f}, {0.02f, 0.0f}, {-0.02f, 10.0f}}) {
        animator->vibrationAmplitude = c.amplitude;
        animator->vibrationFrequency = c.frequency;
        // The settings are changed first because the tremble would start inside this call. Its
        // press also takes x back to rest from the 0.85 that the previous pass left.
        ChargeFully();
        EXPECT_FALSE(animator->IsTrembling()) << "amplitude " << c.amplitude << ", frequency " << c.frequency;
        Run(0.05f);
        EXPECT_EQ(Scale(), glm::vec3(0.8f, 1.0f, 1.0f));
        // With nothing running, the squeeze still follows the charge.
        animator->SetCharge(0.425f, kThreshold);
        EXPECT_NEAR(Scale().x, 0.85f, 1e-5f);
    }
}

TEST_F(BowScaleAnimatorTest, DisablingStopsBothAnimationsAndTheOperationsDoNothing) {
    ChargeFully();
    Run(0.025f);
    // Disabling freezes the scale where the tremble had it, at 0.79, and does not return it to
    // rest.
    animator->SetEnabled(false);
    EXPECT_FALSE(animator->IsTrembling());
    EXPECT_EQ(Engine::Tweens::ActiveCount(), 0);
    glm::vec3 stopped = Scale();
    EXPECT_NEAR(stopped.x, 0.79f, 1e-4f);

    // On an enabled animator each of these calls would show: x 1, x 0.85, a tremble, then a spring
    // back.
    animator->OnHoldStart();
    animator->SetCharge(0.425f, kThreshold);
    animator->SetCharge(1.0f, kThreshold);
    animator->OnHoldRelease();
    Run(0.3f);
    EXPECT_EQ(Scale(), stopped);
    EXPECT_EQ(Engine::Tweens::ActiveCount(), 0);

    animator->SetEnabled(true);
    // The earlier release was ignored while disabled and x still stands at 0.79, so this one has a
    // spring back to start.
    animator->OnHoldRelease();
    EXPECT_TRUE(animator->IsReturning());
    animator->SetEnabled(false);
    EXPECT_FALSE(animator->IsReturning());
    EXPECT_EQ(Engine::Tweens::ActiveCount(), 0);
}

TEST_F(BowScaleAnimatorTest, DestroyingTheBowMidAnimationLeavesNoTweenTouchingIt) {
    for (bool trembling : {true, false}) {
        // A second bow is used and the fixture's own stays idle, so the active count covers only
        // the tween of the bow being destroyed.
        Engine::GameObject* other = world.CreateObject("Bow");
        auto* otherAnimator = other->AddComponent<BowScaleAnimator>();
        otherAnimator->OnHoldStart();
        otherAnimator->SetCharge(1.0f, kThreshold);
        if (!trembling) otherAnimator->OnHoldRelease();
        // Short enough that the 0.25 s spring back is still running when the bow goes.
        Run(0.02f);
        ASSERT_EQ(Engine::Tweens::ActiveCount(), 1);
        world.Destroy(other);
        Run(0.02f);
        EXPECT_EQ(Engine::Tweens::ActiveCount(), 0) << (trembling ? "trembling" : "springing back");
        Run(0.3f);  // the sanitizer build catches any write to the freed transform
    }
}

TEST_F(BowScaleAnimatorTest, DestroyingTheAnimatorAloneEndsEveryTweenOnItsObject) {
    ChargeFully();
    Engine::Tweens::LocalMove(bow->transform(), glm::vec3(0.0f, 1.0f, 0.0f), 1.0f);
    // This tween touches no transform and is tied to the bow only by its link, while the move
    // above is tied by its target. With the tremble that makes three, and both extra ones last 1
    // s, so they cannot have ended by themselves.
    Engine::Tweens::To([] { return 0.0f; }, [](float) {}, 1.0f, 1.0f).SetLink(bow);
    Run(0.02f);
    ASSERT_EQ(Engine::Tweens::ActiveCount(), 3);
    // Only the component goes and the bow stays, yet tweens that other code started on the bow end
    // too. The count is read with no frame in between, so they have to end within this call.
    world.DestroyImmediate(animator);
    EXPECT_EQ(Engine::Tweens::ActiveCount(), 0);
    glm::vec3 position = bow->transform()->localPosition(), scale = Scale();
    Run(0.1f);
    EXPECT_EQ(bow->transform()->localPosition(), position);
    EXPECT_EQ(Scale(), scale);
}

TEST_F(BowScaleAnimatorTest, SettingsReadFromContentByFieldName) {
    // Each value differs from the default the other tests rely on, such as 0.7 against 0.8, so a
    // field that was not read would show. defaultScale is left out and has to keep its value of 1.
    Engine::Json json = {{"targetScale", {0.7, 1.0, 0.9}}, {"forwardEase", "Linear"}, {"returnDuration", 0.5},
                         {"returnEase", "OutQuad"}, {"vibrationAmplitude", 0.05}, {"vibrationFrequency", 20}};
    std::vector<Engine::FieldError> errors;
    Engine::FieldContext context;
    Engine::Fields fields(json, errors, context);
    animator->Describe(fields);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(animator->defaultScale, glm::vec3(1.0f));
    EXPECT_EQ(animator->targetScale, glm::vec3(0.7f, 1.0f, 0.9f));
    EXPECT_EQ(animator->forwardEase, Engine::Ease::Linear);
    EXPECT_FLOAT_EQ(animator->returnDuration, 0.5f);
    EXPECT_EQ(animator->returnEase, Engine::Ease::OutQuad);
    EXPECT_FLOAT_EQ(animator->vibrationAmplitude, 0.05f);
    EXPECT_FLOAT_EQ(animator->vibrationFrequency, 20.0f);
}

}  // namespace
