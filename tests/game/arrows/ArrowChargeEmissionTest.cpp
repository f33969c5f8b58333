/*
 * These tests cover how an arrow shows its charge: a glow colour and optional outline written to a
 * renderer's property block, and particle effects for charging and for charged shots. Tests set a
 * charge with a threshold and read the block back, which leaves the shared material untouched. The
 * colours follow the charge directly, whereas the threshold decides when the charging effect runs.
 * There are two ways for an effect to end: stopping emission, which lets live particles fade, and
 * switching off, which removes them at once.
 */
#include "game/arrows/ArrowChargeEmission.h"

#include "ArrowCompanionsTestSupport.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"

namespace {

using namespace ArrowCompanionsTest;
using Engine::Color;
using Game::ArrowChargeEmission;

// Passed in with each charge by the tests, since the component takes the threshold as an argument.
constexpr float kThreshold = 0.85f;

// Compares per channel with a small tolerance, because interpolated colours need not match bit for
// bit. `what` names the case in the failure message.
void ExpectColorNear(const Color& actual, const Color& expected, const std::string& what) {
    EXPECT_NEAR(actual.r, expected.r, 1e-5f) << what;
    EXPECT_NEAR(actual.g, expected.g, 1e-5f) << what;
    EXPECT_NEAR(actual.b, expected.b, 1e-5f) << what;
    EXPECT_NEAR(actual.a, expected.a, 1e-5f) << what;
}

class ArrowChargeEmissionTest : public CompanionWorld {
protected:
    ArrowChargeEmissionTest() {
        Engine::GameObject* arrow = world->CreateObject("Arrow");
        renderer = arrow->AddComponent<Engine::MeshRenderer>();
        auto material = Engine::Resources::Load<Engine::Material>("Templates/Arrows/Materials/Spark");
        // The same material fills two slots, so that index 1 exists and can be told from slot 0.
        renderer->SetSharedMaterials({material, material});
        emission = arrow->AddComponent<ArrowChargeEmission>();
        emission->targetRenderer = renderer;
    }
    // The effect starts silent and empty, so emission seen later comes from the component. At 100
    // particles a second and a lifetime of 1 s, the short runs in these tests gather particles
    // without losing any to age.
    Engine::ParticleSystem* MakeEffect(const std::string& name) {
        auto* fx = world->CreateObject(name, emission->transform())->AddComponent<Engine::ParticleSystem>();
        fx->playOnAwake = false;
        fx->rateOverTime = 100.0f;
        fx->startLifetime = 1.0f;
        fx->Stop(true, Engine::ParticleSystemStopBehavior::StopEmittingAndClear);
        return fx;
    }
    // A negative slot reads the block for the whole renderer, other values read the block of that
    // one slot. The two are stored separately.
    Engine::MaterialPropertyBlock Block(int slot = -1) const {
        Engine::MaterialPropertyBlock block;
        if (slot < 0) renderer->GetPropertyBlock(block);
        else renderer->GetPropertyBlock(block, slot);
        return block;
    }

