// The on-screen ragdoll panel: its lines for known controller states and where it sits.

#include <algorithm>
#include <functional>

#include "engine/platform/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "game/ragdoll/RagdollDebugView.h"
#include "tests/game/ragdoll/RagdollFixture.h"

namespace RagdollTest {
namespace {

using Engine::Color;

constexpr Color kWhite{1, 1, 1}, kRed{1, 0, 0}, kGreen{0, 1, 0}, kYellow{1, 0.92156863f, 0.015686275f},
    kOrange{1, 0.6f, 0.2f}, kMagenta{1, 0, 1}, kCyan{0, 1, 1};

/// A 1080 x 1920 screen with a humanoid whose controller is stepped only when the test says, so
/// its diagnostics hold still, and a view of it.
struct PanelRig {
    RagdollWorld w;
    HumanoidRagdoll body;
    RagdollController* controller = nullptr;
    StandInWalker* walker = nullptr;
    RagdollDebugView* view = nullptr;

    // No ticker is added, so the controller moves on just when a test calls it. With
    // withController false it is still built and started, but the view is not told of it.
    explicit PanelRig(float leanDegrees = 0.0f, bool withWalker = false, bool withController = true) {
        Engine::Screen::SetSize(1080, 1920);
        body = BuildHumanoidRagdoll(w.world, {0.0f, 1.0f, 0.0f}, Engine::Math::AngleAxis(leanDegrees, {1, 0, 0}));
        controller = AddRagdollController(body, DefaultSettings());
        if (withWalker) {
            walker = body.root->AddComponent<StandInWalker>();
            // StandInWalker is a component and a walker through two separate bases, so the
            // reference takes the same object once as each.
            controller->walkerFkPid = Engine::Ref<IRagdollWalker>(walker, walker);
        }
        controller->ManualStart();
        view = w.world.CreateObject("DebugView")->AddComponent<RagdollDebugView>();
        if (withController) view->controller = controller;
    }

