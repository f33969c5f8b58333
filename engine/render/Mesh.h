#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Color.h"
#include "engine/core/Enum.h"
#include "engine/resources/Resources.h"

namespace Engine {

/// An axis-aligned box: centre and half sizes.
struct Bounds {
    glm::vec3 center{0.0f};
    glm::vec3 extents{0.0f};

    glm::vec3 min() const { return center - extents; }
    glm::vec3 max() const { return center + extents; }
    glm::vec3 size() const { return extents * 2.0f; }
    void SetMinMax(const glm::vec3& lo, const glm::vec3& hi);
    void Encapsulate(const glm::vec3& point);
    /// The box around this one after `matrix` (a local-to-world transform).
    Bounds Transformed(const glm::mat4& matrix) const;
};

enum class PrimitiveType { Sphere, Capsule, Cylinder, Cube, Plane, Quad };

/// Triangles in CPU memory, uploaded by the renderer on first use and again after each change
/// (every setter bumps `version`). Faces are clockwise seen from the front, as the engine's
/// left-handed frame expects. Sub-meshes map to a renderer's material slots.
class Mesh {
public:
    Mesh() = default;
    Mesh(const Mesh& other);
    Mesh& operator=(const Mesh&) = delete;

    std::string name;

    /// Removes every vertex and triangle (a cleared mesh draws nothing).
    void Clear();
    void SetVertices(const std::vector<glm::vec3>& positions);
    void SetNormals(const std::vector<glm::vec3>& normals);
    void SetUVs(const std::vector<glm::vec2>& uvs);
    void SetColors(const std::vector<Color>& colors);
    /// Indices into the vertices, three per triangle; out-of-range indices are refused with an
    /// error and leave the sub-mesh unchanged.
    void SetTriangles(const std::vector<std::uint32_t>& triangles, int submesh = 0, bool calculateBounds = true);
    void SetSubMeshCount(int count);

    const std::vector<glm::vec3>& vertices() const { return positions; }
    const std::vector<glm::vec3>& normals() const { return normalList; }
    const std::vector<glm::vec2>& uv() const { return uvList; }
    const std::vector<Color>& colors() const { return colorList; }
    const std::vector<std::uint32_t>& GetTriangles(int submesh = 0) const;
    int subMeshCount() const { return static_cast<int>(submeshes.size()); }
    int vertexCount() const { return static_cast<int>(positions.size()); }

    void RecalculateNormals();
    void RecalculateBounds();
    const Bounds& bounds() const { return box; }

    unsigned version() const { return changeCount; }
    std::uint64_t uid() const { return id; }

    /// A new, editable mesh of that shape: Cube 1 unit, Sphere radius 0.5, Capsule and Cylinder
    /// 2 high with radius 0.5 along Y, Plane 10 x 10 facing +Y, Quad 1 x 1 facing -Z.
    static std::shared_ptr<Mesh> CreatePrimitive(PrimitiveType type);
    /// One shared, read-only mesh per shape.
    static std::shared_ptr<const Mesh> Primitive(PrimitiveType type);

private:
    static std::uint64_t NextId();
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normalList;
    std::vector<glm::vec2> uvList;
    std::vector<Color> colorList;
    std::vector<std::vector<std::uint32_t>> submeshes{1};
    Bounds box;
    unsigned changeCount = 1;
    std::uint64_t id = NextId();
};

/// Wavefront OBJ meshes. OBJ is right-handed with counter-clockwise faces; mirroring X and
/// reversing each face's corners turns it into the engine's left-handed, clockwise frame, so the
/// model looks the same from the same side. Each `usemtl` starts a sub-mesh.
template <>
struct ResourceLoader<Mesh> {
    static constexpr bool threadSafe = true;
    static std::vector<std::string> Extensions() { return {".obj"}; }
    static std::shared_ptr<Mesh> Load(const std::filesystem::path& file, std::string& error);
};

}  // namespace Engine

ENGINE_ENUM(Engine::PrimitiveType, {Engine::PrimitiveType::Sphere, "Sphere"}, {Engine::PrimitiveType::Capsule, "Capsule"},
            {Engine::PrimitiveType::Cylinder, "Cylinder"}, {Engine::PrimitiveType::Cube, "Cube"},
            {Engine::PrimitiveType::Plane, "Plane"}, {Engine::PrimitiveType::Quad, "Quad"});
