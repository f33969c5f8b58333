// The aim reticle on a real canvas, camera and physics world: placement at the centre or at the
// projected aim point, hiding behind the camera, the target tint through its run-time material,
// and the charge display with its full-charge pulse and return to rest.

#include <memory>
#include <string>

#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/resources/Template.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/bow/AimReticle.h"
#include "tests/game/bow/AimTestSupport.h"

namespace {

using Game::AimReticle;

// Half of this is 0.425, the charge that the tests use for a progress of exactly 0.5.
constexpr float kThreshold = 0.85f;
const glm::vec3 kForward{0.0f, 0.0f, 1.0f};

class AimReticleTest : public AimTest::AimWorld {
protected:
    // The members below are initialised before this body runs, so the objects already exist and
    // just need their components. No charge or tint target is wired here; tests that need them set
    // them, which lets others check a reticle without any.
    AimReticleTest() {
        // A fixed portrait size makes the projected positions independent of the default screen.
        Engine::Screen::SetSize(1080, 1920);
        cameraObject->AddComponent<Engine::Camera>();
        canvas->AddComponent<Engine::Canvas>();
        auto* canvasRect = canvas->AddComponent<Engine::RectTransform>();
        // Anchors at opposite corners with no size delta stretch the rect over the whole area.
        canvasRect->anchorMin = {0.0f, 0.0f};
        canvasRect->anchorMax = {1.0f, 1.0f};
        canvasRect->sizeDelta = {0.0f, 0.0f};
        reticleObject->AddComponent<Engine::RectTransform>()->sizeDelta = {64.0f, 64.0f};
        ring = reticleObject->AddComponent<Engine::Image>();
        reticle = reticleObject->AddComponent<AimReticle>();
        reticle->worldCamera = cameraObject->GetComponent<Engine::Camera>();

        pulseObject->AddComponent<Engine::RectTransform>();
        pulseImage = pulseObject->AddComponent<Engine::Image>();
    }

    /// The charge targets as a reticle template wires them: the ring scales and fades, a halo pulses.
    void WireChargeTargets() {
        // The ring is both scaled and faded, while the halo has an object of its own, so one test
        // can read the charge display and the pulse separately.
        reticle->chargeScaleTarget = reticleObject->GetComponent<Engine::RectTransform>();
        reticle->chargeAlphaTarget = ring;
        reticle->fullChargePulseTarget = pulseObject->GetComponent<Engine::RectTransform>();
        reticle->fullChargePulseAlphaTarget = pulseImage;
    }
    // Ticks the reticle alone with a chosen time step. The world does not advance, so the
    // animation times in the tests are exact.
    void Frames(int count, float dt) {
        for (int i = 0; i < count; ++i) reticle->ManualUpdate(dt);
    }
    float RingScale() const { return reticleObject->transform()->localScale().x; }
    // The local scale is read because the halo is a child of the ring, whose own charge scale
    // would otherwise be mixed in.
    float PulseScale() const { return pulseObject->transform()->localScale().x; }
    glm::vec2 Placed() const { return reticleObject->GetComponent<Engine::RectTransform>()->anchoredPosition; }
    bool Active() const { return reticleObject->activeSelf(); }
    // Needs an existing material: TintMaterial() is null until the highlight has been applied to
    // some tint target.
    glm::vec4 Tint() const { return reticle->TintMaterial()->GetColor("_Color").ToVec4(); }

