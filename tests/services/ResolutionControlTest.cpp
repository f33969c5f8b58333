// The resolution and quality controller on the shipped pipeline assets (shadow maps 1024, 2048
// and 4096), the engine's screen and active pipeline, and a save record with a counting save.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/platform/Display.h"
#include "engine/platform/Screen.h"
#include "engine/render/RenderPipelineAsset.h"
#include "engine/resources/Resources.h"
#include "services/ResolutionControl.h"
#include "services/ResolutionSettings.h"
#include "services/SaveData.h"
#include "ServicesTestSupport.h"

namespace {

using Norvik::HyperCasual::ResolutionControl;
using Norvik::HyperCasual::ResolutionSettings;
using Norvik::HyperCasual::SaveData;
using ServicesTest::LogCapture;

// The list runs from the smallest shadow map to the largest, and the index in the controller's log
// counts in this order: 1 means 2048.
std::vector<std::shared_ptr<const Engine::RenderPipelineAsset>> ShippedAssets() {
    std::vector<std::shared_ptr<const Engine::RenderPipelineAsset>> assets;
    for (const char* path : {"Settings/Pipeline/Pipeline_1024", "Settings/Pipeline/Pipeline_2048",
                             "Settings/Pipeline/Pipeline_4096"})
        assets.push_back(Engine::Resources::Load<Engine::RenderPipelineAsset>(path));
    return assets;
}

// Member order matters here: control is built from settings and record, so both are declared
// before it. The save callback captures this and counts into saves, so the object must stay where
// it was built.
struct Resolution {
    explicit Resolution(ResolutionControl::PhysicalScreen screen, bool withAssets = true)
        : record(settings.defaultUrpDpi, false),
          control(settings, record, [this] { ++saves; }, screen) {
        // The assets arrive after control has been constructed, so control has to look at settings
        // when it is called and cannot rely on what the list held at construction.
        if (withAssets) settings.urpAssets = ShippedAssets();
        // A fixed 60 Hz keeps the frame rate limit in the decisions independent of the host's
        // monitor. It shows up as "MaxFps: 60" in the log.
        Engine::Display::SetRefreshRateOverride(Engine::RefreshRate{60, 1});
        // Starting with no active pipeline means that an asset found by Active() later was put
        // there by the controller in this test.
        Engine::GraphicsSettings::SetRenderPipelineAsset(nullptr);
    }
    ~Resolution() { Engine::Display::SetRefreshRateOverride(std::nullopt); }
    std::shared_ptr<Engine::RenderPipelineAsset> Active() const { return Engine::GraphicsSettings::renderPipelineAsset(); }
    // Replaces the random source by a constant, so a test chooses which part of the 0 to 1 range
    // the decision lands in.
    void Draw(float r) {
        control.randomValue = [r] { return r; };
    }

