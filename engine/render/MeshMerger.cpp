/*
 * Transforms parts into world space and joins them into a pooled mesh. The scratch arrays are
 * filled first and compared with what the next pool slot already holds, so only a real difference
 * touches that mesh and its version. Slots match up between frames when merges are requested in
 * the same order.
 */
#include "engine/render/MeshMerger.h"

namespace Engine {

namespace {
/// The inverse transpose of `m` up to a positive scale, as the lit shaders use it for normals.
glm::mat3 NormalMatrix(const glm::mat3& m) {
    // For a scale of (2,1,1) the cofactors are (1,2,2), twice the inverse transpose (0.5,1,1).
    glm::mat3 cofactor(glm::cross(m[1], m[2]), glm::cross(m[2], m[0]), glm::cross(m[0], m[1]));
    // A mirroring transform has a negative determinant, which would flip the normals inward.
    return glm::dot(m[0], cofactor[0]) < 0.0f ? -cofactor : cofactor;
}
}  // namespace

bool MeshMerger::Mergeable(const Mesh& mesh) { return mesh.subMeshCount() == 1 && mesh.vertexCount() <= kMaxVertices; }

const Mesh* MeshMerger::Merge(const std::vector<Part>& parts) {
    positions.clear();
    normals.clear();
    uvs.clear();
    colors.clear();
    triangles.clear();
    for (const Part& part : parts) {
        const Mesh& mesh = *part.mesh;
        const auto base = static_cast<std::uint32_t>(positions.size());
        const glm::mat3 normalMatrix = NormalMatrix(glm::mat3(part.localToWorld));
        const auto count = static_cast<std::size_t>(mesh.vertexCount());
        for (std::size_t i = 0; i < count; ++i) {
            positions.push_back(glm::vec3(part.localToWorld * glm::vec4(mesh.vertices()[i], 1.0f)));
            // Missing attributes get defaults to keep the arrays equally long.
            normals.push_back(normalMatrix * (i < mesh.normals().size() ? mesh.normals()[i] : glm::vec3(0.0f, 1.0f, 0.0f)));
            uvs.push_back(i < mesh.uv().size() ? mesh.uv()[i] : glm::vec2(0.0f));
            colors.push_back(i < mesh.colors().size() ? mesh.colors()[i] : Color::White());
        }
        // After a part of 4 vertices, the next part's index 0 becomes 4.
        for (std::uint32_t index : mesh.GetTriangles(0)) triangles.push_back(base + index);
    }
    if (used == pool.size()) {
        pool.push_back(std::make_shared<Mesh>());
        pool.back()->name = "Merged";
    }
    Mesh& merged = *pool[used++];
    const bool same = merged.vertices() == positions && merged.normals() == normals && merged.uv() == uvs &&
                      merged.colors() == colors && merged.GetTriangles(0) == triangles;
    if (same) return &merged;
    merged.Clear();
    merged.SetVertices(positions);
    merged.SetNormals(normals);
    merged.SetUVs(uvs);
    merged.SetColors(colors);
    // Bounds are not computed, so the merged mesh keeps the empty box from Clear.
    merged.SetTriangles(triangles, 0, false);
    return &merged;
}

}  // namespace Engine
