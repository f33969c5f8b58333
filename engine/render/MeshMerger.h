#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/Mesh.h"

namespace Engine {

/// Joins small meshes that draw with the same material state into one world-space mesh, so a
/// crowd of one-off meshes (eyelids, particle systems) costs one draw call in place of one each.
/// Merged meshes are pooled in the order they are asked for and keep their contents when a
/// merge comes out the same, so a scene that does not change uploads nothing.
class MeshMerger {
public:
    /// Meshes up to this many vertices are worth copying on the CPU rather than drawing alone
    /// (a particle system of a thousand quads, which it builds on the CPU anyway, still fits).
    static constexpr int kMaxVertices = 4096;

    struct Part {
        const Mesh* mesh = nullptr;
        glm::mat4 localToWorld{1.0f};
    };

    /// True for a mesh `Merge` accepts: one sub-mesh, at most kMaxVertices vertices.
    static bool Mergeable(const Mesh& mesh);

    /// Starts a frame: the pool is handed out again from its first mesh.
    void BeginFrame() { used = 0; }
    /// The parts as one mesh in world space, in part order; valid until the next BeginFrame.
    const Mesh* Merge(const std::vector<Part>& parts);

private:
    std::vector<std::shared_ptr<Mesh>> pool;
    std::size_t used = 0;
    std::vector<glm::vec3> positions, normals;
    std::vector<glm::vec2> uvs;
    std::vector<Color> colors;
    std::vector<std::uint32_t> triangles;
};

}  // namespace Engine
