/*
 * Supplies a sphere's Bullet shape, closest point, inner radius and volume for a given object
 * scale, all using the largest scale axis so that the sphere stays round. Editing the centre or
 * radius reports a shape change.
 */
#include "engine/physics/SphereCollider.h"

#include <btBulletDynamicsCommon.h>
#include <glm/gtc/constants.hpp>

#include "engine/core/ComponentRegistry.h"
#include "engine/resources/Fields.h"

namespace Engine {

ENGINE_COMPONENT(SphereCollider);

void SphereCollider::SetCenter(const glm::vec3& value) {
    centerOffset = value;
    ShapeChanged();
}

void SphereCollider::SetRadius(float value) {
    sphereRadius = value;
    ShapeChanged();
}

void SphereCollider::Describe(Fields& f) {
    DescribeBase(f);
    f("center", centerOffset);
    f("radius", sphereRadius);
}

float SphereCollider::WorldRadius(const glm::vec3& scale) const {
    return std::abs(sphereRadius) * std::max(scale.x, std::max(scale.y, scale.z));
}

std::unique_ptr<btCollisionShape> SphereCollider::CreateShape(const glm::vec3& scale) const {
    float radius = PositiveSize(sphereRadius, "radius") * std::max(scale.x, std::max(scale.y, scale.z));
    return std::make_unique<btSphereShape>(radius);
}

// The point is relative to the sphere's centre, and a point inside is returned unchanged. Outside,
// it is pulled back to the surface: radius 2 and point (0, 0, 8) give factor 0.25 and (0, 0, 2).
glm::vec3 SphereCollider::ClosestPointInFrame(const glm::vec3& point, const glm::vec3& scale) const {
    float radius = WorldRadius(scale);
    float distance = glm::length(point);
    return distance <= radius ? point : point * (radius / distance);
}

float SphereCollider::InnerRadius(const glm::vec3& scale) const { return WorldRadius(scale); }

float SphereCollider::Volume(const glm::vec3& scale) const {
    float r = WorldRadius(scale);
    return 4.0f / 3.0f * glm::pi<float>() * r * r * r;
}

}  // namespace Engine
