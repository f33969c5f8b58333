#pragma once

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace Engine {
class Graphic;
class RectTransform;
}  // namespace Engine

namespace Game {

/// The first-level hint: a hand presses, drags down and lets go, over one short line of text,
/// again and again until it is hidden. It starts hidden (its object inactive); `Main` shows it on
/// a new player's first level and hides it at the first shot.
class ShotHint final : public Engine::Component {
public:
    // Settings
    Engine::Ref<Engine::Graphic> hand;  ///< the hand; its rectangle's pivot is the fingertip
    float dragDistance = 320.0f;        ///< canvas units the hand travels down
    float cycleSeconds = 2.0f;          ///< one press, drag, release and pause

    void Show();
    void Hide();
    bool Visible() const;
    /// Seconds into the current cycle.
    float CycleTime() const { return cycleTime; }

    void Awake() override;
    void Update() override;
    void Describe(Engine::Fields& f) override;

private:
    /// Places and fades the hand for `phase` (0..1) of the gesture.
    void Pose(float phase);

    Engine::Ref<Engine::RectTransform> handRect;
    glm::vec2 restPosition{0.0f};  ///< where the press lands
    float cycleTime = 0.0f;
};

}  // namespace Game