    // The order of these members matters: each child is created with its parent's transform, so
    // the parent has to come first.
    Engine::GameObject* cameraObject = world->CreateObject("Camera");
    Engine::GameObject* canvas = world->CreateObject("Canvas");
    Engine::GameObject* reticleObject = world->CreateObject("Reticle", canvas->transform());
    Engine::GameObject* pulseObject = world->CreateObject("Pulse", reticleObject->transform());
    Engine::Image* ring = nullptr;
    Engine::Image* pulseImage = nullptr;
    AimReticle* reticle = nullptr;
};

TEST_F(AimReticleTest, FollowsTheProjectedAimPointOrStaysAtTheCentre) {
    // Aiming straight ahead of the camera projects to the centre. The tolerance absorbs the
    // rounding of the projection.
    reticle->SetAim({0.0f, 0.0f, 0.0f}, kForward);
    EXPECT_TRUE(AimTest::Near(glm::vec3(Placed(), 0.0f), glm::vec3(0.0f), 1e-2f));

    glm::vec3 rightAndUp = glm::normalize(glm::vec3(1.0f, 1.0f, 5.0f));
    reticle->SetAim({0.0f, 0.0f, 0.0f}, rightAndUp);
    // A lower bound is enough to show the direction of the shift, without tying the test to the
    // camera's field of view.
    EXPECT_GT(Placed().x, 100.0f);
    EXPECT_GT(Placed().y, 100.0f);

    reticle->SetCenterFixed(true);
    reticle->SetAim({0.0f, 0.0f, 0.0f}, rightAndUp);
    // Exact equality holds because a centre-fixed reticle is placed at zero and not projected
    // there.
    EXPECT_EQ(Placed(), glm::vec2(0.0f, 0.0f));
}

TEST_F(AimReticleTest, HidesBehindTheCameraAndReappearsUnlessSetInvisible) {
    // A point behind the camera has no meaningful place on the screen, so the reticle hides
    // instead of moving.
    reticle->SetAim({0.0f, 0.0f, 0.0f}, -kForward);
    EXPECT_FALSE(Active());
    reticle->SetAim({0.0f, 0.0f, 0.0f}, kForward);
    EXPECT_TRUE(Active());

    reticle->SetVisible(false);
    EXPECT_FALSE(Active()) << "switching off hides at once";
    reticle->SetAim({0.0f, 0.0f, 0.0f}, kForward);
    EXPECT_FALSE(Active()) << "an invisible reticle ignores aiming";

    reticle->SetVisible(true);
    EXPECT_FALSE(Active()) << "switching on waits for the next aim";
    // With the centre fixed nothing has to be projected, so the same backward aim that hid the
    // reticle above leaves it showing.
    reticle->SetCenterFixed(true);
    reticle->SetAim({0.0f, 0.0f, 0.0f}, -kForward);
    EXPECT_TRUE(Active()) << "a centre-fixed reticle shows whatever the aim";
}

TEST_F(AimReticleTest, TintsThroughOneRuntimeMaterialWhileOnATarget) {
    Engine::GameObject* outline = world->CreateObject("Outline", reticleObject->transform());
    auto* outlineImage = outline->AddComponent<Engine::Image>();
    // Two targets show that one material is shared and not made per image.
    reticle->targetTintTargets = {ring, outlineImage};
    // The alpha of 0.5 is there to be dropped, so that the tint changes the colour and leaves
    // fading to the charge display.
    reticle->onTargetColor = {1.0f, 0.25f, 0.25f, 0.5f};
    // The boxes stand 5 m apart, so an aim straight ahead from x 0 meets the target and one from x
    // 5 meets the other box.
    AddBox({0.0f, 0.0f, 20.0f}, glm::vec3(2.0f), 13);
    AddBox({5.0f, 0.0f, 20.0f}, glm::vec3(2.0f), 0);  // solid, but not a target

    reticle->SetAim({0.0f, 0.0f, 0.0f}, kForward);
    EXPECT_EQ(reticle->TintMaterial(), nullptr) << "the highlight starts switched off";

    reticle->SetTargetHighlightEnabled(true);
    reticle->SetAim({0.0f, 0.0f, 0.0f}, kForward);
    ASSERT_NE(reticle->TintMaterial(), nullptr);
    EXPECT_EQ(reticle->TintMaterial()->name, "AimReticleTint (runtime)");
    EXPECT_EQ(ring->material, reticle->TintMaterial());
    EXPECT_EQ(outlineImage->material, reticle->TintMaterial());
    EXPECT_EQ(Tint(), glm::vec4(1.0f, 0.25f, 0.25f, 1.0f)) << "alpha is always 1";
    EXPECT_TRUE(reticle->OnTargetApplied());

    // Off the target the tint goes back to white, which leaves the images' own colours unchanged.
    reticle->SetAim({5.0f, 0.0f, 0.0f}, kForward);
    EXPECT_EQ(Tint(), glm::vec4(1.0f, 1.0f, 1.0f, 1.0f));
    reticle->SetAim({0.0f, 0.0f, 0.0f}, kForward);
    EXPECT_EQ(Tint(), glm::vec4(1.0f, 0.25f, 0.25f, 1.0f));

    // Switching the highlight off leaves the last tint; switching it on re-applies it even though
    // the on-target state did not change.
    reticle->TintMaterial()->SetColor("_Color", {0.0f, 0.0f, 1.0f, 1.0f});
    // Blue is neither of the two tints, so if it survives an aim with the highlight off, the
    // reticle has written nothing to the material.
    reticle->SetTargetHighlightEnabled(false);
    reticle->SetAim({5.0f, 0.0f, 0.0f}, kForward);
    EXPECT_EQ(Tint(), glm::vec4(0.0f, 0.0f, 1.0f, 1.0f));
    reticle->SetTargetHighlightEnabled(true);
    reticle->SetAim({0.0f, 0.0f, 0.0f}, kForward);
    EXPECT_EQ(Tint(), glm::vec4(1.0f, 0.25f, 0.25f, 1.0f));

    // Holding a share here keeps the material alive past the reticle. A count of 1 afterwards
    // means that the reticle and both images have let go of theirs.
    std::shared_ptr<Engine::Material> material = reticle->TintMaterial();
    world->DestroyImmediate(reticleObject);
    EXPECT_EQ(material.use_count(), 1) << "the material goes with the reticle";
}

TEST_F(AimReticleTest, WithoutTintTargetsNoMaterialIsEverMade) {
    // There is a target in the aim and the highlight is on, so the empty list of tint targets is
    // the one reason for no material.
    AddBox({0.0f, 0.0f, 20.0f}, glm::vec3(2.0f), 13);
    reticle->SetTargetHighlightEnabled(true);
    reticle->SetAim({0.0f, 0.0f, 0.0f}, kForward);
    reticle->SetAim({5.0f, 0.0f, 0.0f}, kForward);
    EXPECT_EQ(reticle->TintMaterial(), nullptr);
    EXPECT_EQ(ring->material, nullptr);
}

TEST_F(AimReticleTest, ChargeShowsProgressTowardsTheThreshold) {
    WireChargeTargets();
    // The curve falls from 1 to 0.2, so alpha is 1 - 0.8 times the progress: 0.6 at half charge.
    reticle->chargeAlphaCurve = Engine::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 0.2f);
    struct Case { float charge, expectedProgress, expectedScale; };
    // Progress is the charge divided by the threshold, clamped to 0..1, and the scale shrinks by
    // 0.4 over it. For 0.425 that gives 0.425 / 0.85 = 0.5 and 1 - 0.4 * 0.5 = 0.8. A charge of 1
    // stays at full progress and -0.5 at none.
    for (Case c : {Case{0.0f, 0.0f, 1.0f}, {0.425f, 0.5f, 0.8f}, {0.85f, 1.0f, 0.6f}, {1.0f, 1.0f, 0.6f},
                   {-0.5f, 0.0f, 1.0f}}) {
        reticle->SetCharge(c.charge, kThreshold);
        EXPECT_NEAR(reticle->DisplayedProgress(), c.expectedProgress, 1e-6f) << "charge " << c.charge;
        EXPECT_NEAR(RingScale(), c.expectedScale, 1e-6f) << "charge " << c.charge;
        EXPECT_NEAR(ring->color.a, 1.0f - 0.8f * c.expectedProgress, 1e-6f) << "charge " << c.charge;
    }
    // A zero threshold cannot be divided by, so it has an answer of its own.
    reticle->SetCharge(0.1f, 0.0f);
    EXPECT_EQ(reticle->DisplayedProgress(), 1.0f) << "no positive threshold: always full";

