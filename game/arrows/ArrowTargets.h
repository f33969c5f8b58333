#pragma once

#include <glm/glm.hpp>

namespace Engine {
class RendererComponent;
class RigidBody;
class Transform;
}  // namespace Engine

namespace Game {

// What an arrow tells and asks of the things it strikes, besides damage (`IArrowDamageable`).
// Each role is played by one component; the arrow finds it on the struck collider's object or
// its parents, so the arrow knows no enemy, voxel or hazard type.

/// An enemy's eyes: they spin when the enemy is hit.
class IArrowEye {
public:
    virtual ~IArrowEye() = default;
    virtual void TriggerSpin() = 0;
};

/// A body part of an enemy: the tip reports its hits to it, and a stuck arrow may follow its mesh.
class IArrowBodyPart {
public:
    virtual ~IArrowBodyPart() = default;
    virtual void ReceiveHit(const glm::vec3& contactPoint, float impactSpeed, const glm::vec3& impactDir,
                            Engine::RigidBody* hitRb, bool isChargedShot) = 0;
    /// The visible mesh a stuck arrow follows; may be null.
    virtual Engine::RendererComponent* ChildRenderer() const = 0;
    /// The eyes of the enemy this part belongs to; may be null.
    virtual IArrowEye* StruckEye() const = 0;
};

/// A ragdoll that reacts to a hit with a stagger, a push of the struck body and an arm recoil.
class IArrowHitReactor {
public:
    virtual ~IArrowHitReactor() = default;
    /// `staggerSpeed` feeds the stagger; `impactSpeed` the push of `hitRb` at `contactPoint`.
    virtual void ReactToHit(float staggerSpeed, Engine::RigidBody* hitRb, const glm::vec3& contactPoint,
                            const glm::vec3& impactDir, float impactSpeed, bool isChargedShot) = 0;
};

/// A voxel of a voxel body part.
class IArrowDebris {
public:
    virtual ~IArrowDebris() = default;
    /// Broken debris may linger as a ghost collider that arrows pass.
    virtual bool IsBroken() const = 0;
    /// Reflects an arrow that has a reflector, whatever its layer.
    virtual bool ReflectsArrows() const = 0;
    /// Where an arrow stuck into it hangs.
    virtual Engine::Transform* DebrisTransform() const = 0;
};

/// A voxel of an obstacle chunk, which counts the arrows stuck into it.
class IArrowChunkVoxel {
public:
    virtual ~IArrowChunkVoxel() = default;
    virtual void NotifyArrowHitChunk(int sourceId, const glm::vec3& hitPoint, const glm::vec3& hitDir) = 0;
};

/// Something an arrow shoots down, such as a cannon bullet.
class IArrowShootable {
public:
    virtual ~IArrowShootable() = default;
    virtual void NotifyArrowHit(const glm::vec3& contactPoint) = 0;
};

}  // namespace Game
