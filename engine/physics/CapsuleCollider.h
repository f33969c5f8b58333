#pragma once

#include "engine/physics/Collider.h"

namespace Engine {

/// A capsule around `center` along one local axis (`direction` 0 = X, 1 = Y, 2 = Z); `height`
/// is the full length including both caps, never less than twice the radius.
class CapsuleCollider final : public Collider {
public:
    glm::vec3 center() const { return centerOffset; }
    void SetCenter(const glm::vec3& value);
    float radius() const { return capsuleRadius; }
    void SetRadius(float value);
    float height() const { return capsuleHeight; }
    void SetHeight(float value);
    int direction() const { return axis; }
    void SetDirection(int value);

    void Describe(Fields& f) override;

protected:
    glm::vec3 LocalCenter() const override { return centerOffset; }
    std::unique_ptr<btCollisionShape> CreateShape(const glm::vec3& scale) const override;
    glm::vec3 ClosestPointInFrame(const glm::vec3& point, const glm::vec3& scale) const override;
    float InnerRadius(const glm::vec3& scale) const override;
    float Volume(const glm::vec3& scale) const override;

private:
    /// World radius and half length of the straight part.
    void WorldSize(const glm::vec3& scale, float& radius, float& halfSegment) const;

    glm::vec3 centerOffset{0.0f};
    float capsuleRadius = 0.5f;
    float capsuleHeight = 2.0f;
    int axis = 1;
};

}  // namespace Engine