    // The call before left the ring at full charge, so reading 1 below means that a switched-off
    // effect is put back to rest and not left where it was.
    reticle->enableChargeScale = false;
    reticle->enableChargeAlpha = false;
    reticle->SetCharge(0.425f, kThreshold);
    EXPECT_EQ(RingScale(), 1.0f);
    EXPECT_EQ(ring->color.a, 1.0f);
}

TEST_F(AimReticleTest, PlaysExactlyOnePulsePerCrossingOfTheThreshold) {
    WireChargeTargets();
    int pulses = 0;
    bool wasPlaying = false;
    // A pulse lasts over several ticks, so this counts the changes from not playing to playing and
    // not the ticks.
    auto step = [&](float charge) {
        reticle->SetCharge(charge, kThreshold);
        reticle->ManualUpdate(0.02f);
        if (reticle->IsPulsePlaying() && !wasPlaying) ++pulses;
        wasPlaying = reticle->IsPulsePlaying();
    };
    for (int i = 0; i <= 50; ++i) step(i * 0.02f);  // 0 .. 1 over a second, then held
    // The threshold is crossed at i = 43, where the charge is 0.86. From there the full charge is
    // held for over 0.7 s, long enough for the pulse to end and for a wrongly repeated one to be
    // counted.
    for (int i = 0; i < 30; ++i) step(1.0f);
    EXPECT_EQ(pulses, 1);
    EXPECT_FALSE(reticle->IsPulsePlaying()) << "the pulse ends after its 0.25 s";

    step(0.5f);
    step(0.9f);
    EXPECT_EQ(pulses, 2) << "falling below the threshold arms the next pulse";

    reticle->fullChargePulseTarget = nullptr;
    reticle->fullChargePulseAlphaTarget = nullptr;
    reticle->ReleaseCharge();
    // Dropping to 0.5 arms the pulse again, so the null targets alone explain why none plays at
    // 0.9.
    step(0.5f);
    step(0.9f);
    EXPECT_EQ(pulses, 2) << "no pulse without pulse targets";
}

