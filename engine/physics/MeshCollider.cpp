/*
 * Turns a shared mesh into static collision geometry and answers nearest-point queries on the same
 * triangles. BuildTriangles scales the vertices, joins the submeshes into one index list and
 * describes both arrays to Bullet by pointer. CreateShape wraps that data in a BVH shape that
 * shares its ownership and also leaves it in the cache. ClosestPointInFrame reads the cache,
 * rebuilding it first when the scale, the mesh or the mesh version differs.
 */
#include "engine/physics/MeshCollider.h"

#include <limits>

#include <btBulletDynamicsCommon.h>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/RenderAssets.h"
#include "engine/resources/Fields.h"

namespace Engine {

ENGINE_COMPONENT(MeshCollider);

/// The mesh's triangles at the collider's scale, in the layout Bullet reads in place.
struct MeshCollider::TriangleData {
    std::vector<float> vertices;  ///< x, y, z per vertex
    std::vector<int> indices;     ///< three per triangle
    // Holds raw pointers into the two vectors above, so neither may grow or be replaced once
    // BuildTriangles has filled them.
    btTriangleIndexVertexArray array;
    glm::vec3 scale{0.0f};
    unsigned meshVersion = 0;
    // Compared by address to notice a swapped mesh; it is not dereferenced and keeps nothing
    // alive.
    const Mesh* source = nullptr;

    glm::vec3 Vertex(int index) const {
        const float* v = &vertices[static_cast<std::size_t>(index) * 3];
        return {v[0], v[1], v[2]};
    }
};

namespace {

/// Nearest point of triangle abc to p (Ericson, Real-Time Collision Detection, 5.1.5).
glm::vec3 ClosestOnTriangle(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
    glm::vec3 ab = b - a, ac = c - a, ap = p - a;
    float d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f) return a;
    glm::vec3 bp = p - b;
    float d3 = glm::dot(ab, bp), d4 = glm::dot(ac, bp);
    if (d3 >= 0.0f && d4 <= d3) return b;
    float vc = d1 * d4 - d3 * d2;
    // Edge ab is nearest. With a (0,0,0), b (1,0,0), c (0,1,0) and p (0.25,-1,0), d1 is 0.25 and
    // d3 is -0.75, so the result lies 0.25 of the way along ab.
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) return a + ab * (d1 / (d1 - d3));
    glm::vec3 cp = p - c;
    float d5 = glm::dot(ab, cp), d6 = glm::dot(ac, cp);
    if (d6 >= 0.0f && d5 <= d6) return c;
    float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) return a + ac * (d2 / (d2 - d6));
    float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    float denominator = 1.0f / (va + vb + vc);
    return a + ab * (vb * denominator) + ac * (vc * denominator);
}

}  // namespace

MeshCollider::MeshCollider() = default;
MeshCollider::~MeshCollider() = default;

void MeshCollider::SetSharedMesh(std::shared_ptr<const Mesh> value) {
    mesh = std::move(value);
    // The cache needs no reset here, because ClosestPointInFrame compares its source with the
    // current mesh.
    ShapeChanged();
}

void MeshCollider::Describe(Fields& f) {
    DescribeBase(f);
    f("sharedMesh", mesh);
}

std::shared_ptr<MeshCollider::TriangleData> MeshCollider::BuildTriangles(const glm::vec3& scale) const {
    auto data = std::make_shared<TriangleData>();
    data->scale = scale;
    data->source = mesh.get();
    if (!mesh) return data;
    data->meshVersion = mesh->version();
    for (const glm::vec3& v : mesh->vertices()) {
        glm::vec3 scaled = v * scale;
        data->vertices.insert(data->vertices.end(), {scaled.x, scaled.y, scaled.z});
    }
    for (int s = 0; s < mesh->subMeshCount(); ++s) {
        const auto& list = mesh->GetTriangles(s);
        // Leftover indices that do not complete a triangle are dropped: a list of 7 yields two
        // triangles.
        for (std::size_t i = 0; i + 2 < list.size(); i += 3)
            data->indices.insert(data->indices.end(),
                                 {static_cast<int>(list[i]), static_cast<int>(list[i + 1]), static_cast<int>(list[i + 2])});
    }
    // Without triangles no part is added to the array, and callers must test the indices before
    // handing it to Bullet.
    if (data->indices.empty()) return data;
    btIndexedMesh part;
    part.m_numTriangles = static_cast<int>(data->indices.size() / 3);
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(data->indices.data());
    part.m_triangleIndexStride = 3 * sizeof(int);
    part.m_numVertices = static_cast<int>(data->vertices.size() / 3);
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(data->vertices.data());
    part.m_vertexStride = 3 * sizeof(float);
    part.m_indexType = PHY_INTEGER;
    part.m_vertexType = PHY_FLOAT;
    data->array.addIndexedMesh(part, PHY_INTEGER);
    return data;
}

namespace {

/// A BVH triangle mesh that keeps the triangles it reads alive for as long as it exists.
struct TriangleHolder {
    std::shared_ptr<void> data;
};
// TriangleHolder is the first base, so the triangles exist before the Bullet base builds its BVH
// from them and are released only after that base is destroyed.
class OwningMeshShape final : private TriangleHolder, public btBvhTriangleMeshShape {
public:
    OwningMeshShape(std::shared_ptr<void> triangles, btStridingMeshInterface* array)
        : TriangleHolder{std::move(triangles)}, btBvhTriangleMeshShape(array, true) {}
};

}  // namespace

std::unique_ptr<btCollisionShape> MeshCollider::CreateShape(const glm::vec3& scale) const {
    auto data = BuildTriangles(scale);
    cache = data;
    if (data->indices.empty()) {
        Log::Warning(gameObject(), "[Physics] MeshCollider on '" + gameObject()->name +
                                       "' has no mesh with triangles; it collides with nothing");
        return std::make_unique<btEmptyShape>();
    }
    // The address is taken before data is moved from; it stays valid because the move transfers
    // ownership and leaves the TriangleData where it is.
    btStridingMeshInterface* array = &data->array;
    return std::make_unique<OwningMeshShape>(std::move(data), array);
}

glm::vec3 MeshCollider::ClosestPointInFrame(const glm::vec3& point, const glm::vec3& scale) const {
    if (!cache || cache->scale != scale || cache->source != mesh.get() || (mesh && cache->meshVersion != mesh->version()))
        cache = BuildTriangles(scale);
    // With no triangles the query point itself is returned.
    glm::vec3 best = point;
    float bestDistance = std::numeric_limits<float>::infinity();
    const auto& indices = cache->indices;
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        glm::vec3 q = ClosestOnTriangle(point, cache->Vertex(indices[i]), cache->Vertex(indices[i + 1]),
                                        cache->Vertex(indices[i + 2]));
        // Squared distances order the same way as distances, so no square root is needed.
        float d = glm::dot(q - point, q - point);
        if (d < bestDistance) {
            bestDistance = d;
            best = q;
        }
    }
    return best;
}

float MeshCollider::InnerRadius(const glm::vec3&) const { return 0.0f; }
float MeshCollider::Volume(const glm::vec3&) const { return 0.0f; }

}  // namespace Engine
