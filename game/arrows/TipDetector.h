#pragma once

#include <functional>

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace Engine {
class Collider;
class RigidBody;
}  // namespace Engine

namespace Game {

/// The arrow's tip object. Its position is the arrow's tip point and its collider the tip
/// collider; it hands body-part hits on to the struck body part.
class TipDetector final : public Engine::Component {
public:
    /// Told of every collider that enters the tip's trigger or touches the tip; unset in this game.
    std::function<void(Engine::Collider*)> OnTipHit;

    /// A hit on `hitCollider`: the body part on its object or a parent, when there is one,
    /// receives it.
    void NotifyHit(Engine::Collider* hitCollider, const glm::vec3& contactPoint, float impactSpeed,
                   const glm::vec3& impactDir, Engine::RigidBody* hitRb, bool isChargedShot);

    void OnTriggerEnter(Engine::Collider* other) override;
    void OnCollisionEnter(const Engine::Collision& collision) override;

    void Describe(Engine::Fields&) override {}
};

}  // namespace Game