TEST_F(AimReticleTest, PulseScalesAndFadesAlongItsCurvesAndShowsItsEndOnRelease) {
    WireChargeTargets();
    // Jumping straight past the threshold counts as a crossing, and the pulse starts within this
    // call, before any update.
    reticle->SetCharge(0.9f, kThreshold);
    ASSERT_TRUE(reticle->IsPulsePlaying());
    // Half of the 0.25 s pulse has passed, where the scale curve peaks at 1.3 and the halo is
    // opaque. The next step brings it to 0.1875 s, which is t = 0.75.
    Frames(1, 0.125f);
    EXPECT_NEAR(PulseScale(), 1.3f, 1e-5f);
    EXPECT_NEAR(pulseImage->color.a, 1.0f, 1e-5f);
    Frames(1, 0.0625f);
    EXPECT_NEAR(PulseScale(), 0.5f * 1.3f, 1e-5f);  // flat keys: halfway down at t = 0.75

    // Releasing halfway down must not leave the halo frozen at half size, so the pulse jumps to
    // the end of its curves, where scale and alpha are 0.
    reticle->ReleaseCharge();
    EXPECT_FALSE(reticle->IsPulsePlaying());
    EXPECT_NEAR(PulseScale(), 0.0f, 1e-6f);
    EXPECT_NEAR(pulseImage->color.a, 0.0f, 1e-6f);
}