    std::vector<Engine::Text*> Lines() const { return view->gameObject()->GetComponentsInChildren<Engine::Text>(true); }
    Engine::Image* Box() const { return view->gameObject()->GetComponentInChildren<Engine::Image>(true); }
};

Engine::Rect ScreenRect(const Engine::Component* c) { return c->GetComponent<Engine::RectTransform>()->WorldRect(); }

TEST(RagdollDebugView, LinesShowTheControllersStateInTheirColours) {
    using Prepare = std::function<void(PanelRig&)>;
    struct Line {
        const char* text;
        Color color;
    };
    struct Case {
        const char* name;
        float lean;
        bool withWalker;
        Prepare prepare;   ///< before the controller's one step
        std::array<Line, 9> lines;
    };
    const Prepare nothing = [](PanelRig&) {};
    const Line title{"── PID Ragdoll Debug ──", kWhite};
    const Line emergencyOff{"  Emergency Stop : OFF", kGreen};
    const Line fullFactor{"  PID Factor      : 1.00", kWhite};
    const Line resting{"  Hips Speed      : 0.00 m/s", kWhite};
    const Line noVelY{"  Integrated VelY : 0.000", kWhite};
    const Line noStagger{"  Stagger         : OFF", kWhite};
    const Line upright{"  Fallen          : OFF", kWhite};
    const Line noTilt{"  Tilt Angle      : 0.0°", kWhite};
    // Fall detection needs a walker, so the two tilted cases bring one: 30° stays below the 60° at
    // which a fall begins, 70° does not. Hips thrown at (12, 3, 0) have the speed √(144 + 9) =
    // 12.37 m/s.
    const Case cases[] = {
        {"at rest", 0.0f, false, nothing,
         {title, Line{"▶ STATE          : WALKING", kCyan}, emergencyOff, fullFactor, resting, noVelY, noStagger, upright,
          noTilt}},
        {"thrown", 0.0f, false, [](PanelRig& r) { r.body.hips->SetVelocity({12.0f, 3.0f, 0.0f}); },
         {title, Line{"▶ STATE          : EMERGENCY", kRed}, Line{"  Emergency Stop : ON", kRed},
          Line{"  PID Factor      : 0.00", kYellow}, Line{"  Hips Speed      : 12.37 m/s", kWhite},
          Line{"  Integrated VelY : 0.059", kWhite}, noStagger, upright, noTilt}},
        {"staggered", 0.0f, false, [](PanelRig& r) { r.controller->ApplyStagger(30.0f); },
         {title, Line{"▶ STATE          : STAGGER", kMagenta}, emergencyOff, fullFactor, resting, noVelY,
          Line{"  Stagger         : ON  shock=6.00", kMagenta}, upright, noTilt}},
        {"leaning", 30.0f, true, nothing,
         {title, Line{"▶ STATE          : WALKING", kCyan}, emergencyOff, fullFactor, resting, noVelY, noStagger, upright,
          Line{"  Tilt Angle      : 30.0°", kYellow}}},
        {"tipped over", 70.0f, true, nothing,
         {title, Line{"▶ STATE          : STANDING UP", kOrange}, emergencyOff, fullFactor, resting, noVelY, noStagger,
          Line{"  Fallen          : ON", kOrange}, Line{"  Tilt Angle      : 70.0°", kRed}}},
    };
    for (const Case& c : cases) {
        PanelRig rig(c.lean, c.withWalker);
        c.prepare(rig);
        // The order matters: the controller's step fills its diagnostics, and the world step then
        // lets the view turn them into lines. The world step does not run the controller, so the
        // values are those of one 0.02 s step.
        rig.controller->ManualFixedUpdate(0.02f);
        rig.w.Step();
        std::vector<Engine::Text*> lines = rig.Lines();
        ASSERT_EQ(lines.size(), 9u) << c.name;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_TRUE(lines[i]->enabled()) << c.name << " line " << i;
            EXPECT_EQ(lines[i]->text, c.lines[i].text) << c.name << " line " << i;
            EXPECT_EQ(lines[i]->color, c.lines[i].color) << c.name << " line " << i << ": " << lines[i]->text;
        }
    }
}

TEST(RagdollDebugView, PanelHangsFromTheTopLeftAndFollowsItsSettings) {
    PanelRig rig;
    rig.w.Step();
    // 14 px text: 20 px lines, 308 px wide, below and right of (10, 10) from the top-left.
    EXPECT_EQ(ScreenRect(rig.Box()), Engine::Rect(6, 1920 - 8 - 184, 316, 184));
    std::vector<Engine::Text*> lines = rig.Lines();
    // Y grows upwards, so the first line's lower edge is 1920 - 10 - 20 = 1890 and the ninth lies
    // eight lines further down, at 1730. The box adds 4 px at either side and 2 px above and
    // below: 308 + 8 = 316 wide, 9 · 20 + 4 = 184 high.
    EXPECT_EQ(ScreenRect(lines[0]), Engine::Rect(10, 1890, 308, 20));
    EXPECT_EQ(ScreenRect(lines[8]), Engine::Rect(10, 1730, 308, 20));
    EXPECT_EQ(rig.Box()->color, Color(0, 0, 0, 0.65f));
    EXPECT_EQ(lines[3]->fontSize, 14);
    Engine::UiDrawList drawn;
    Engine::BuildUiDrawList(rig.w.world, drawn);
    ASSERT_FALSE(drawn.vertices.empty());
    EXPECT_EQ(drawn.vertices[0].color, Color(0, 0, 0, 0.65f)) << "the box is drawn first, under the text";
    EXPECT_TRUE(std::any_of(drawn.batches.begin(), drawn.batches.end(), [](const Engine::UiBatch& b) { return b.alphaTexture; }))
        << "and the lines as text";

    // Both settings change on a panel that already exists, so the next step has to lay it out
    // afresh. The Text pointers taken earlier stay in use, which means the lines are adjusted and
    // not rebuilt.
    rig.view->fontSize = 20;
    rig.view->screenPosition = {30.0f, 50.0f};
    rig.w.Step();
    // Lines are now 20 + 6 = 26 px high and 22 · 20 = 440 px wide, so the box is 448 px wide and 9
    // · 26 + 4 = 238 px high.
    EXPECT_EQ(ScreenRect(rig.Box()), Engine::Rect(26, 1920 - 48 - 238, 448, 238));
    EXPECT_EQ(ScreenRect(lines[8]), Engine::Rect(30, 1920 - 50 - 8 * 26 - 26, 440, 26));
    EXPECT_EQ(lines[3]->fontSize, 20);

    auto* canvas = rig.view->gameObject()->GetComponentInChildren<Engine::Canvas>(true);
    ASSERT_NE(canvas, nullptr);
    EXPECT_TRUE(canvas->isRootCanvas());
    // The casts give both the common base type, without which the braced list has no single
    // element type.
    for (Engine::Graphic* g : {static_cast<Engine::Graphic*>(rig.Box()), static_cast<Engine::Graphic*>(lines[0])})
        EXPECT_FALSE(g->raycastTarget) << "the overlay never takes presses from the game";

    // Checked with no step in between: switching the view off or on must reach its panel at once.
    rig.view->SetEnabled(false);
    EXPECT_FALSE(canvas->gameObject()->activeInHierarchy());
    rig.view->SetEnabled(true);
    EXPECT_TRUE(canvas->gameObject()->activeInHierarchy());
    // Taken first, as the view cannot be asked once it is destroyed. Its object outlives it and is
    // searched for a canvas left behind; Destroy has taken effect by the end of the step.
    Engine::GameObject* viewObject = rig.view->gameObject();
    rig.w.world.Destroy(rig.view);
    rig.w.Step();
    EXPECT_TRUE(viewObject->GetComponentsInChildren<Engine::Canvas>(true).empty()) << "the panel goes with the view";
}

TEST(RagdollDebugView, WithoutAControllerOnlyTheTitleShows) {
    PanelRig rig(0.0f, false, false);
    rig.w.Step();
    std::vector<Engine::Text*> lines = rig.Lines();
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_TRUE(lines[0]->enabled());
    EXPECT_EQ(lines[0]->text, "── PID Ragdoll Debug ──");
    // The search returns all nine Text components even now: lines without content are disabled,
    // not removed.
    for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_FALSE(lines[i]->enabled()) << "line " << i;
    // One 20 px line plus the 4 px of border makes 24.
    EXPECT_EQ(ScreenRect(rig.Box()), Engine::Rect(6, 1920 - 8 - 24, 316, 24));

    // The controller goes away with its enemy; the panel falls back to the title.
    rig.view->controller = rig.controller;
    rig.w.Step();
    EXPECT_TRUE(lines[8]->enabled());
    // The whole enemy goes, controller included, while the view still refers to it. The reference
    // must read as empty at the next step instead of leading to a destroyed object.
    rig.w.world.DestroyImmediate(rig.body.root);
    rig.w.Step();
    EXPECT_FALSE(lines[1]->enabled());
}

}  // namespace
}  // namespace RagdollTest