    Engine::MeshRenderer* renderer = nullptr;
    ArrowChargeEmission* emission = nullptr;
};

TEST_F(ArrowChargeEmissionTest, EmissionFollowsTheClampedChargeFromLowToFullColour) {
    const Color low = emission->lowChargeColor, full = emission->fullChargeColor;
    struct Case {
        float charge;
        Color expected;
    };
    // Charges outside 0 to 1 are clamped, so 1.7 gives the full colour and -0.4 the low one. At
    // the threshold the colour is simply 85% of the way, with no jump.
    const Case cases[] = {
        {0.0f, low},
        {kThreshold, Color::LerpUnclamped(low, full, kThreshold)},
        {1.0f, full},
        {1.7f, full},
        {-0.4f, low},
    };
    for (const Case& c : cases) {
        emission->SetCharge(c.charge, kThreshold);
        ExpectColorNear(Block().GetColor("_EmissionColor"), c.expected, "charge " + std::to_string(c.charge));
    }
    EXPECT_FALSE(Block().HasProperty("_OutlineColor")) << "outline is off by default";
    EXPECT_FALSE(Block().HasProperty("_OutlineWidth"));
    EXPECT_EQ(renderer->sharedMaterial()->GetColor("_EmissionColor"), Color(0, 0, 0, 0))
        << "the shared material is never touched";
}

// Clamping applies to the charge but not to the scaled result. A scale of 2 at full charge gives
// low + 2 x (full - low), which lies beyond the full colour.
TEST_F(ArrowChargeEmissionTest, ResponseScalesOvershootTheFullValues) {
    emission->emissionResponseScale = 2.0f;
    emission->driveOutline = true;
    emission->driveOutlineWidth = true;
    emission->outlineResponseScale = 1.5f;
    emission->SetCharge(1.0f, kThreshold);
    Engine::MaterialPropertyBlock block = Block();
    ExpectColorNear(block.GetColor("_EmissionColor"),
                    Color::LerpUnclamped(emission->lowChargeColor, emission->fullChargeColor, 2.0f), "emission");
    EXPECT_GT(block.GetColor("_EmissionColor").b, emission->fullChargeColor.b);
    ExpectColorNear(block.GetColor("_OutlineColor"),
                    Color::LerpUnclamped(emission->lowOutlineColor, emission->fullOutlineColor, 1.5f), "outline");
    // The default width runs from 0.75 to 2, so this is 0.75 + 1.5 x 1.25 = 2.625.
    EXPECT_FLOAT_EQ(block.GetFloat("_OutlineWidth"), 0.75f + 1.5f * (2.0f - 0.75f));
}

TEST_F(ArrowChargeEmissionTest, OutlineUsesTheSingleStageCurveWhenAskedAndWidthAlone) {
    emission->driveEmission = false;
    emission->driveOutlineWidth = true;
    // This curve stays at zero until 0.99, so a half charge yields the low width of 0.75. The
    // ordinary curve gives 0.75 + 0.5 x 1.25 = 1.375 for the same charge, which makes clear which
    // curve was used.
    emission->outlineCurveSingleStage = Engine::AnimationCurve({{0.0f, 0.0f}, {0.99f, 0.0f}, {1.0f, 1.0f}});
    emission->outlineSingleStage = true;
    emission->SetCharge(0.5f, kThreshold);
    EXPECT_NEAR(Block().GetFloat("_OutlineWidth"), 0.75f, 1e-4f);
    EXPECT_FALSE(Block().HasProperty("_EmissionColor"));
    EXPECT_FALSE(Block().HasProperty("_OutlineColor"));

    emission->outlineSingleStage = false;
    emission->SetCharge(0.5f, kThreshold);
    EXPECT_NEAR(Block().GetFloat("_OutlineWidth"), 0.75f + 0.5f * 1.25f, 1e-4f);
}

// Once an index is set, the block for the whole renderer must stay empty too, or the glow would
// spread to the other slot.
TEST_F(ArrowChargeEmissionTest, AMaterialIndexDrivesThatSlotAlone) {
    emission->materialIndex = 1;
    emission->SetCharge(1.0f, kThreshold);
    ExpectColorNear(Block(1).GetColor("_EmissionColor"), emission->fullChargeColor, "slot 1");
    EXPECT_FALSE(Block(0).HasProperty("_EmissionColor"));
    EXPECT_FALSE(Block().HasProperty("_EmissionColor"));
}

TEST_F(ArrowChargeEmissionTest, ChargeEffectRunsFromTheThresholdAndBelowItStopsEmittingWithoutClearing) {
    Engine::ParticleSystem* fx = MakeEffect("ChargeFx");
    emission->chargeFx = fx;
    emission->SetCharge(kThreshold - 0.01f, kThreshold);
    EXPECT_FALSE(fx->isEmitting());
    // The threshold itself counts as charged; 0.01 below it does not.
    emission->SetCharge(kThreshold, kThreshold);
    EXPECT_TRUE(fx->isEmitting());
    Run(0.2f);
    // The charge is set repeatedly while the bow is held, so a second call must not restart the
    // effect and lose its particles. The count is taken after it for that reason.
    emission->SetCharge(kThreshold, kThreshold);
    int emitted = fx->particleCount();
    EXPECT_GT(emitted, 0);
    emission->SetCharge(0.5f, kThreshold);
    EXPECT_FALSE(fx->isEmitting());
    // No frame runs between the two counts, so they must be equal.
    EXPECT_EQ(fx->particleCount(), emitted) << "particles already out live on";
    emission->Clear();
    ExpectColorNear(Block().GetColor("_EmissionColor"), emission->lowChargeColor, "cleared");
}

TEST_F(ArrowChargeEmissionTest, ChargedShotEffectsRunFromLaunchAndStickingStopsEveryEffect) {
    Engine::ParticleSystem* charge = MakeEffect("ChargeFx");
    Engine::ParticleSystem* trail = MakeEffect("ChargedTrail");
    Engine::ParticleSystem* burst = MakeEffect("ChargedBurst");
    emission->chargeFx = charge;
    emission->chargedShotFx = trail;
    emission->chargedShotFx2 = burst;
    emission->SetCharge(1.0f, kThreshold);
    emission->SetChargedShotFxActive(true);
    EXPECT_TRUE(trail->isEmitting());
    EXPECT_TRUE(burst->isEmitting());
    Run(0.2f);
    ASSERT_GT(trail->particleCount(), 0);

    // Despite its name this also ends the two charged-shot effects, and live particles are kept in
    // all three.
    emission->StopChargeFx();
    for (auto* fx : {charge, trail, burst}) {
        EXPECT_FALSE(fx->isEmitting()) << fx->gameObject()->name;
        EXPECT_GT(fx->particleCount(), 0) << fx->gameObject()->name << " keeps its particles";
    }

    // The effects are started again so that there are particles for switching off to clear, in
    // contrast to the stop above.
    emission->SetChargedShotFxActive(true);
    Run(0.1f);
    emission->SetChargedShotFxActive(false);
    EXPECT_FALSE(trail->isEmitting());
    EXPECT_EQ(trail->particleCount(), 0) << "switching off clears";
    EXPECT_EQ(burst->particleCount(), 0);
}

// A full charge would normally start the effect, so its silence shows that the missing renderer
// ends the call before effects are handled.
TEST_F(ArrowChargeEmissionTest, WithoutARendererNothingHappens) {
    Engine::ParticleSystem* fx = MakeEffect("ChargeFx");
    emission->chargeFx = fx;
    emission->targetRenderer = nullptr;
    emission->SetCharge(1.0f, kThreshold);
    EXPECT_FALSE(fx->isEmitting());
    EXPECT_FALSE(renderer->HasPropertyBlock());
    emission->SetChargedShotFxActive(false);  // missing effects are skipped
    emission->chargeFx = nullptr;
    // All three effect references are empty by now, and the call must cope with that.
    emission->StopChargeFx();
}

}  // namespace
