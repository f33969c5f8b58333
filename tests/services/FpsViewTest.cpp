/*
 * Checks how the on-screen frame rate view turns frame times into an average rate and a spike
 * rate. The view is reached by switching it on through the hub. Tests of the arithmetic then call
 * Tick with chosen times and an interpolation weight, while the others let the run play whole
 * frames.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "DebugToolsTestSupport.h"
#include "engine/core/Time.h"
#include "engine/ui/Text.h"
#include "services/DebugTextFormat.h"
#include "services/FpsView.h"

namespace ServicesTest {
namespace {

using Norvik::HyperCasual::FpsView;

FpsView* ShowFpsView(DebugToolsRun& tools) {
    tools.run.hub->SetEnableFpsView(true);
    return tools.canvas->gameObject()->GetComponentInChildren<FpsView>(true);
}

TEST(FpsView, SettlesOnTheFixedFrameRateAndReportsTheQuality) {
    DebugToolsRun tools;
    FpsView* view = ShowFpsView(tools);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->Visible());
    // 1200 frames are 20 seconds at 60 per second, time for the smoothed value to settle within
    // the tolerance.
    tools.Frames(1200);
    EXPECT_NEAR(view->FrameTime(), 1.0f / 60.0f, 1e-6f);
    const auto* hub = tools.run.hub;
    std::string expected = "AVG: 60.0\nSPK: 60.0\n720x1280(" + Norvik::HyperCasual::FormatShortest(hub->ScreenDpi()) +
                           ")\nadT: " + Norvik::HyperCasual::FormatFixed(hub->InterstitialTimer(), 1) + "\naa" +
                           std::to_string(hub->MsaaSamples()) + " cs" + (hub->ShadowCascaded() ? "1" : "0") + " pFPS:50";
    EXPECT_EQ(view->text->text, expected);
}

TEST(FpsView, SpikeMeasureWeighsLongFramesHeavily) {
    DebugToolsRun tools;
    FpsView* view = ShowFpsView(tools);
    ASSERT_NE(view, nullptr);
    // A weight of 1 discards the history, so one tick of 0.02 s gives 1 / 0.02 = 50.
    view->interpolation = 1.0f;
    view->Tick(0.02f);
    EXPECT_FLOAT_EQ(view->AverageFps(), 50.0f);
    EXPECT_NEAR(view->SpikeFps(), 50.0f, 0.01f);

    view->interpolation = 0.5f;
    view->Tick(0.1f);  // one long frame
    // 0.5 × 0.02 + 0.5 × 0.1 = 0.06 s, about 16.7 frames per second.
    EXPECT_FLOAT_EQ(view->FrameTime(), 0.06f);
    // (0.5 × 0.02^8 + 0.5 × 0.1^8)^(1/8): the long frame dominates.
    float powered = 0.5f * std::pow(0.02f, 8.0f) + 0.5f * std::pow(0.1f, 8.0f);
    EXPECT_NEAR(view->SpikeFps(), 1.0f / std::pow(powered, 1.0f / 8.0f), 0.01f);
    // The powered mean is about 0.0917 s, or 10.9 frames per second, close to the long frame's own
    // 10.
    EXPECT_LT(view->SpikeFps(), 11.1f);
    EXPECT_GT(view->AverageFps(), 16.0f);
}

TEST(FpsView, InterpolationIsClampedToOne) {
    DebugToolsRun tools;
    FpsView* view = ShowFpsView(tools);
    ASSERT_NE(view, nullptr);
    view->interpolation = 3.0f;
    view->Tick(0.05f);
    EXPECT_FLOAT_EQ(view->FrameTime(), 0.05f);
    // A negative weight counts as 0, so even a frame of a full second changes nothing.
    view->interpolation = -1.0f;
    view->Tick(1.0f);
    EXPECT_FLOAT_EQ(view->FrameTime(), 0.05f);
}

TEST(FpsView, HiddenItKeepsMeasuringButLeavesItsLabel) {
    DebugToolsRun tools;
    FpsView* view = ShowFpsView(tools);
    ASSERT_NE(view, nullptr);
    tools.run.hub->SetEnableFpsView(false);
    EXPECT_FALSE(view->Visible());
    EXPECT_FALSE(view->background->enabled());
    // A marker text: any write by the hidden view would replace it.
    view->text->text = "frozen";
    tools.Frames(10);
    EXPECT_EQ(view->text->text, "frozen");
    EXPECT_GT(view->FrameTime(), 0.0f);
    tools.run.hub->SetEnableFpsView(true);
    EXPECT_TRUE(view->background->enabled());
    tools.Frame();
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(view->text->text.rfind("AVG: ", 0), 0u);
}

}  // namespace
}  // namespace ServicesTest