TEST_F(AimReticleTest, AReleaseReturnsToRestAtTheFullToNoneRate) {
    WireChargeTargets();
    // This sets the progress to 0.6. A full return takes 0.15 s, so 0.6 of it takes 0.09 s: eight
    // frames of 0.01 s leave about 0.067 and the ninth reaches zero.
    reticle->SetCharge(0.6f * kThreshold, kThreshold);
    reticle->ReleaseCharge();
    EXPECT_TRUE(reticle->IsReturningToRest());
    Frames(8, 0.01f);
    EXPECT_TRUE(reticle->IsReturningToRest());
    EXPECT_NEAR(reticle->DisplayedProgress(), 0.6f - 0.08f / 0.15f, 1e-5f);
    Frames(1, 0.01f);
    EXPECT_FALSE(reticle->IsReturningToRest()) << "0.6 of the way falls in 0.09 s";
    // The exact zero shows that the last step is clamped and does not overshoot below rest.
    EXPECT_EQ(reticle->DisplayedProgress(), 0.0f);
    EXPECT_NEAR(RingScale(), 1.0f, 1e-6f);

    // A new charge stops the return at once.
    reticle->SetCharge(kThreshold * 0.5f, kThreshold);
    reticle->ReleaseCharge();
    reticle->SetCharge(kThreshold * 0.2f, kThreshold);
    EXPECT_FALSE(reticle->IsReturningToRest());

    // With no duration there is no rate to divide by, so the release goes to rest at once, without
    // an update.
    reticle->releaseReturnDuration = 0.0f;
    reticle->ReleaseCharge();
    EXPECT_FALSE(reticle->IsReturningToRest());
    EXPECT_EQ(reticle->DisplayedProgress(), 0.0f);
    EXPECT_NEAR(RingScale(), 1.0f, 1e-6f);
}

}  // namespace

namespace {

// The shipped reticle looks, instantiated from their templates under a real canvas.
class ReticleTemplates : public AimTest::AimWorld {
protected:
    ReticleTemplates() {
        Engine::Screen::SetSize(1080, 1920);
        canvas->AddComponent<Engine::Canvas>();
        canvas->AddComponent<Engine::RectTransform>();
    }
    // Returns null when the template does not load and also when its root has no AimReticle, so
    // the caller's single null check covers both. The reticle must therefore sit on the root and
    // not on a child.
    AimReticle* Spawn(int variant) {
        auto reticleTemplate =
            Engine::Resources::Load<Engine::Template>("Templates/UI/Reticles/Reticle" + std::to_string(variant));
        if (!reticleTemplate) return nullptr;
        Engine::GameObject* root = Engine::Instantiate(reticleTemplate, canvas->transform());
        return root ? root->GetComponent<AimReticle>() : nullptr;
    }
    Engine::GameObject* canvas = world->CreateObject("Canvas");
};

TEST_F(ReticleTemplates, FourLooksTwoWithTheTargetHighlightAllShowingTheCharge) {
    for (int variant = 0; variant < 4; ++variant) {
        AimReticle* reticle = Spawn(variant);
        ASSERT_NE(reticle, nullptr) << "variant " << variant;
        bool highlights = variant == 1 || variant == 3;
        EXPECT_EQ(!reticle->targetTintTargets.empty(), highlights) << "variant " << variant;
        // A non-empty list may still hold references that lead nowhere, so each entry is checked.
        for (const auto& target : reticle->targetTintTargets) EXPECT_TRUE(target) << "variant " << variant;
        ASSERT_TRUE(reticle->chargeScaleTarget && reticle->chargeAlphaTarget) << "variant " << variant;
        ASSERT_TRUE(reticle->fullChargePulseTarget) << "variant " << variant;

        // The same half charge as in the fixture tests must give the same scale of 0.8, so the
        // templates agree with the scale range checked there.
        reticle->SetCharge(0.425f, kThreshold);
        EXPECT_NEAR(reticle->chargeScaleTarget->transform()->localScale().x, 0.8f, 1e-5f) << "variant " << variant;
        reticle->SetCharge(0.9f, kThreshold);
        EXPECT_TRUE(reticle->IsPulsePlaying()) << "variant " << variant;
        float fullAlpha = variant >= 2 ? 0.6f : 1.0f;  // the outline looks fade to 0.6 over the charge
        EXPECT_NEAR(reticle->chargeAlphaTarget->color.a, fullAlpha, 1e-5f) << "variant " << variant;
        // No update has run since the pulse began, so x and y show the start of its curve, while z
        // stays at 1.
        EXPECT_EQ(reticle->fullChargePulseTarget->transform()->localScale(), glm::vec3(0.0f, 0.0f, 1.0f))
            << "variant " << variant << ": the halo rests hidden";
    }
}

}  // namespace
