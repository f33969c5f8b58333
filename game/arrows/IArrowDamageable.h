#pragma once

#include <glm/glm.hpp>

namespace Engine {
class Transform;
}

namespace Game {

/// What an arrow needs of the objects it damages (voxel obstacles and voxel debris). The arrow
/// finds it on the struck collider's object or its parents.
class IArrowDamageable {
public:
    virtual ~IArrowDamageable() = default;

    /// False makes the arrow treat the object as plain scenery.
    virtual bool CanBeDamagedByArrow() const = 0;
    /// True ends an arrow that stops at durable objects once it has destroyed this one.
    virtual bool BlocksPenetration() const = 0;
    /// Scales the ragdoll reaction the hit causes.
    virtual float ReactionMultiplier() const = 0;
    /// One hit of shot `sourceId` with `damage` to spend. Returns the damage consumed (0 ..
    /// `damage`) and sets `destroyed` when the hit used the object up. A repeated `sourceId`, or
    /// an object already destroyed, consumes nothing and leaves `destroyed` false.
    virtual int ApplyArrowDamage(int sourceId, int damage, const glm::vec3& hitPoint, const glm::vec3& hitDir,
                                 Engine::Transform* levelRoot, bool& destroyed) = 0;
};

}  // namespace Game
