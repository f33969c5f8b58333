/*
 * Scripted presses enter a tap code on a headless screen, and the tests check what the code opens
 * and what the menu's widgets do to the hub. A press counts as the digit of the screen ninth it
 * hits, and the menu shows once the latest digits equal the code. The HiddenCommand tests each
 * build their own run, while the fixture tests begin with the menu already open. Each tap plays
 * the frames that deliver it, so an expectation can follow it directly.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DebugToolsTestSupport.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Application.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "services/FpsView.h"

namespace ServicesTest {
namespace {

using Norvik::DebugMenuBase;

TEST(HiddenCommand, TapCodeOpensTheMenuOnlyForTheExactSequence) {
    struct Case {
        std::string taps;
        bool opens;
    };
    // Only the last four digits count: "9997415" ends in the code and opens, while "74125" leaves
    // "4125" and does not. A wrong first try such as "7412" does not spoil the "7415" after it.
    for (Case c : {Case{"7415", true}, {"9997415", true}, {"741", false}, {"7145", false}, {"74125", false},
                   {"7412" "7415", true}, {"5147", false}}) {
        DebugToolsRun tools("7415");
        tools.TapDigits(c.taps);
        DebugMenuBase* menu = tools.Menu();
        // Menu() may return null when no menu exists, which counts as not open.
        EXPECT_EQ(menu && menu->Visible(), c.opens) << "taps " << c.taps;
    }
}

TEST(HiddenCommand, OnePressAddsOneDigitAndPressesOffTheScreenAddNone) {
    DebugToolsRun tools("7415");
    // Digit 7 is the top-left ninth, so the press lands near (120, 1067). It stays down for 20
    // frames to show that holding does not repeat the digit.
    tools.Tap(DebugToolsRun::NinthCentre('7'), 20);
    EXPECT_EQ(tools.hiddenCommand->Word(), "   7") << "a held press adds one digit";
    tools.Tap({-10.0f, 100.0f});
    tools.Tap({100.0f, static_cast<float>(DebugToolsRun::height) + 5.0f});
    EXPECT_EQ(tools.hiddenCommand->Word(), "   7") << "presses off the screen add nothing";
    // (0, 0) gives digit 1 and (719, 1279) gives digit 9, so the word shifts from "   7" to "  71"
    // and then to " 719".
    tools.Tap({0.0f, 0.0f});
    tools.Tap({DebugToolsRun::width - 1.0f, DebugToolsRun::height - 1.0f});
    EXPECT_EQ(tools.hiddenCommand->Word(), " 719") << "the corner pixels belong to the corner ninths";
}

TEST(HiddenCommand, WithoutACodeNothingMatchesAndHitsAreNeverReported) {
    DebugToolsRun tools("");
    int matches = 0;
    tools.hiddenCommand->SetOnMatch([&] { ++matches; });
    // Eighteen digits fill the nine-character word twice, so neither a partly filled nor a full
    // word may match.
    tools.TapDigits("123456789123456789");
    EXPECT_EQ(matches, 0);
    // An empty code turns into nine spaces. Each tap puts a digit in the word, so a tapped word
    // cannot equal it.
    EXPECT_EQ(tools.hiddenCommand->password, std::string(9, ' '));
    EXPECT_EQ(tools.hiddenCommand->Word().size(), 9u);
    EXPECT_FALSE(Engine::EventSystem::Of(tools.run.world).IsPointerOverGameObject(0));
}

/// The menu opened by its code, with the switches and buttons of its template.
class DebugMenuFixture : public ::testing::Test {
protected:
    DebugMenuFixture() : tools("7415", {std::make_shared<Norvik::HyperCasual::AbTestEntry>(
                                           0, "Color", std::vector<std::string>{"red", "blue"})}) {
        tools.TapDigits("7415");
        menu = tools.Menu();
    }
    // A fatal assertion cannot be used in a constructor, so the check that the menu opened is made
    // here and stops the test before its body uses the pointer.
    void SetUp() override { ASSERT_TRUE(menu && menu->Visible()); }

    std::string TextOf(const Engine::Ref<Engine::Text>& label) const { return label ? label->text : "<none>"; }
    // Passing true includes inactive objects, so an overlay that is switched off can still be
    // found.
    Norvik::HyperCasual::FpsView* FpsViewOnCanvas() const {
        return tools.canvas->gameObject()->GetComponentInChildren<Norvik::HyperCasual::FpsView>(true);
    }

    DebugToolsRun tools;
    DebugMenuBase* menu = nullptr;
};

TEST_F(DebugMenuFixture, ShowsVersionsResolutionPhysicsRateAndTestGroups) {
    std::string versions = TextOf(menu->versionsText);
    std::string expectedStart = "app: " + Engine::Application::version() + "\nbuild: " +
                                std::to_string(tools.run.hub->BuildVersion()) + "\n";
    // The start and the remainder are compared separately, which together pin the whole text with
    // nothing extra in between.
    EXPECT_EQ(versions.substr(0, expectedStart.size()), expectedStart);
    EXPECT_EQ(versions.substr(expectedStart.size()), DebugMenuBase::EngineVersion());
    EXPECT_EQ(TextOf(menu->physicsFpsText), "PhysicsFps: 50.0");
    // rfind from position 0 is a prefix test; what follows the resolution is left open.
    EXPECT_EQ(TextOf(menu->resolutionText).rfind("720 x 1280 ", 0), 0u) << TextOf(menu->resolutionText);
    // Either group may be drawn, so the test reads the actual one and expects it in the text.
    // Slots 1 to 5 have no entry and still get a line each.
    std::string group = tools.run.hub->GetAbTestValueList().GetTestGroupRawValue(0).value_or("<none>");
    EXPECT_TRUE(group == "Color_red" || group == "Color_blue") << group;
    EXPECT_EQ(TextOf(menu->testGroupText), "0: " + group + "\n1: \n2: \n3: \n4: \n5: \n");
}

TEST_F(DebugMenuFixture, ErrorLineRefreshesOnlyEvery64Frames) {
    while (Engine::Time::frameCount() % 64 != 1) tools.Frame();
    // The error comes just after a refresh frame. From frame 65, 62 more frames reach 127 with the
    // text still empty, and frame 128 refreshes it. The second error then waits through frame 191
    // and appears on 192.
    Engine::Log::Error("first failure");
    tools.Frames(62);
    EXPECT_EQ(TextOf(menu->errorText), "") << "frame " << Engine::Time::frameCount();
    tools.Frame();
    EXPECT_EQ(TextOf(menu->errorText), "first failure") << "frame " << Engine::Time::frameCount();
    Engine::Log::Error("second failure");
    tools.Frames(63);
    EXPECT_EQ(TextOf(menu->errorText), "first failure");
    tools.Frame();
    EXPECT_EQ(TextOf(menu->errorText), "second failure");
}

TEST_F(DebugMenuFixture, FpsSwitchCreatesShowsAndHidesTheOverlay) {
    ASSERT_TRUE(menu->fpsToggle);
    EXPECT_FALSE(menu->fpsToggle->isOn);
    // The overlay does not exist until the switch is first turned on.
    EXPECT_EQ(FpsViewOnCanvas(), nullptr);
    tools.TapOn(menu->fpsToggle.get());
    Norvik::HyperCasual::FpsView* view = FpsViewOnCanvas();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->Visible());
    tools.TapOn(menu->fpsToggle.get());
    EXPECT_EQ(FpsViewOnCanvas(), view) << "switched off, the overlay is hidden, not destroyed";
    EXPECT_FALSE(view->Visible());
}

TEST_F(DebugMenuFixture, FpsViewDrawsUnderTheMenuSoItNeverCoversItsText) {
    tools.TapOn(menu->fpsToggle.get());
    Norvik::HyperCasual::FpsView* view = FpsViewOnCanvas();
    ASSERT_NE(view, nullptr);
    // Within a canvas later siblings draw on top: the overlay made after the menu must still come first.
    EXPECT_LT(view->transform()->GetSiblingIndex(), menu->transform()->GetSiblingIndex());
    // Sibling indices can only be compared under one parent, so this gives the check above its
    // meaning.
    EXPECT_EQ(view->transform()->parent(), menu->transform()->parent());
    auto* backdrop = menu->visibleRoot->GetComponent<Engine::Image>();
    ASSERT_NE(backdrop, nullptr) << "the menu's texts sit on a backdrop over the overlay";
    EXPECT_GE(backdrop->color.a, 0.8f);
}

TEST_F(DebugMenuFixture, LevelMoveSwitchShowsTheLevelButtonsWhichCallTheHooks) {
    int prev = 0, next = 0;
    // The hooks hold references to this test's local counters, so they are valid only while the
    // test body runs.
    tools.run.hub->OnPrevLevelButton = [&] { ++prev; };
    tools.run.hub->OnNextLevelButton = [&] { ++next; };
    ASSERT_FALSE(tools.run.hub->levelButtonsRoot->activeSelf());
    tools.TapOn(menu->lvMoveToggle.get());
    ASSERT_TRUE(tools.run.hub->levelButtonsRoot->activeSelf());
    // Closing the menu leaves its switch on, so the level buttons stay up and can be tapped.
    tools.TapOn(menu->closeButton.get());
    EXPECT_FALSE(menu->Visible());
    tools.TapOn(tools.nextButton);
    tools.TapOn(tools.nextButton);
    tools.TapOn(tools.prevButton);
    EXPECT_EQ(next, 2);
    EXPECT_EQ(prev, 1);
    // Whatever digits the earlier taps left in the word, these four replace them.
    tools.TapDigits("7415");
    EXPECT_TRUE(menu->Visible()) << "the next match shows the same menu again";
    EXPECT_EQ(tools.Menu(), menu);
    tools.TapOn(menu->lvMoveToggle.get());
    EXPECT_FALSE(tools.run.hub->levelButtonsRoot->activeSelf());
}

TEST_F(DebugMenuFixture, SetUpTurnsSwitchesOffWithoutCallingTheHub) {
    // A second menu whose switches were left on: starting it must not reach the hub.
    tools.run.hub->levelButtonsRoot->SetActive(true);
    auto created = Engine::Instantiate(tools.run.hub->debugMenuTemplate, tools.canvas->transform());
    auto* second = created->GetComponent<DebugMenuBase>();
    second->fpsToggle->SetIsOnWithoutNotify(true);
    second->lvMoveToggle->SetIsOnWithoutNotify(true);
    second->ManualStart(*tools.run.hub);
    EXPECT_FALSE(second->fpsToggle->isOn);
    EXPECT_FALSE(second->lvMoveToggle->isOn);
    EXPECT_TRUE(tools.run.hub->levelButtonsRoot->activeSelf()) << "the level-move switch notified the hub";
    EXPECT_FALSE(second->Visible()) << "a started menu waits hidden for Show";
}

TEST_F(DebugMenuFixture, DebuggerButtonsLogAndResetRefreshesTheTestGroups) {
    // The capture has to exist before the taps whose messages it counts.
    LogCapture log;
    tools.TapOn(menu->mediationDebuggerButton.get());
    tools.TapOn(menu->creativeDebuggerButton.get());
    EXPECT_EQ(log.Count(Engine::LogType::Log, "Show MediationDebugger"), 1);
    EXPECT_EQ(log.Count(Engine::LogType::Log, "Show CreativeDebugger"), 1);

    // Clearing the label first means the old text cannot pass for a refresh.
    menu->testGroupText->text.clear();
    tools.TapOn(menu->resetSaveDataButton.get());
    std::string expected;
    // Read after the reset, so the expected lines use the groups in force when the label is
    // checked.
    auto values = tools.run.hub->GetAbTestValueList();
    for (int i = 0; i < 6; ++i) expected += std::to_string(i) + ": " + values.GetTestGroupRawValue(i).value_or("") + "\n";
    EXPECT_EQ(TextOf(menu->testGroupText), expected);
}

TEST_F(DebugMenuFixture, InAppReviewButtonRunsTheHubsReviewRequest) {
    struct CountingReview final : Norvik::HyperCasual::IHubStoreReview {
        int requests = 0;
        // An empty coroutine that counts the request and finishes at once.
        Engine::Routine CoRequestReview() override {
            ++requests;
            co_return;
        }
    } review;
    tools.run.hub->storeReview = &review;
    tools.TapOn(menu->inAppReviewButton.get());
    EXPECT_EQ(review.requests, 1);
    // The hub belongs to the fixture and outlives this local object, so the pointer is cleared
    // before the test returns. The check above is non-fatal, so this line is reached even if it
    // fails.
    tools.run.hub->storeReview = nullptr;
}

TEST(DebugMenuInput, OneLinePerPointer) {
    using P = DebugMenuBase::PointerInfo;
    EXPECT_EQ(DebugMenuBase::FormatInput({}), "");
    // D marks a pressed pointer and U a released one. Coordinates keep two decimals, so 0.004
    // prints as 0.00.
    EXPECT_EQ(DebugMenuBase::FormatInput({P{-1, true, {0.5f, 0.25f}}, P{3, false, {1.0f, 0.004f}}}),
              "-1:D 0.50 0.25\n3:U 1.00 0.00\n");
}

}  // namespace
}  // namespace ServicesTest
