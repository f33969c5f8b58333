#pragma once

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Color.h"
#include "engine/render/MeshRenderer.h"

namespace Engine {

/// A polyline drawn as a camera-facing strip (the bow string, aim guides). Points are in world
/// space, or in the object's space when `useWorldSpace` is off. Without a material it draws magenta.
class LineRenderer final : public RendererComponent {
public:
    // Settings
    std::vector<glm::vec3> positions;
    bool useWorldSpace = true;
    bool loop = false;            ///< join the last point back to the first
    float startWidth = 1.0f;      ///< world units at the first point
    float endWidth = 1.0f;        ///< world units at the last point
    Color startColor = Color::White();
    Color endColor = Color::White();
    float dashLength = 0.0f;      ///< world units of each dash along the line; 0 or less draws it solid
    float gapLength = 0.0f;       ///< world units between dashes

    LineRenderer();

    int positionCount() const { return static_cast<int>(positions.size()); }
    void SetPositionCount(int count);
    void SetPosition(int index, const glm::vec3& position);
    glm::vec3 GetPosition(int index) const;
    void SetPositions(const std::vector<glm::vec3>& points) { positions = points; }

    Bounds bounds() const override;
    const Mesh* DrawMesh(const Camera* camera, glm::mat4& localToWorld) override;

    void Describe(Fields& fields) override;

private:
    glm::vec3 WorldPoint(int index) const;
    /// One camera-facing quad per dash, in place of the strip.
    void BuildDashes(const glm::vec3& eye);
    /// Hands the built vertices to the strip mesh, its normals facing the eye.
    const Mesh* UploadStrip(const glm::vec3& eye);
    void AddQuad(const glm::vec3& from, const glm::vec3& to, const glm::vec3& eye, float t0, float t1);
    std::shared_ptr<Mesh> strip = std::make_shared<Mesh>();
    std::vector<glm::vec3> vertices;
    std::vector<glm::vec2> uvs;
    std::vector<Color> colors;
    std::vector<std::uint32_t> triangles;
};

}  // namespace Engine
