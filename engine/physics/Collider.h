#pragma once

#include <memory>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ray.h"
#include "engine/physics/NativePool.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/render/Mesh.h"

class btCollisionObject;
class btCollisionShape;

namespace Engine {

class PhysicsWorld;
class RigidBody;

/// Base of every collider. A collider belongs to the nearest `RigidBody` on its object or above
/// it (the body's compound shape); without one it is static. A trigger never pushes: it is its
/// own collision object that follows its object's pose and reports `OnTriggerEnter/Exit`.
/// Contacts and queries always name the collider itself, never just its body.
///
/// Sizes are in the object's local units and scale with its lossy scale; a size of zero or less
/// is replaced by `kMinimumSize` with a warning.
class Collider : public Component {
public:
    static constexpr float kMinimumSize = 0.001f;  ///< smallest extent a shape is built with, world units

    ~Collider() override;

    bool isTrigger() const { return trigger; }
    void SetIsTrigger(bool value);
    /// Layers this collider never touches, on top of the layer matrix.
    LayerMask excludeLayers() const { return exclude; }
    void SetExcludeLayers(LayerMask value);

    /// The body this collider belongs to; null for a static collider.
    RigidBody* attachedRigidbody() const;
    /// World axis-aligned box around the collider at its object's current pose.
    Bounds bounds() const;
    /// The point of the collider nearest to `position` (the position itself when inside);
    /// exact for boxes, spheres and capsules, the nearest triangle point for meshes.
    glm::vec3 ClosestPoint(const glm::vec3& position) const;
    /// Casts against this collider alone, whatever its layer, trigger flag or enabled state.
    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const;

    void OnEnable() override;
    void OnDisable() override;

protected:
    Collider();

    /// The collider's frame relative to its object: offset (object units) and rotation.
    virtual glm::vec3 LocalCenter() const { return glm::vec3(0.0f); }
    /// Bullet shape for an absolute, positive world scale.
    virtual std::unique_ptr<btCollisionShape> CreateShape(const glm::vec3& scale) const = 0;
    /// The live shape when it matches `scale`, else a fresh one held in `temporary`.
    const btCollisionShape* ShapeAtScale(const glm::vec3& scale, std::unique_ptr<btCollisionShape>& temporary) const;
    /// Nearest point in the collider's scaled frame (origin at the centre).
    virtual glm::vec3 ClosestPointInFrame(const glm::vec3& point, const glm::vec3& scale) const = 0;
    /// Radius of the largest sphere that fits inside, world units; sizes continuous detection.
    virtual float InnerRadius(const glm::vec3& scale) const = 0;
    /// Volume in world units³; spreads a body's mass over its colliders.
    virtual float Volume(const glm::vec3& scale) const = 0;
    /// Triangle meshes only collide as static geometry.
    virtual bool IsStaticOnly() const { return false; }

    /// Derived setters call this after a size or shape change.
    void ShapeChanged();
    /// `value` when positive and finite, else `kMinimumSize` with a warning naming the object.
    float PositiveSize(float value, const char* field) const;

    void DescribeBase(Fields& f);

private:
    friend class PhysicsWorld;
    friend class RigidBody;
    friend class ColliderList;

    bool trigger = false;
    LayerMask exclude;

    // Run-time state, owned by the PhysicsWorld.
    PhysicsWorld* physics = nullptr;  ///< set while registered
    RigidBody* attached = nullptr;
    std::unique_ptr<btCollisionShape> shape;
    NativeObject ownObject;  ///< static or trigger collision object
    glm::vec3 shapeScale{0.0f};
    glm::vec3 partPosition{0.0f};                  ///< frame relative to the body's object, while a part
    glm::quat partRotation{1.0f, 0.0f, 0.0f, 0.0f};
    unsigned syncedStamp = ~0u;
    int cachedLayer = -1;
    int slot = -1;
    int listSlots[2] = {-1, -1};  ///< index in the world's list of each ColliderList::Kind, -1 when not in it
    bool isPart = false;
    bool ownInWorld = false;
    bool dirty = false;
    bool shapeDirty = true;
};

}  // namespace Engine
