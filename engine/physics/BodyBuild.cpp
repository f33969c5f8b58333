/*
 * Turns a body description into a Bullet shape with its inertia, and applies both to a rigid body.
 * BuildBodyShape uses a single part directly, joins several through CompoundShape and gives a body
 * without parts an empty shape. Bullet wants the body's origin at the center of mass with its axes
 * along the principal ones, so `principal` records that frame relative to the object, and
 * ConfigureNativeBody places the body at object times principal. The BodyShape must outlive the
 * native body's use of it, as Bullet keeps only a raw pointer.
 */
#include "engine/physics/BodyBuild.h"

#include <algorithm>
#include <cmath>

namespace Engine {

using namespace BulletMath;

namespace {

// Above this many parts a compound keeps a bounding-volume tree of its children.
constexpr std::size_t kMaxPartsWithoutTree = 16;

// The compound refers to the part shapes without owning them, so they must outlive it.
BodyShape CompoundShape(const BodyDescription& body, float mass) {
    const std::size_t count = body.parts.size();
    auto compound = std::make_unique<btCompoundShape>(count > kMaxPartsWithoutTree, static_cast<int>(count));
    float volume = 0.0f;
    for (const BodyPartDescription& part : body.parts) {
        compound->addChildShape(ToBt(part.frame), part.shape);
        volume += part.volume;
    }
    std::vector<btScalar> masses(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Mass is split by volume: volumes 1 and 3 with a mass of 8 give 2 and 6. Without volume
        // the parts share equally.
        float share = volume > 0.0f ? body.parts[i].volume / volume : 1.0f / static_cast<float>(count);
        // A massless body is weighed as 1, since finding the center divides by the total; its
        // inertia is zeroed below.
        masses[i] = (mass > 0.0f ? mass : 1.0f) * share;
    }
    BodyShape result;
    btTransform principal;
    compound->calculatePrincipalAxisTransform(masses.data(), principal, result.inertia);
    if (!IsFinite(principal)) principal.setIdentity();
    result.principal = ToPose(principal);
    // Children are re-expressed in the principal frame, which cancels the shift of the body's
    // origin and leaves each part where it was. Bounds are recomputed once after the loop.
    for (std::size_t i = 0; i < count; ++i)
        compound->updateChildTransform(static_cast<int>(i), ToBt(Inverse(result.principal) * body.parts[i].frame), false);
    compound->recalculateLocalAabb();
    if (mass <= 0.0f) result.inertia.setZero();
    result.shape = compound.get();
    result.owned = std::move(compound);
    return result;
}

}  // namespace

BodyShape BuildBodyShape(const BodyDescription& body) {
    const float mass = body.mass;
    BodyShape result;
    if (body.parts.size() == 1) {
        result.principal = body.parts[0].frame;
        result.shape = body.parts[0].shape;
        if (mass > 0.0f) result.shape->calculateLocalInertia(mass, result.inertia);
    } else if (body.parts.size() > 1) {
        result = CompoundShape(body, mass);
    } else {
        result.owned = std::make_unique<btEmptyShape>();
        result.shape = result.owned.get();
        // From 2/5 · m · r²: 0.4 · 0.25 = 0.1 per unit of mass.
        result.inertia = btVector3(0.1f, 0.1f, 0.1f) * mass;  // a solid ball of radius 0.5
    }
    // The negated test also catches NaN. Bullet takes zero inertia as unable to turn about that
    // axis, so a mass of 2 gets 0.2 instead.
    for (int i = 0; i < 3; ++i)
        if (mass > 0.0f && !(result.inertia[i] > 1e-9f && std::isfinite(result.inertia[i]))) result.inertia[i] = 0.1f * mass;
    return result;
}

void ConfigureNativeBody(btRigidBody& native, const BodyDescription& body, const BodyShape& shape,
                         const glm::vec3& gravity) {
    native.setCollisionShape(shape.shape);
    int flags = native.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (!body.simulated) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    native.setCollisionFlags(flags);
    // Comes after the flags are written, because Bullet marks a body of zero mass as static here
    // and the earlier call would erase that.
    native.setMassProps(body.mass, shape.inertia);
    btTransform frame = ToBt(body.object * shape.principal);
    native.setWorldTransform(frame);
    // Set along with the world transform, so that interpolation does not start from an old pose.
    native.setInterpolationWorldTransform(frame);
    native.setFriction(kFriction);
    native.setRestitution(0.0f);
    // Bullet scales velocity by (1 - damping)^dt, so this yields exp(-drag · dt). A drag of 1
    // gives a damping of about 0.632 and leaves 36.8% of the speed after one second; negative drag
    // counts as 0.
    native.setDamping(1.0f - std::exp(-std::max(0.0f, body.linearDrag)), 1.0f - std::exp(-std::max(0.0f, body.angularDrag)));
    native.setSleepingThresholds(0.8f, 1.0f);
    auto free = [&](RigidbodyConstraints flag) { return HasFlag(body.locks, flag) ? 0.0f : 1.0f; };
    native.setLinearFactor(btVector3(free(RigidbodyConstraints::FreezePositionX), free(RigidbodyConstraints::FreezePositionY),
                                     free(RigidbodyConstraints::FreezePositionZ)));
    native.setAngularFactor(btVector3(free(RigidbodyConstraints::FreezeRotationX), free(RigidbodyConstraints::FreezeRotationY),
                                      free(RigidbodyConstraints::FreezeRotationZ)));
    // A threshold of 0 turns continuous collision off.
    native.setCcdMotionThreshold(body.continuous ? body.ccdRadius : 0.0f);
    native.setCcdSweptSphereRadius(body.continuous ? body.ccdRadius : 0.0f);
    // Without the flag, Bullet would give the body the world's gravity when it is added to the
    // world.
    if (body.useGravity) native.setFlags(native.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    else native.setFlags(native.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    native.setGravity(body.useGravity ? ToBt(gravity) : btVector3(0.0f, 0.0f, 0.0f));
    // Depends on both the inertia and the orientation set above, so it has to follow them.
    native.updateInertiaTensor();
}

}  // namespace Engine
