/*
 * Holds a box as a centre offset and full edge lengths, and supplies the shape, nearest point,
 * inner radius and volume that the Collider base asks for through its virtual methods.
 */
#pragma once

#include "engine/physics/Collider.h"

namespace Engine {

/// A box around `center`, `size` across in the object's local units.
class BoxCollider final : public Collider {
public:
    glm::vec3 center() const { return centerOffset; }
    void SetCenter(const glm::vec3& value);
    glm::vec3 size() const { return extentSize; }
    void SetSize(const glm::vec3& value);

    void Describe(Fields& f) override;

protected:
    glm::vec3 LocalCenter() const override { return centerOffset; }
    std::unique_ptr<btCollisionShape> CreateShape(const glm::vec3& scale) const override;
    glm::vec3 ClosestPointInFrame(const glm::vec3& point, const glm::vec3& scale) const override;
    float InnerRadius(const glm::vec3& scale) const override;
    float Volume(const glm::vec3& scale) const override;

private:
    // Goes through PositiveSize, so a bad axis logs a warning on each call; only CreateShape uses
    // it.
    glm::vec3 HalfExtents(const glm::vec3& scale) const;

    glm::vec3 centerOffset{0.0f};
    glm::vec3 extentSize{1.0f};
};

}  // namespace Engine
