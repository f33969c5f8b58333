#pragma once

#include "game/arrows/Arrow.h"

namespace Game {

/// The arrow used against active ragdolls: once stuck into a body part it moves under the part's
/// visible mesh, so it follows that mesh when the part comes loose.
class ArrowPID final : public Arrow {
public:
    void Stick(Engine::Collider* hitCollider, Engine::RigidBody* hitBody, const glm::vec3& contactPoint,
               const glm::vec3& contactNormal) override;
};

}  // namespace Game
