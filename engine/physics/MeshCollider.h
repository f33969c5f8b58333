#pragma once

#include <cstdint>
#include <vector>

#include "engine/physics/Collider.h"

namespace Engine {

/// A static triangle mesh (level geometry). It collides as static geometry even under a body
/// (a warning says so when the body is dynamic); its pose follows its object.
class MeshCollider final : public Collider {
public:
    MeshCollider();
    ~MeshCollider() override;

    const std::shared_ptr<const Mesh>& sharedMesh() const { return mesh; }
    void SetSharedMesh(std::shared_ptr<const Mesh> value);

    void Describe(Fields& f) override;

protected:
    std::unique_ptr<btCollisionShape> CreateShape(const glm::vec3& scale) const override;
    glm::vec3 ClosestPointInFrame(const glm::vec3& point, const glm::vec3& scale) const override;
    float InnerRadius(const glm::vec3& scale) const override;
    float Volume(const glm::vec3& scale) const override;
    bool IsStaticOnly() const override { return true; }

private:
    struct TriangleData;
    std::shared_ptr<TriangleData> BuildTriangles(const glm::vec3& scale) const;

    std::shared_ptr<const Mesh> mesh;
    mutable std::shared_ptr<TriangleData> cache;  ///< scaled triangles for closest-point queries
};

}  // namespace Engine