    ResolutionSettings settings;
    SaveData record;
    int saves = 0;
    ResolutionControl control;
};

// At 400 physical dpi, the 250 dpi used in many of these tests gives a scale of 250 / 400 = 0.625.
constexpr ResolutionControl::PhysicalScreen kPhone{1080, 2400, 400.0f};

TEST(ResolutionControlApply, ShippedAssetsLoadWithTheirShadowMaps) {
    auto assets = ShippedAssets();
    ASSERT_EQ(assets.size(), 3u);
    for (std::size_t i = 0; i < assets.size(); ++i) ASSERT_NE(assets[i], nullptr) << i;
    EXPECT_EQ(assets[0]->mainLightShadowmapResolution, 1024);
    EXPECT_EQ(assets[1]->mainLightShadowmapResolution, 2048);
    EXPECT_EQ(assets[2]->mainLightShadowmapResolution, 4096);
}

// The scale is dpi over physical dpi, at most 1, and raised where needed to keep the short side at
// 480 px. Sides round up to multiples of 4, and the shadow map is the smallest that covers the
// long side. First case: 0.625 turns 1080 x 2400 into 675 x 1500, rounded to 676 x 1500, which
// needs the 2048 map.
TEST(ResolutionControlApply, ScalesTheScreenAndPicksTheShadowMap) {
    struct Case {
        ResolutionControl::PhysicalScreen screen;
        float dpi;
        int width, height;
        // The dpi handed back follows the final scale before the sides are rounded: 320 * 480 /
        // 720 is about 213.3, although 200 was asked for.
        float applied;
        int shadowMap;
    };
    for (Case c : {Case{kPhone, 250.0f, 676, 1500, 250.0f, 2048},
                   // 200 dpi would make the short side 450 px: the 480 px floor wins.
                   Case{{720, 1600, 320.0f}, 200.0f, 480, 1068, 320.0f * 480.0f / 720.0f, 2048},
                   // Above the physical dpi: scale 1 and the physical dpi comes back.
                   Case{kPhone, 500.0f, 1080, 2400, 400.0f, 4096},
                   Case{{720, 1600, 320.0f}, 100.0f, 480, 1068, 320.0f * 480.0f / 720.0f, 2048},
                   Case{{1440, 3200, 560.0f}, 140.0f, 480, 1068, 560.0f * 480.0f / 1440.0f, 2048},
                   // A screen below the floor itself is drawn at its own size.
                   Case{{400, 800, 160.0f}, 160.0f, 400, 800, 160.0f, 1024}}) {
        Resolution r(c.screen);
        float applied = r.control.ApplyResolution(c.dpi, 1, false);
        std::string label = std::to_string(c.screen.width) + "x" + std::to_string(c.screen.height) + " at " +
                            std::to_string(c.dpi);
        EXPECT_NEAR(applied, c.applied, 1e-3f) << label;
        EXPECT_EQ(Engine::Screen::width(), c.width) << label;
        EXPECT_EQ(Engine::Screen::height(), c.height) << label;
        EXPECT_EQ(r.Active()->mainLightShadowmapResolution, c.shadowMap) << label;
        // The reduction is made through the screen size alone. A render scale other than 1 would
        // shrink the picture a second time.
        EXPECT_FLOAT_EQ(r.Active()->renderScale, 1.0f) << label;
    }
}

TEST(ResolutionControlApply, FollowsTheSurfaceAfterAResize) {
    struct Case {
        int width, height;  ///< the surface after the resize
        int targetWidth, targetHeight;
    };
    // Each starts on a 1080 x 2400 phone; 250 of 400 dpi is a scale of 0.625.
    for (Case c : {Case{2400, 1080, 1500, 676}, {1200, 1200, 752, 752}, {1080, 2400, 676, 1500},
                   // Too small for the floor: the short side is raised to 480 px.
                   Case{1280, 600, 1024, 480}}) {
        // The surface is engine-wide state, so it is set to the phone's size before the controller
        // starts following it.
        Engine::Screen::SetSize(kPhone.width, kPhone.height);
        Resolution r(kPhone);
        // With this on, the physical size is taken from the surface again at each apply, while the
        // dpi stays at 400. For 1280 x 600 the plain scale gives a short side of 375, so the floor
        // raises it to 480 / 600 = 0.8 and the long side becomes 1024.
        r.control.followSurface = true;
        r.control.ApplyResolution(250.0f, 1, false);
        Engine::Screen::SetSize(c.width, c.height);  // what the platform does on a resize
        // The second apply must scale from the surface and not from the size already drawn.
        // Otherwise reductions would pile up: 676 * 0.625 is about 423 where 676 is expected for
        // the unchanged phone.
        r.control.ApplyResolution(250.0f, 1, false);
        const std::string label = std::to_string(c.width) + "x" + std::to_string(c.height);
        EXPECT_EQ(Engine::Screen::width(), c.targetWidth) << label;
        EXPECT_EQ(Engine::Screen::height(), c.targetHeight) << label;
        EXPECT_EQ(r.control.Physical().width, c.width) << label;
        // Screen::width is the drawn size and systemWidth the surface size, so only the first may
        // shrink.
        EXPECT_EQ(Engine::Screen::systemWidth(), c.width) << label << ": the surface keeps its size";
    }
    // Puts the shared surface back to a fixed size so that the last case's 1280 x 600 does not
    // leak into later tests.
    Engine::Screen::SetSize(1080, 1920);
}

TEST(ResolutionControlApply, LogsTheSetting) {
    Resolution r(kPhone);
    LogCapture log;
    r.control.ApplyResolution(250.0f, 2, true);
    // The whole line is compared, so the order of the fields, the number format and the spelling
    // "True" are all fixed by this test.
    EXPECT_EQ(log.Count(Engine::LogType::Log,
                        "SetReso: 676x1500 physicalDpi=400 settingDpi=250 1080x2400 scale=0.625 shadow=2048 msaa=2 "
                        "index=1 cascadeS=True"),
              1);
}

TEST(ResolutionControlApply, LongSideBeyondEveryShadowMapTakesTheLargest) {
    // At scale 1 the long side is 4800, more than the 4096 of the largest map. The search then
    // reports index -1, and that value must not be used to look up an asset: the last one is
    // taken.
    Resolution r({2160, 4800, 600.0f});
    LogCapture log;
    r.control.ApplyResolution(600.0f, 1, false);
    EXPECT_EQ(r.Active()->mainLightShadowmapResolution, 4096);
    EXPECT_EQ(log.Count(Engine::LogType::Log, "index=-1"), 1);
}

TEST(ResolutionControlApply, MsaaCascadesAndShadowDistance) {
    struct Case {
        int msaa;
        bool cascade;
        int expectedMsaa, cascades;
        float distance;
    };
    // Sample counts 1, 2 and 4 pass through, while 0, 3 and 8 fall back to 1. Cascades choose two
    // values together: on gives 2 cascades and a distance of 256, off gives 1 and 64.
    for (Case c : {Case{1, false, 1, 1, 64.0f}, {2, false, 2, 1, 64.0f}, {4, true, 4, 2, 256.0f},
                   {3, false, 1, 1, 64.0f}, {8, true, 1, 2, 256.0f}, {0, false, 1, 1, 64.0f}}) {
        Resolution r(kPhone);
        r.control.ApplyResolution(250.0f, c.msaa, c.cascade);
        EXPECT_EQ(r.Active()->msaaSampleCount, c.expectedMsaa) << "msaa " << c.msaa;
        EXPECT_EQ(r.Active()->shadowCascadeCount, c.cascades) << "msaa " << c.msaa;
        EXPECT_FLOAT_EQ(r.Active()->shadowDistance, c.distance) << "msaa " << c.msaa;
    }
}

TEST(ResolutionControlApply, ShadowDistanceOverrideWinsUntilCleared) {
    Resolution r(kPhone);
    r.control.ApplyResolution(250.0f, 1, false);
    // The override reaches the active pipeline at once, without another apply.
    r.control.SetShadowDistanceOverride(100.0f);
    EXPECT_FLOAT_EQ(r.Active()->shadowDistance, 100.0f);
    r.control.ApplyResolution(250.0f, 1, true);
    EXPECT_FLOAT_EQ(r.Active()->shadowDistance, 100.0f) << "applying keeps the override";
    // The record is set to agree with the last apply, so both sources say cascades are on and the
    // distance after clearing is 256 instead of 64.
    r.record.shadowCascadeEnabled = true;
    r.control.ClearShadowDistanceOverride();
    EXPECT_FLOAT_EQ(r.Active()->shadowDistance, 256.0f);
}

TEST(ResolutionControlApply, WithoutAssetsNothingChangesAndItIsLogged) {
    Resolution r(kPhone, false);
    // Pins the drawn size first, so the later check of the width shows that the refused apply left
    // it alone.
    Engine::Screen::SetResolution(1080, 2400, true);
    auto before = r.Active();
    LogCapture log;
    // With no asset to choose from, the requested dpi comes back unchanged and one error is
    // logged.
    EXPECT_FLOAT_EQ(r.control.ApplyResolution(250.0f, 1, false), 250.0f);
    EXPECT_EQ(log.Count(Engine::LogType::Error, "urpAssets"), 1);
    EXPECT_EQ(r.Active(), before);
    EXPECT_EQ(Engine::Screen::width(), 1080);

    // A refused apply must not reach the record. If 200 dpi were stored and saved here, the record
    // would describe a setting that was never put on screen.
    r.control.TryApplyResolution(200.0f, 2, false, 30.0f);
    EXPECT_FLOAT_EQ(r.record.urpDpi, 250.0f);
    EXPECT_EQ(r.record.msaa, 1);
    EXPECT_EQ(r.saves, 0);
}

// Stepping down turns cascades off first, then halves msaa, then divides the dpi by 1.1. Stepping
// up goes the other way: dpi times 1.1 up to the physical dpi, then msaa doubled up to 4, then
// cascades. At 380 dpi and msaa 2, down gives msaa 1, and up gives 418 capped to 400.
TEST(ResolutionControlSteps, DownAndUpMoveOneKnob) {
    Resolution r(kPhone);
    r.settings.shadowCascadeEnabled = true;
    struct Case {
        float dpi;
        int msaa;
        bool cascade;
        float downDpi;
        int downMsaa;
        float upDpi;
        int upMsaa;
        bool upCascade;
    };
    for (Case c : {Case{250.0f, 1, false, 250.0f / 1.1f, 1, 275.0f, 1, false},
                   Case{380.0f, 2, false, 380.0f, 1, 400.0f, 2, false},
                   Case{400.0f, 2, true, 400.0f, 2, 400.0f, 4, true},
                   Case{400.0f, 4, false, 400.0f, 2, 400.0f, 4, true}}) {
        float dpi = c.dpi;
        int msaa = c.msaa;
        bool cascade = c.cascade;
        r.control.DownResolution(dpi, msaa, cascade);
        EXPECT_FLOAT_EQ(dpi, c.downDpi) << c.dpi << "/" << c.msaa;
        EXPECT_EQ(msaa, c.downMsaa) << c.dpi << "/" << c.msaa;
        EXPECT_FALSE(cascade) << c.dpi << "/" << c.msaa;
        // Both step methods change their arguments in place, so the starting values are restored
        // before the upward step.
        dpi = c.dpi, msaa = c.msaa, cascade = c.cascade;
        r.control.UpResolution(dpi, msaa, cascade);
        EXPECT_FLOAT_EQ(dpi, c.upDpi) << c.dpi << "/" << c.msaa;
        EXPECT_EQ(msaa, c.upMsaa) << c.dpi << "/" << c.msaa;
        EXPECT_EQ(cascade, c.upCascade) << c.dpi << "/" << c.msaa;
    }
    EXPECT_EQ(ResolutionControl::RoundUp4(675), 676);
    EXPECT_EQ(ResolutionControl::RoundUp4(1500), 1500);
}

TEST(ResolutionControlDecide, NoMeasuredFramesMakesNoDecision) {
    // A frame time of zero or less has no frame rate. The call must leave before storing a
    // measurement, or the next decision would compute a slope from it.
    for (float frameTime : {0.0f, -5.0f}) {
        Resolution r(kPhone);
        LogCapture log;
        r.control.TryChangeResolution(frameTime, false);
        EXPECT_FLOAT_EQ(r.record.prevFps, 0.0f);
        EXPECT_TRUE(log.entries.empty());
        EXPECT_EQ(r.saves, 0);
    }
}

TEST(ResolutionControlDecide, DrawnCurrentSettingSavesNothing) {
    Resolution r(kPhone);
    // A slope of -0.03 fps per score point at 30 fps and 250 dpi makes the current setting the
    // peak of the score: the three chances are close to a third each.
    r.record.prevFps = 30.0f;
    r.record.prevUrpDpi = 250.0f;
    r.record.prevMsaa = 1;
    // The stored slope counts for half, and the new measurement shows no change in fps or dpi, so
    // -0.06 becomes the -0.03 named above.
    r.record.dFpsPerReso = -0.06f;
    // With three nearly equal chances laid out as lower, current, higher, 0.5 falls in the middle
    // one.
    r.Draw(0.5f);
    LogCapture log;
    // Frame times are in milliseconds, so 1000 / 30 stands for 30 fps.
    r.control.TryChangeResolution(1000.0f / 30.0f, false);
    EXPECT_EQ(r.saves, 0);
    EXPECT_EQ(log.Count(Engine::LogType::Log, "TryApplyResolution"), 0);
    EXPECT_EQ(log.Count(Engine::LogType::Log, "Physical 400 MaxFps: 60"), 1);
    EXPECT_FLOAT_EQ(r.record.urpDpi, 250.0f);
    EXPECT_NEAR(r.record.prevFps, 30.0f, 1e-3f) << "the measurement is remembered for the next decision";
    EXPECT_FLOAT_EQ(r.record.prevUrpDpi, 250.0f);
    EXPECT_EQ(r.record.prevMsaa, 1);
}

TEST(ResolutionControlDecide, SlopeIsSmoothedFromThePreviousMeasurement) {
    Resolution r(kPhone);
    r.record.prevFps = 60.0f;
    r.record.prevUrpDpi = 200.0f;
    r.record.prevMsaa = 1;
    r.record.dFpsPerReso = -0.2f;
    r.Draw(0.5f);
    r.control.TryChangeResolution(1000.0f / 30.0f, true);
    // -0.2 * 0.5 + 0.5 * (30 - 60) / (250 - 200)
    EXPECT_NEAR(r.record.dFpsPerReso, -0.4f, 1e-5f);
}

TEST(ResolutionControlDecide, HigherEqualToCurrentAllowsOnlyLowerAndCurrent) {
    Resolution r(kPhone);
    // The dpi is at the physical 400 and msaa at its top of 4, so a step up leads back to the same
    // setting. It must get no weight of its own, or the current setting would count twice.
    r.record.urpDpi = 400.0f;
    r.record.msaa = 4;
    // A draw of exactly 1 must still end on a choice that has a chance, here the current setting,
    // and not run on to the higher one with P=0.
    r.Draw(1.0f);  // the very top of the draw
    LogCapture log;
    r.control.TryChangeResolution(1000.0f / 60.0f, false);
    EXPECT_EQ(log.Count(Engine::LogType::Log, " P=0"), 1) << "H has no chance";
    EXPECT_FLOAT_EQ(r.record.urpDpi, 400.0f);
    EXPECT_EQ(r.record.msaa, 4);
    EXPECT_EQ(r.saves, 0);
}

// When the weights sum to 0 they cannot be normalised, so the choices share the range equally.
// Three choices split at 1/3 and 2/3, which 0.30, 0.34, 0.66 and 0.67 straddle. With down only
// there are two, split at 0.5, and a draw of 1.0 still gives the current setting.
TEST(ResolutionControlDecide, UnderflowedWeightsDrawUniformly) {
    struct Case {
        bool downOnly;
        float r;
        float dpi;
        int msaa;
    };
    // 1000 s per frame: every score to the 64th power underflows to 0.
    for (Case c : {Case{false, 0.30f, 250.0f / 1.1f, 1}, {false, 0.34f, 250.0f, 1}, {false, 0.66f, 250.0f, 1},
                   {false, 0.67f, 275.0f, 1}, {true, 0.49f, 250.0f / 1.1f, 1}, {true, 0.51f, 250.0f, 1},
                   {true, 1.0f, 250.0f, 1}}) {
        Resolution r(kPhone);
        r.Draw(c.r);
        r.control.TryChangeResolution(1.0e6f, c.downOnly);
        EXPECT_FLOAT_EQ(r.record.urpDpi, c.dpi) << "r " << c.r << (c.downOnly ? " down only" : "");
        // A save happens just when the setting changed, so drawing the current 250 dpi writes
        // nothing.
        EXPECT_EQ(r.saves, c.dpi == 250.0f ? 0 : 1) << "r " << c.r;
    }
}

TEST(ResolutionControlDecide, WithoutAnInjectedDrawItTakesOneValueOfTheSharedGenerator) {
    // 1000 s per frame makes the draw uniform: below 1/3 lower, below 2/3 current, else higher.
    for (std::uint32_t seed = 1; seed <= 8; ++seed) {
        Engine::Random::InitState(seed);
        const float r = Engine::Random::value();
        // The second value of the seed is noted beforehand. If the decision drew none or more than
        // one, the generator would stand elsewhere afterwards.
        const float next = Engine::Random::value();
        const float dpi = r < 1.0f / 3.0f ? 250.0f / 1.1f : r < 2.0f / 3.0f ? 250.0f : 275.0f;
        Resolution res(kPhone);
        // Seeding comes after the rig is built, so nothing done during construction can shift the
        // sequence.
        Engine::Random::InitState(seed);
        res.control.TryChangeResolution(1.0e6f, false);
        EXPECT_FLOAT_EQ(res.record.urpDpi, dpi) << "seed " << seed << " r " << r;
        EXPECT_EQ(Engine::Random::value(), next) << "seed " << seed << ": exactly one value was drawn";
    }
}

TEST(ResolutionControlDecide, SlowFramesStepDownAndSave) {
    Resolution r(kPhone);
    r.record.msaa = 2;
    r.record.prevFps = 60.0f;
    r.record.prevUrpDpi = 200.0f;
    r.record.prevMsaa = 1;
    // Zero is the bottom of the range, where the lower setting sits. At msaa 2 without cascades,
    // the step down takes msaa to 1 and leaves the dpi at 250.
    r.Draw(0.0f);
    LogCapture log;
    r.control.TryChangeResolution(1000.0f / 20.0f, false);
    EXPECT_EQ(r.record.msaa, 1);
    EXPECT_FLOAT_EQ(r.record.urpDpi, 250.0f);
    EXPECT_EQ(r.saves, 1);
    EXPECT_EQ(log.Count(Engine::LogType::Log,
                        "TryApplyResolution: fps=20.00 dpi: 250 -> 250 aa: 2 -> 1 shadow: False -> False"),
              1);
    // The new setting has to reach the active pipeline as well as the record.
    EXPECT_EQ(r.Active()->msaaSampleCount, 1);
}

TEST(ResolutionControlDecide, NegativePredictedFrameRateNeverWins) {
    Resolution r(kPhone);
    r.record.urpDpi = 300.0f;
    r.record.prevFps = 60.0f;
    r.record.prevUrpDpi = 299.0f;
    r.record.prevMsaa = 1;
    // The smoothed slope is -100 * 0.5 + 0.5 * (30 - 60) / (300 - 299) = -65. A step up to 330 dpi
    // then predicts 30 - 65 * 30 = -1920 fps. The 64th power is even and would turn a negative
    // score into a huge positive weight, so such a prediction must be excluded before the power is
    // taken.
    r.record.dFpsPerReso = -100.0f;  // so steep that one step up predicts far below 0 fps
    // Close to the top of the range, where the higher setting would be drawn if it had any real
    // weight.
    r.Draw(0.999f);
    r.control.TryChangeResolution(1000.0f / 30.0f, false);
    EXPECT_LE(r.record.urpDpi, 300.0f);
}

}  // namespace
