/*
 * Turns a centre and full edge lengths into a Bullet box and answers the base class's geometry
 * queries from the same fields. Setters store the value and then call ShapeChanged, which marks
 * the built shape out of date. The geometry here is centred on the origin, because the base class
 * applies the offset through LocalCenter.
 */
#include "engine/physics/BoxCollider.h"

#include <btBulletDynamicsCommon.h>

#include "engine/core/ComponentRegistry.h"
#include "engine/resources/Fields.h"

namespace Engine {

ENGINE_COMPONENT(BoxCollider);

void BoxCollider::SetCenter(const glm::vec3& value) {
    centerOffset = value;
    ShapeChanged();
}

void BoxCollider::SetSize(const glm::vec3& value) {
    extentSize = value;
    ShapeChanged();
}

void BoxCollider::Describe(Fields& f) {
    DescribeBase(f);
    f("center", centerOffset);
    f("size", extentSize);
}

glm::vec3 BoxCollider::HalfExtents(const glm::vec3& scale) const {
    return glm::vec3(PositiveSize(extentSize.x, "size.x"), PositiveSize(extentSize.y, "size.y"),
                     PositiveSize(extentSize.z, "size.z")) * scale * 0.5f;
}

std::unique_ptr<btCollisionShape> BoxCollider::CreateShape(const glm::vec3& scale) const {
    glm::vec3 half = HalfExtents(scale);
    auto box = std::make_unique<btBoxShape>(btVector3(half.x, half.y, half.z));
    // Bullet keeps the margin inside the box; small boxes need a proportionally small one.
    float smallest = std::min(half.x, std::min(half.y, half.z));
    // A smallest half extent of 0.5 would give 0.1 and is capped at 0.04; one of 0.1 gives 0.02.
    box->setMargin(std::min(0.04f, smallest * 0.2f));
    return box;
}

glm::vec3 BoxCollider::ClosestPointInFrame(const glm::vec3& point, const glm::vec3& scale) const {
    glm::vec3 half = glm::abs(extentSize) * scale * 0.5f;
    // Clamping each axis leaves an inside point unchanged; with half extents of 1, (3, 0.5, 0)
    // becomes (1, 0.5, 0).
    return glm::clamp(point, -half, half);
}

float BoxCollider::InnerRadius(const glm::vec3& scale) const {
    glm::vec3 half = glm::abs(extentSize) * scale * 0.5f;
    return std::min(half.x, std::min(half.y, half.z));
}

float BoxCollider::Volume(const glm::vec3& scale) const {
    glm::vec3 full = glm::abs(extentSize) * scale;
    return full.x * full.y * full.z;
}

}  // namespace Engine
