/*
 * Builds a small canvas of text rows at run time and rewrites it in each late update from the
 * debug getters of one controller. `Awake` creates the objects and fills them at once; after that
 * `Refresh` is the single path: restyle if the font size changed, fit the box, then place, fill
 * and colour the rows. The row objects are made once and then only switched on or off, so losing
 * the controller shrinks the panel to its title without destroying anything. Enabling, disabling
 * and destroying the component are passed on to the panel object.
 */
#include "game/ragdoll/RagdollDebugView.h"

#include <string>

#include "engine/core/Color.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/NumberFormat.h"
#include "engine/core/World.h"
#include "engine/resources/Fields.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/ragdoll/RagdollController.h"

namespace PIDRagdoll {

ENGINE_COMPONENT(RagdollDebugView);

using Engine::Color;
using Engine::FormatFixed;

namespace {

constexpr Color kWhite{1.0f, 1.0f, 1.0f};
constexpr Color kRed{1.0f, 0.0f, 0.0f};
constexpr Color kGreen{0.0f, 1.0f, 0.0f};
constexpr Color kYellow{1.0f, 0.92156863f, 0.015686275f};
constexpr Color kOrange{1.0f, 0.6f, 0.2f};
constexpr Color kMagenta{1.0f, 0.0f, 1.0f};
constexpr Color kCyan{0.0f, 1.0f, 1.0f};
constexpr Color kBoxColor{0.0f, 0.0f, 0.0f, 0.65f};

constexpr const char* kTitle = "── PID Ragdoll Debug ──";

/// Shock at or below this reads as no stagger.
constexpr float kShockShown = 0.001f;

// One row ready to draw, with its text already formatted, so `Refresh` needs no knowledge of what
// the values mean.
struct PanelLine {
    std::string text;
    Color color;
};

// Returns the rows from top to bottom. The array is fixed at `kLineCount`, so a new row needs that
// constant raised as well: one initialiser too many does not compile, while one too few leaves a
// row with empty text.
std::array<PanelLine, RagdollDebugView::kLineCount> DescribeState(const RagdollController& c) {
    const float shock = c.DebugShockValue();
    const bool staggered = shock > kShockShown;
    PanelLine state{"▶ STATE          : ", kCyan};
    // The first match wins, so an emergency stop hides a fall and a fall hides a stagger in this
    // row. The rows below still report each one: a fallen body with shock 0.5 reads STANDING UP
    // here and ON in both the stagger and the fallen row.
    if (c.DebugEmergencyStop()) state = {state.text + "EMERGENCY", kRed};
    else if (c.DebugIsFallen()) state = {state.text + "STANDING UP", kOrange};
    else if (staggered) state = {state.text + "STAGGER", kMagenta};
    else state.text += "WALKING";

    // Both colour limits are exclusive: a tilt of exactly 60 is still yellow and exactly 20 still
    // white.
    const float tilt = c.DebugTiltAngle();
    return {{
        {kTitle, kWhite},
        state,
        c.DebugEmergencyStop() ? PanelLine{"  Emergency Stop : ON", kRed} : PanelLine{"  Emergency Stop : OFF", kGreen},
        {"  PID Factor      : " + FormatFixed(c.DebugPidFactor(), 2), c.DebugPidFactor() < 1.0f ? kYellow : kWhite},
        {"  Hips Speed      : " + FormatFixed(c.DebugHipsSpeed(), 2) + " m/s", kWhite},
        {"  Integrated VelY : " + FormatFixed(c.DebugIntegratedVelY(), 3), kWhite},
        staggered ? PanelLine{"  Stagger         : ON  shock=" + FormatFixed(shock, 2), kMagenta}
                  : PanelLine{"  Stagger         : OFF", kWhite},
        c.DebugIsFallen() ? PanelLine{"  Fallen          : ON", kOrange}
                          : PanelLine{"  Fallen          : OFF", kWhite},
        {"  Tilt Angle      : " + FormatFixed(tilt, 1) + "°", tilt > 60.0f ? kRed : (tilt > 20.0f ? kYellow : kWhite)},
    }};
}

/// A rectangle hanging from the top-left corner of its parent: `topLeft` from that corner,
/// y downwards, as screen overlays are laid out.
void PlaceTopLeft(Engine::RectTransform& rect, glm::vec2 topLeft, glm::vec2 size) {
    // The corner is (0, 1) because y points up in anchor space, which is why the offset below is
    // negated: `topLeft` (10, 10) becomes (10, -10). With both anchors on one point, `sizeDelta`
    // is the full size and not a margin.
    rect.anchorMin = rect.anchorMax = rect.pivot = {0.0f, 1.0f};
    rect.anchoredPosition = {topLeft.x, -topLeft.y};
    rect.sizeDelta = size;
}

}  // namespace

void RagdollDebugView::Describe(Engine::Fields& f) {
    f("controller", controller);
    f("screenPosition", screenPosition);
    f("fontSize", fontSize);
}

// Laid out at once, so the panel never shows unplaced for a frame.
void RagdollDebugView::Awake() {
    BuildPanel();
    Refresh();
}

// The panel is an object of its own, so its visibility has to be switched by hand along with this
// component.
void RagdollDebugView::OnEnable() {
    if (panel) panel->SetActive(true);
}

void RagdollDebugView::OnDisable() {
    if (panel) panel->SetActive(false);
}

void RagdollDebugView::OnDestroy() {
    // The panel is a child of this object and may already be going down with it; the mark is
    // tested so it is not destroyed a second time.
    if (panel && !panel->IsMarkedForDestroy()) world()->Destroy(panel.get());
}

void RagdollDebugView::LateUpdate() { Refresh(); }

void RagdollDebugView::BuildPanel() {
    Engine::GameObject* root = world()->CreateObject("RagdollDebugPanel", transform());
    auto* canvas = root->AddComponent<Engine::Canvas>();
    canvas->sortingOrder = kSortingOrder;
    panel = root;

    Engine::GameObject* boxObject = world()->CreateObject("Box", root->transform());
    boxObject->AddComponent<Engine::RectTransform>();
    box = boxObject->AddComponent<Engine::Image>();
    box->color = kBoxColor;
    box->raycastTarget = false;

    for (int i = 0; i < kLineCount; ++i) {
        Engine::GameObject* lineObject = world()->CreateObject("Line" + std::to_string(i), root->transform());
        lineObject->AddComponent<Engine::RectTransform>();
        auto* text = lineObject->AddComponent<Engine::Text>();
        text->raycastTarget = false;
        text->alignment = Engine::TextAnchor::UpperLeft;
        // A row wider than its rectangle runs on past the edge instead of wrapping onto the row
        // below.
        text->horizontalOverflow = Engine::HorizontalWrapMode::Overflow;
        text->verticalOverflow = Engine::VerticalWrapMode::Overflow;
        lines[static_cast<std::size_t>(i)] = text;
    }
}

// The engine's default font has a single, regular weight, so the style is the font size alone.
void RagdollDebugView::ApplyLabelStyle() {
    // `styledFontSize` starts at -1, so the first call styles the new labels; later calls cost one
    // comparison until `fontSize` changes.
    if (styledFontSize == fontSize) return;
    for (const auto& line : lines)
        if (line) line->fontSize = fontSize;
    styledFontSize = fontSize;
}

void RagdollDebugView::Refresh() {
    if (!panel) return;
    ApplyLabelStyle();
    const RagdollController* shown = controller.get();
    // Row height and width both follow the font size: at 14 a row is 20 high and 308 wide.
    const float lineHeight = static_cast<float>(fontSize + 6);
    const float width = static_cast<float>(fontSize * 22);
    const int lineCount = shown ? kLineCount : 1;

    if (box) {
        // The box reaches 4 units past the text at the sides and 2 above and below: nine rows of
        // 20 placed at (10, 10) get a box at (6, 8) of 316 by 184.
        PlaceTopLeft(*box->GetComponent<Engine::RectTransform>(), screenPosition - glm::vec2(4.0f, 2.0f),
                     {width + 8.0f, lineHeight * static_cast<float>(lineCount) + 4.0f});
    }
    // Without a controller only entry 0 is filled; the others are not read, because the loop
    // leaves those rows before using them.
    std::array<PanelLine, kLineCount> content;
    if (shown) content = DescribeState(*shown);
    else content[0] = {kTitle, kWhite};
    for (int i = 0; i < kLineCount; ++i) {
        Engine::Text* text = lines[static_cast<std::size_t>(i)].get();
        if (!text) continue;
        // Set in both directions on every refresh, so the rows come back when a controller is
        // assigned again.
        text->SetEnabled(i < lineCount);
        if (i >= lineCount) continue;
        PlaceTopLeft(*text->GetComponent<Engine::RectTransform>(),
                     screenPosition + glm::vec2(0.0f, lineHeight * static_cast<float>(i)), {width, lineHeight});
        text->text = content[static_cast<std::size_t>(i)].text;
        text->color = content[static_cast<std::size_t>(i)].color;
    }
}

}  // namespace PIDRagdoll
