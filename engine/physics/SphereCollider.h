/*
 * Declares a collider that stores an unscaled centre and radius and receives the object's scale as
 * an argument whenever a shape or measurement is needed.
 */
#pragma once

#include "engine/physics/Collider.h"

namespace Engine {

/// A sphere around `center`; the radius scales with the largest axis of the object's scale.
class SphereCollider final : public Collider {
public:
    glm::vec3 center() const { return centerOffset; }
    void SetCenter(const glm::vec3& value);
    float radius() const { return sphereRadius; }
    void SetRadius(float value);

    void Describe(Fields& f) override;

protected:
    glm::vec3 LocalCenter() const override { return centerOffset; }
    std::unique_ptr<btCollisionShape> CreateShape(const glm::vec3& scale) const override;
    glm::vec3 ClosestPointInFrame(const glm::vec3& point, const glm::vec3& scale) const override;
    float InnerRadius(const glm::vec3& scale) const override;
    float Volume(const glm::vec3& scale) const override;

private:
    // The absolute radius times the largest scale axis: radius 0.5 at scale (1, 3, 2) gives 1.5.
    float WorldRadius(const glm::vec3& scale) const;

    glm::vec3 centerOffset{0.0f};
    float sphereRadius = 0.5f;
};

}  // namespace Engine
