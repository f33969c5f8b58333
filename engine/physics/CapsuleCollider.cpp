/*
 * Builds a Bullet capsule along a chosen local axis and answers the base class's geometry queries
 * for it. WorldSize reduces the fields and the scale to a radius and a half segment, which the
 * nearest point, inner radius and volume share. CreateShape repeats that arithmetic with a checked
 * radius, so warnings come from building a shape and not from queries.
 */
#include "engine/physics/CapsuleCollider.h"

#include <btBulletDynamicsCommon.h>
#include <glm/gtc/constants.hpp>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/resources/Fields.h"

namespace Engine {

ENGINE_COMPONENT(CapsuleCollider);

void CapsuleCollider::SetCenter(const glm::vec3& value) {
    centerOffset = value;
    ShapeChanged();
}

void CapsuleCollider::SetRadius(float value) {
    capsuleRadius = value;
    ShapeChanged();
}

void CapsuleCollider::SetHeight(float value) {
    capsuleHeight = value;
    ShapeChanged();
}

void CapsuleCollider::SetDirection(int value) {
    axis = value;
    ShapeChanged();
}

void CapsuleCollider::Describe(Fields& f) {
    DescribeBase(f);
    f("center", centerOffset);
    f("radius", capsuleRadius);
    f("height", capsuleHeight);
    f("direction", axis);
}

void CapsuleCollider::WorldSize(const glm::vec3& scale, float& radius, float& halfSegment) const {
    // An axis outside 0 to 2 falls back to Y, which also keeps the scale indices below in range.
    int a = axis >= 0 && axis <= 2 ? axis : 1;
    float radial = std::max(scale[(a + 1) % 3], scale[(a + 2) % 3]);
    radius = std::abs(capsuleRadius) * radial;
    // The length never drops below two radii, so halfSegment is not negative. With radius 0.5,
    // height 2, axis Y and scale (2, 1, 1), the radius is 1, the length 2 and the half segment 0:
    // a sphere.
    float length = std::max(std::abs(capsuleHeight) * scale[a], 2.0f * radius);
    halfSegment = length * 0.5f - radius;
}

std::unique_ptr<btCollisionShape> CapsuleCollider::CreateShape(const glm::vec3& scale) const {
    if (axis < 0 || axis > 2)
        Log::Warning(gameObject(), "[Physics] CapsuleCollider on '" + gameObject()->name + "': direction " +
                                       std::to_string(axis) + " is not 0, 1 or 2; using 1 (Y)");
    int a = axis >= 0 && axis <= 2 ? axis : 1;
    float radial = std::max(scale[(a + 1) % 3], scale[(a + 2) % 3]);
    float radius = PositiveSize(capsuleRadius, "radius") * radial;
    float length = std::max(std::abs(capsuleHeight) * scale[a], 2.0f * radius);
    // Bullet's capsule height leaves out the caps; radius 0.5 and height 2 give a straight part of
    // 1.
    float straight = length - 2.0f * radius;
    switch (a) {
        case 0: return std::make_unique<btCapsuleShapeX>(radius, straight);
        case 2: return std::make_unique<btCapsuleShapeZ>(radius, straight);
        default: return std::make_unique<btCapsuleShape>(radius, straight);
    }
}

glm::vec3 CapsuleCollider::ClosestPointInFrame(const glm::vec3& point, const glm::vec3& scale) const {
    float radius, halfSegment;
    WorldSize(scale, radius, halfSegment);
    int a = axis >= 0 && axis <= 2 ? axis : 1;
    glm::vec3 onAxis(0.0f);
    onAxis[a] = glm::clamp(point[a], -halfSegment, halfSegment);
    glm::vec3 away = point - onAxis;
    float distance = glm::length(away);
    // Past this test the distance exceeds a radius of at least zero, so the division is never by
    // zero.
    return distance <= radius ? point : onAxis + away * (radius / distance);
}

float CapsuleCollider::InnerRadius(const glm::vec3& scale) const {
    float radius, halfSegment;
    WorldSize(scale, radius, halfSegment);
    return radius;
}

float CapsuleCollider::Volume(const glm::vec3& scale) const {
    float r, halfSegment;
    WorldSize(scale, r, halfSegment);
    // A cylinder plus one full sphere for the two caps.
    return glm::pi<float>() * r * r * (2.0f * halfSegment + 4.0f / 3.0f * r);
}

}  // namespace Engine
