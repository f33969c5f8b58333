/*
 * Checks mesh geometry with plain arithmetic, without starting the app or a renderer. It covers
 * the winding and size of the built-in shapes, what a mesh keeps when it is handed bad indices,
 * bounds and normals after a rebuild, and a box carried through a matrix. Winding is judged by the
 * cross product of a triangle's edges, in vertex order.
 */
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Log.h"
#include "engine/render/Mesh.h"

namespace Engine {

TEST(MeshPrimitives, EveryFaceTurnsItsFrontOutward) {
    // The renderer culls back faces with clockwise fronts; a primitive wound the other way
    // would draw inside out.
    for (PrimitiveType type : {PrimitiveType::Cube, PrimitiveType::Sphere, PrimitiveType::Capsule, PrimitiveType::Cylinder}) {
        auto mesh = Mesh::CreatePrimitive(type);
        const auto& v = mesh->vertices();
        const auto& t = mesh->GetTriangles();
        ASSERT_FALSE(t.empty()) << mesh->name;
        glm::vec3 centre = mesh->bounds().center;
        for (std::size_t i = 0; i < t.size(); i += 3) {
            glm::vec3 a = v[t[i]], b = v[t[i + 1]], c = v[t[i + 2]];
            glm::vec3 front = glm::cross(b - a, c - a);
            // From the centre of the bounds to the middle of the triangle, which points outward
            // because these shapes are convex. Plane and Quad are not in the list: they are flat,
            // so the dot product would be 0 and fail the strict test.
            glm::vec3 outward = (a + b + c) / 3.0f - centre;
            ASSERT_GT(glm::dot(front, outward), 0.0f) << mesh->name << " triangle " << i / 3;
        }
    }
}

TEST(MeshPrimitives, SizesMatchTheirDescription) {
    struct Case {
        PrimitiveType type;
        glm::vec3 size;
    };
    for (Case c : {Case{PrimitiveType::Cube, {1, 1, 1}}, {PrimitiveType::Sphere, {1, 1, 1}}, {PrimitiveType::Capsule, {1, 2, 1}},
                   {PrimitiveType::Cylinder, {1, 2, 1}}, {PrimitiveType::Plane, {10, 0, 10}}, {PrimitiveType::Quad, {1, 1, 0}}}) {
        const Bounds& b = Mesh::Primitive(c.type)->bounds();
        EXPECT_NEAR(glm::length(b.center), 0.0f, 1e-5f) << static_cast<int>(c.type);
        for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(b.size()[axis], c.size[axis], 1e-4f) << static_cast<int>(c.type);
    }
    // The quad faces -Z, towards a camera that looks along +Z at it.
    EXPECT_LT(Mesh::Primitive(PrimitiveType::Quad)->normals().front().z, 0.0f);
}

TEST(Mesh, RefusesTrianglesThatPointPastTheVertices) {
    Mesh mesh;
    mesh.name = "Bad";
    mesh.SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}});
    mesh.SetTriangles({0, 1, 2});
    unsigned version = mesh.version();
    Log::SetPrintLevel(LogType::Exception);
    // Index 3 is one past the last vertex, 2. The next call has two indices, which make no whole
    // triangle. Both must leave the earlier triangle and the version as they were.
    mesh.SetTriangles({0, 1, 3});
    mesh.SetTriangles({0, 1});
    // The print level is shared by the whole process, so it goes back before the checks.
    Log::SetPrintLevel(LogType::Log);
    EXPECT_EQ(mesh.GetTriangles(), (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(mesh.version(), version);
}

TEST(Mesh, RebuildingKeepsBoundsAndNormalsInStep) {
    Mesh mesh;
    mesh.SetVertices({{0, 0, 0}, {0, 2, 0}, {2, 0, 0}});
    mesh.SetTriangles({0, 1, 2});
    mesh.RecalculateNormals();
    EXPECT_NEAR(mesh.normals()[0].z, -1.0f, 1e-5f);  // clockwise seen from -Z: the front faces -Z
    EXPECT_EQ(mesh.bounds().max(), glm::vec3(2, 2, 0));
    // The second, larger triangle shows up bounds left over from the first, which would still end
    // at 2.
    mesh.SetVertices({{0, 0, 0}, {0, 4, 0}, {4, 0, 0}});
    mesh.SetTriangles({0, 1, 2});
    EXPECT_EQ(mesh.bounds().max(), glm::vec3(4, 4, 0));
    mesh.Clear();
    EXPECT_EQ(mesh.vertexCount(), 0);
    EXPECT_TRUE(mesh.GetTriangles().empty());
}

TEST(Bounds, TransformedBoxHoldsTheTransformedCorners) {
    Bounds box{{1, 0, 0}, {1, 2, 3}};
    glm::mat4 m = glm::rotate(glm::translate(glm::mat4(1.0f), {5, 0, 0}), glm::radians(30.0f), glm::vec3(0, 1, 0));
    m = glm::scale(m, {2, 1, 1});
    Bounds out = box.Transformed(m);
    for (int i = 0; i < 8; ++i) {
        // The low three bits of i choose the sign on x, y and z: i = 5 (binary 101) gives +1, -1,
        // +1.
        glm::vec3 corner = box.center + box.extents * glm::vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
        glm::vec3 p = glm::vec3(m * glm::vec4(corner, 1.0f));
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_LE(p[axis], out.max()[axis] + 1e-4f);
            EXPECT_GE(p[axis], out.min()[axis] - 1e-4f);
        }
    }
}

}  // namespace Engine
