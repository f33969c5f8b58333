#include "game/flow/ShotHint.h"

#include <algorithm>
#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/resources/Fields.h"
#include "engine/tween/Ease.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace Game {

ENGINE_COMPONENT(ShotHint);

namespace {
// Parts of one cycle: the press lands, the drag, the release, then a pause with no hand.
constexpr float kPressEnd = 0.15f;
constexpr float kDragEnd = 0.65f;
constexpr float kReleaseEnd = 0.8f;

float Between(float phase, float from, float to) { return std::clamp((phase - from) / (to - from), 0.0f, 1.0f); }
}  // namespace

void ShotHint::Awake() {
    if (hand) handRect = hand->GetComponent<Engine::RectTransform>();
    if (handRect) restPosition = handRect->anchoredPosition;
}

void ShotHint::Show() {
    cycleTime = 0.0f;
    gameObject()->SetActive(true);
    Pose(0.0f);
}

void ShotHint::Hide() { gameObject()->SetActive(false); }

bool ShotHint::Visible() const { return gameObject()->activeInHierarchy(); }

void ShotHint::Update() {
    if (cycleSeconds <= 0.0f) return;
    // Real time, so the hint keeps its pace whatever the game's time scale.
    cycleTime = std::fmod(cycleTime + Engine::Time::unscaledDeltaTime(), cycleSeconds);
    Pose(cycleTime / cycleSeconds);
}

void ShotHint::Pose(float phase) {
    if (!hand || !handRect) return;
    const float press = Between(phase, 0.0f, kPressEnd);
    const float drag = Engine::EaseEvaluate(Engine::Ease::InOutSine, Between(phase, kPressEnd, kDragEnd));
    const float release = Between(phase, kDragEnd, kReleaseEnd);
    // The hand comes down onto the screen (a little larger before it touches), pulls, then
    // lifts off (growing again) and fades.
    const float scale = phase < kDragEnd ? 1.15f - 0.15f * press : 1.0f + 0.15f * release;
    const float alpha = phase < kReleaseEnd ? std::min(press * 2.0f, 1.0f) * (1.0f - release) : 0.0f;
    handRect->anchoredPosition = restPosition - glm::vec2(0.0f, dragDistance * drag);
    handRect->transform()->SetLocalScale(glm::vec3(scale));
    hand->color = hand->color.WithAlpha(alpha);
}

void ShotHint::Describe(Engine::Fields& f) {
    f("hand", hand);
    f("dragDistance", dragDistance);
    f("cycleSeconds", cycleSeconds);
}

}  // namespace Game
