/*
 * Holds what all colliders share: registration with the physics world, change tracking, and
 * queries on a single collider. Setters change a field and mark the collider dirty while it is
 * registered. Queries read the transform at the time of the call and take their shape from
 * ShapeAtScale, so they also work on a collider that is not registered.
 */
#include "engine/physics/Collider.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/LayerFields.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/resources/Fields.h"

namespace Engine {

using namespace BulletMath;

namespace {

glm::vec3 AbsoluteScale(const Transform* transform) {
    glm::vec3 s = glm::abs(transform->lossyScale());
    // The negated comparison also catches NaN, which fails every ordering test. A mirrored scale
    // of -2 becomes 2.
    for (int i = 0; i < 3; ++i)
        if (!(s[i] > 1e-6f) || !std::isfinite(s[i])) s[i] = 1e-6f;
    return s;
}

void ColliderFrame(const Transform* transform, const glm::vec3& localCenter, glm::vec3& position, glm::quat& rotation) {
    rotation = transform->rotation();
    // The scale keeps its sign here, unlike in AbsoluteScale, so mirroring an object moves an
    // offset centre to the other side.
    position = transform->position() + rotation * (localCenter * transform->lossyScale());
}

}  // namespace

Transform* RaycastHit::transform() const { return collider ? collider->transform() : nullptr; }

Collider::Collider() = default;

Collider::~Collider() {
    if (physics) physics->Unregister(this);
}

void Collider::SetIsTrigger(bool value) {
    if (trigger == value) return;
    trigger = value;
    if (physics) physics->MarkDirty(this);
}

void Collider::SetExcludeLayers(LayerMask value) {
    if (exclude == value) return;
    exclude = value;
    if (physics) physics->MarkDirty(this);
}

RigidBody* Collider::attachedRigidbody() const {
    if (physics) {
        // A pending change can alter which body owns this collider, so it is applied before the
        // stored pointer is read.
        if (dirty) physics->FlushChanges();
        return isPart || trigger ? attached : nullptr;
    }
    // Without a world there is no stored owner, so the hierarchy is searched instead.
    return gameObject()->GetComponentInParent<RigidBody>(true);
}

void Collider::ShapeChanged() {
    // Set even while unregistered, so that ShapeAtScale does not reuse a shape built from old
    // sizes.
    shapeDirty = true;
    if (physics) physics->MarkDirty(this);
}

float Collider::PositiveSize(float value, const char* field) const {
    if (value > 0.0f && std::isfinite(value)) return value;
    Log::Warning(gameObject(), "[Physics] " + TypeName() + " on '" + gameObject()->name + "': " + field + " is " +
                                   std::to_string(value) + "; using the smallest size, " +
                                   std::to_string(kMinimumSize));
    return kMinimumSize;
}

void Collider::DescribeBase(Fields& f) {
    f("isTrigger", trigger);
    f("excludeLayers", exclude);
    // Reading writes the fields directly, past the setters, so the change is reported here.
    if (f.IsReading()) ShapeChanged();
}

const btCollisionShape* Collider::ShapeAtScale(const glm::vec3& scale,
                                               std::unique_ptr<btCollisionShape>& temporary) const {
    // Queries between steps see a changed size or scale before the body is rebuilt.
    if (shape && !shapeDirty && shapeScale == scale) return shape.get();
    // The result points into `temporary`, so the caller must keep that alive for as long as it
    // uses the shape.
    temporary = CreateShape(scale);
    return temporary.get();
}

Bounds Collider::bounds() const {
    glm::vec3 position;
    glm::quat rotation;
    ColliderFrame(transform(), LocalCenter(), position, rotation);
    glm::vec3 scale = AbsoluteScale(transform());
    std::unique_ptr<btCollisionShape> temporary;
    const btCollisionShape* used = ShapeAtScale(scale, temporary);
    btVector3 lo, hi;
    used->getAabb(ToBt(position, rotation), lo, hi);
    Bounds box;
    box.SetMinMax(ToGlm(lo), ToGlm(hi));
    return box;
}

glm::vec3 Collider::ClosestPoint(const glm::vec3& point) const {
    glm::vec3 position;
    glm::quat rotation;
    ColliderFrame(transform(), LocalCenter(), position, rotation);
    // Only position and rotation are undone; the point stays in world units because
    // ClosestPointInFrame works on scaled sizes.
    glm::vec3 local = glm::inverse(rotation) * (point - position);
    return position + rotation * ClosestPointInFrame(local, AbsoluteScale(transform()));
}

bool Collider::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
    glm::vec3 direction = glm::length(ray.direction) > 1e-6f ? glm::normalize(ray.direction) : glm::vec3(0.0f);
    if (direction == glm::vec3(0.0f) || !(maxDistance > 0.0f)) return false;
    // The ray needs a finite end point, so an infinite distance is cut to 1e6.
    float reach = std::isfinite(maxDistance) ? maxDistance : 1e6f;
    glm::vec3 position;
    glm::quat rotation;
    ColliderFrame(transform(), LocalCenter(), position, rotation);
    glm::vec3 scale = AbsoluteScale(transform());
    std::unique_ptr<btCollisionShape> temporary;
    const btCollisionShape* used = ShapeAtScale(scale, temporary);
    btVector3 from = ToBt(ray.origin), to = ToBt(ray.origin + direction * reach);
    // A temporary object on the stack lets Bullet test this one shape without touching the
    // dynamics world.
    btCollisionObject probe;
    probe.setCollisionShape(const_cast<btCollisionShape*>(used));
    btTransform frame = ToBt(position, rotation);
    probe.setWorldTransform(frame);
    btCollisionWorld::ClosestRayResultCallback result(from, to);
    btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                    btTransform(btQuaternion::getIdentity(), to), &probe, used, frame, result);
    if (!result.hasHit()) return false;
    hit.point = ToGlm(result.m_hitPointWorld);
    hit.normal = glm::normalize(ToGlm(result.m_hitNormalWorld));
    // The direction has unit length, so the hit fraction times the reach is a world distance: 0.25
    // of 10 gives 2.5. `hit` is left untouched on a miss.
    hit.distance = result.m_closestHitFraction * reach;
    hit.collider = const_cast<Collider*>(this);
    hit.rigidbody = attachedRigidbody();
    return true;
}

void Collider::OnEnable() { PhysicsWorld::Of(*world()).Register(this); }

void Collider::OnDisable() {
    if (physics) physics->Unregister(this);
}

}  // namespace Engine
