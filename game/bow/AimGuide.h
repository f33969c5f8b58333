#pragma once

#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/physics/PhysicsTypes.h"

namespace Engine {
class Collider;
class LineRenderer;
}  // namespace Engine

namespace Game {

class ArrowFlight;

/// The dotted arc of the flight a release would give now: the nocked arrow's tip stepped by the
/// arrow's own flight model from the launch pose at the speed of the present pull, up to the
/// first thing an arrow would meet (a sweep of the tip's sphere against what arrows collide
/// with) or `maxPathLength` of flight, whichever comes first. The bow shows it while the string
/// is drawn and hides it otherwise.
class AimGuide final : public Engine::Component {
public:
    // Settings (serialised; defaults are the values a new component starts with)
    Engine::Ref<Engine::LineRenderer> line;  ///< draws the arc (dashed in the shipped bow)
    float maxPathLength = 30.0f;             ///< world units of flight shown at most

    /// Traces an arrow launched now at `position`, `rotation` with `velocity` (the arguments the
    /// bow would give `Arrow::Activate`) and draws it. `arrowLayers` are the layers of the arrow's
    /// colliders; what none of them collides with does not end the arc.
    void Show(const ArrowFlight& flight, const glm::vec3& position, const glm::quat& rotation, const glm::vec3& velocity,
              Engine::LayerMask arrowLayers);
    void Hide();

    bool IsShown() const { return shown; }
    /// The tip's path: where it starts, then where it is after each physics step; the last point
    /// is where the tip first meets something when `EndsAtHit`.
    const std::vector<glm::vec3>& Points() const { return points; }
    bool EndsAtHit() const { return hitCollider != nullptr; }
    /// What the arc ends at; none when it ends in the air. Valid until the next `Show`.
    const Engine::Collider* HitCollider() const { return hitCollider; }

    void Describe(Engine::Fields& f) override;

private:
    /// Layers that at least one of `arrowLayers` collides with in the physics settings.
    static Engine::LayerMask StoppingLayers(Engine::LayerMask arrowLayers);

    std::vector<glm::vec3> points;
    const Engine::Collider* hitCollider = nullptr;
    bool shown = false;
};

}  // namespace Game
