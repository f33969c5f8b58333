#pragma once

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace Engine {
class Transform;
}  // namespace Engine

namespace Game {

class AimReticle;
class BowLauncher;
class CameraAimController;

/// The level's handle on the player's bow. Every operation forwards to `bowLauncher`; without
/// one they do nothing.
class Player final : public Engine::Component {
public:
    // Settings (serialised)
    Engine::Ref<BowLauncher> bowLauncher;  ///< the drag launcher or a subclass; may be absent

    void ManualStart(Engine::Transform* levelTransform);
    void ManualFixedUpdate(float deltaTime, bool pointerDown, const glm::vec2& pointer);
    void ManualUpdate(float deltaTime);
    void SetAimReticle(AimReticle* reticle);
    void SetCameraAimController(CameraAimController* controller, int cameraBowMode);
    /// Whether the bow shows its aim guide while drawn.
    void SetAimGuideShown(bool on);

    /// Whether the bow's arrows detect enemies by their tip trigger; false without a bow or an
    /// arrow template. The level hands it to every ragdoll.
    bool EnemyTriggerDetection() const;

    void Describe(Engine::Fields& f) override;
};

}  // namespace Game
