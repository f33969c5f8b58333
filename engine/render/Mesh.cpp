/*
 * Holds mesh data on the CPU and generates the primitive shapes. Changes to vertex data or
 * triangles raise a counter that tells the renderer to upload again, and triangle indices are
 * checked against the vertices present at that moment, so vertices must be set first. Primitives
 * are gathered in a Builder, which fixes the winding from the normals, and are then handed to a
 * mesh through the ordinary setters.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/core/Log.h"

namespace Engine {

// Expects lo <= hi on each axis, or the extents turn negative. Corners (0,0,0) and (2,4,6) give
// centre (1,2,3) and extents (1,2,3).
void Bounds::SetMinMax(const glm::vec3& lo, const glm::vec3& hi) {
    center = (lo + hi) * 0.5f;
    extents = (hi - lo) * 0.5f;
}

// A default box is a point at the origin, so growing one from scratch keeps the origin inside;
// start from the first point instead.
void Bounds::Encapsulate(const glm::vec3& point) { SetMinMax(glm::min(min(), point), glm::max(max(), point)); }

Bounds Bounds::Transformed(const glm::mat4& m) const {
    // Arvo's method: the world extents are the local extents through |rotation-scale|.
    glm::vec3 c = glm::vec3(m * glm::vec4(center, 1.0f));
    glm::mat3 a(m);
    glm::vec3 e(0.0f);
    // Column i is where local axis i ends up. A quarter turn about Z takes extents (1,2,0) to
    // (0,1,0) * 1 + (1,0,0) * 2 = (2,1,0).
    for (int i = 0; i < 3; ++i) e += glm::abs(a[i]) * extents[i];
    return {c, e};
}

// Atomic because mesh loading is declared thread-safe, so meshes may be constructed on several
// threads at once.
std::uint64_t Mesh::NextId() {
    static std::atomic<std::uint64_t> next{1};
    return next++;
}

// The id and change count take their default initializers: the copy is a new mesh to caches,
// starting at version 1.
Mesh::Mesh(const Mesh& other)
    : name(other.name), positions(other.positions), normalList(other.normalList), uvList(other.uvList),
      colorList(other.colorList), submeshes(other.submeshes), box(other.box) {}

void Mesh::Clear() {
    positions.clear();
    normalList.clear();
    uvList.clear();
    colorList.clear();
    // One empty sub-mesh remains, matching a newly constructed mesh.
    submeshes.assign(1, {});
    box = {};
    ++changeCount;
}

// Neither the bounds nor the existing indices are revisited, so after shrinking the vertex list
// set the triangles again before anything walks them.
void Mesh::SetVertices(const std::vector<glm::vec3>& values) {
    positions = values;
    ++changeCount;
}

void Mesh::SetNormals(const std::vector<glm::vec3>& values) {
    normalList = values;
    ++changeCount;
}

void Mesh::SetUVs(const std::vector<glm::vec2>& values) {
    uvList = values;
    ++changeCount;
}

void Mesh::SetColors(const std::vector<Color>& values) {
    colorList = values;
    ++changeCount;
}

// Shrinking discards the sub-meshes past the end and growing adds empty ones; a count below 1 is
// raised to 1.
void Mesh::SetSubMeshCount(int count) {
    submeshes.resize(static_cast<std::size_t>(std::max(count, 1)));
    ++changeCount;
}

// All checks run before the first write, so a refused call leaves the mesh and its version as they
// were.
void Mesh::SetTriangles(const std::vector<std::uint32_t>& triangles, int submesh, bool calculateBounds) {
    if (submesh < 0) {
        Log::Error("Mesh '" + name + "': sub-mesh index " + std::to_string(submesh) + " is negative");
        return;
    }
    if (triangles.size() % 3 != 0) {
        Log::Error("Mesh '" + name + "': " + std::to_string(triangles.size()) + " indices is not a whole number of triangles");
        return;
    }
    for (std::uint32_t index : triangles)
        if (index >= positions.size()) {
            Log::Error("Mesh '" + name + "': triangle index " + std::to_string(index) + " is out of range (" +
                       std::to_string(positions.size()) + " vertices)");
            return;
        }
    // Naming a sub-mesh past the end creates the ones between as empty: index 3 on a new mesh
    // makes four.
    if (static_cast<std::size_t>(submesh) >= submeshes.size()) submeshes.resize(static_cast<std::size_t>(submesh) + 1);
    submeshes[static_cast<std::size_t>(submesh)] = triangles;
    if (calculateBounds) RecalculateBounds();
    ++changeCount;
}

const std::vector<std::uint32_t>& Mesh::GetTriangles(int submesh) const {
    // The return type is a reference, so an invalid index needs an empty list that outlives the
    // call.
    static const std::vector<std::uint32_t> none;
    if (submesh < 0 || static_cast<std::size_t>(submesh) >= submeshes.size()) return none;
    return submeshes[static_cast<std::size_t>(submesh)];
}

// Covers all vertices, including those no triangle uses, and does not raise the version itself.
void Mesh::RecalculateBounds() {
    if (positions.empty()) {
        box = {};
        return;
    }
    glm::vec3 lo = positions[0], hi = positions[0];
    for (const glm::vec3& p : positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    box.SetMinMax(lo, hi);
}

// The cross products are summed unnormalized; their length is twice the triangle's area, so large
// triangles weigh more in a shared vertex's normal.
void Mesh::RecalculateNormals() {
    std::vector<glm::vec3> sums(positions.size(), glm::vec3(0.0f));
    for (const auto& triangles : submeshes)
        for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
            std::uint32_t a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
            // Clockwise front faces: (b - a) x (c - a) points out of the front.
            glm::vec3 n = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
            sums[a] += n;
            sums[b] += n;
            sums[c] += n;
        }
    // Unused vertices and cancelling faces leave a sum near zero, which cannot be normalized, so
    // they point up.
    for (glm::vec3& n : sums) n = glm::length(n) > 1e-12f ? glm::normalize(n) : glm::vec3(0.0f, 1.0f, 0.0f);
    normalList = std::move(sums);
    ++changeCount;
}

// --- primitives ------------------------------------------------------------------------------

namespace {
struct Builder {
    std::vector<glm::vec3> positions, normals;
    std::vector<glm::vec2> uvs;
    std::vector<std::uint32_t> indices;

    std::uint32_t Vertex(const glm::vec3& p, const glm::vec3& n, const glm::vec2& uv) {
        positions.push_back(p);
        normals.push_back(n);
        uvs.push_back(uv);
        return static_cast<std::uint32_t>(positions.size() - 1);
    }

    /// Adds the triangle so that it faces along the vertices' normals; drops degenerate ones.
    void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        glm::vec3 faceNormal = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
        // Lathe rings at a pole collapse to one point, so half the triangles there have no area
        // and end here.
        if (glm::dot(faceNormal, faceNormal) < 1e-14f) return;
        glm::vec3 outward = normals[a] + normals[b] + normals[c];
        // Swapping two corners reverses the winding, so callers may pass corners in either order
        // as long as the normals are right.
        if (glm::dot(faceNormal, outward) < 0.0f) std::swap(b, c);
        indices.insert(indices.end(), {a, b, c});
    }

    /// A flat square face: centre, outward normal, up axis, half size.
    void Face(const glm::vec3& center, const glm::vec3& normal, const glm::vec3& up, glm::vec2 half) {
        // Up must be a unit vector perpendicular to the normal, or the square is skewed or scaled.
        // For normal -Z and up +Y this gives +X.
        glm::vec3 right = glm::cross(normal, up);
        std::uint32_t bl = Vertex(center - right * half.x - up * half.y, normal, {0, 0});
        std::uint32_t br = Vertex(center + right * half.x - up * half.y, normal, {1, 0});
        std::uint32_t tr = Vertex(center + right * half.x + up * half.y, normal, {1, 1});
        std::uint32_t tl = Vertex(center - right * half.x + up * half.y, normal, {0, 1});
        Triangle(tl, tr, br);
        Triangle(tl, br, bl);
    }

    /// A surface of revolution about Y through the profile points (radius, height) with their
    /// profile normals (radial, vertical).
    void Lathe(const std::vector<glm::vec2>& profile, const std::vector<glm::vec2>& profileNormals, int segments) {
        // Builds segments + 1 vertices per ring: the last repeats the first position with u = 1
        // instead of 0, so the texture does not run backwards across the seam. The profile needs
        // at least two points, as v divides by rings - 1.
        auto first = static_cast<std::uint32_t>(positions.size());
        const int rings = static_cast<int>(profile.size());
        for (int i = 0; i < rings; ++i)
            for (int j = 0; j <= segments; ++j) {
                float u = static_cast<float>(j) / segments;
                float phi = u * glm::two_pi<float>();
                glm::vec3 radial(std::cos(phi), 0.0f, std::sin(phi));
                glm::vec3 p = radial * profile[i].x + glm::vec3(0.0f, profile[i].y, 0.0f);
                glm::vec3 n = glm::normalize(radial * profileNormals[i].x + glm::vec3(0.0f, profileNormals[i].y, 0.0f));
                Vertex(p, n, {u, 1.0f - static_cast<float>(i) / (rings - 1)});
            }
        // With 24 segments a ring takes 25 vertices, so at(1, 0) is first + 25.
        auto at = [&](int i, int j) { return first + static_cast<std::uint32_t>(i * (segments + 1) + j); };
        for (int i = 0; i + 1 < rings; ++i)
            for (int j = 0; j < segments; ++j) {
                Triangle(at(i, j), at(i, j + 1), at(i + 1, j + 1));
                Triangle(at(i, j), at(i + 1, j + 1), at(i + 1, j));
            }
    }

    void Disc(float y, float radius, const glm::vec3& normal, int segments) {
        // The disc gets its own vertices, even where its rim meets a lathed side, because the flat
        // normal must not blend with the radial one.
        std::uint32_t centre = Vertex({0.0f, y, 0.0f}, normal, {0.5f, 0.5f});
        std::vector<std::uint32_t> rim;
        for (int j = 0; j <= segments; ++j) {
            float phi = static_cast<float>(j) / segments * glm::two_pi<float>();
            glm::vec2 c(std::cos(phi), std::sin(phi));
            rim.push_back(Vertex({c.x * radius, y, c.y * radius}, normal, c * 0.5f + 0.5f));
        }
        for (int j = 0; j < segments; ++j) Triangle(centre, rim[j], rim[j + 1]);
    }

    void Hemisphere(float centreY, float radius, bool top, int rings, std::vector<glm::vec2>& profile,
                    std::vector<glm::vec2>& profileNormals) {
        for (int i = 0; i <= rings; ++i) {
            float t = static_cast<float>(i) / rings;
            // The angle runs from the pole to the equator for the top half and on to the lower
            // pole for the bottom, so appending top then bottom gives one profile from high to
            // low.
            float theta = top ? t * glm::half_pi<float>() : glm::half_pi<float>() + t * glm::half_pi<float>();
            glm::vec2 n(std::sin(theta), std::cos(theta));
            profile.push_back({n.x * radius, centreY + n.y * radius});
            profileNormals.push_back(n);
        }
    }
};
}  // namespace

std::shared_ptr<Mesh> Mesh::CreatePrimitive(PrimitiveType type) {
    Builder b;
    auto mesh = std::make_shared<Mesh>();
    constexpr int kSegments = 24;
    switch (type) {
        case PrimitiveType::Cube: {
            const glm::vec3 axes[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
            for (const glm::vec3& n : axes) {
                // Up may not be parallel to the normal, so the two Y faces use Z.
                glm::vec3 up = std::abs(n.y) > 0.5f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
                b.Face(n * 0.5f, n, up, {0.5f, 0.5f});
            }
            mesh->name = "Cube";
            break;
        }
        case PrimitiveType::Sphere: {
            std::vector<glm::vec2> profile, normals;
            b.Hemisphere(0.0f, 0.5f, true, 8, profile, normals);
            // Both halves contain the equator; dropping one copy leaves 8 + 9 = 17 rings.
            profile.pop_back();
            normals.pop_back();
            b.Hemisphere(0.0f, 0.5f, false, 8, profile, normals);
            b.Lathe(profile, normals, kSegments);
            mesh->name = "Sphere";
            break;
        }
        case PrimitiveType::Capsule: {
            std::vector<glm::vec2> profile, normals;
            b.Hemisphere(0.5f, 0.5f, true, 6, profile, normals);
            // Here both equators stay, at heights 0.5 and -0.5, and the lathe joins them into the
            // straight side.
            b.Hemisphere(-0.5f, 0.5f, false, 6, profile, normals);
            b.Lathe(profile, normals, kSegments);
            mesh->name = "Capsule";
            break;
        }
        case PrimitiveType::Cylinder:
            b.Lathe({{0.5f, 1.0f}, {0.5f, -1.0f}}, {{1.0f, 0.0f}, {1.0f, 0.0f}}, kSegments);
            b.Disc(1.0f, 0.5f, {0, 1, 0}, kSegments);
            b.Disc(-1.0f, 0.5f, {0, -1, 0}, kSegments);
            mesh->name = "Cylinder";
            break;
        case PrimitiveType::Plane:
            b.Face({0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {5.0f, 5.0f});
            mesh->name = "Plane";
            break;
        case PrimitiveType::Quad:
            b.Face({0, 0, 0}, {0, 0, -1}, {0, 1, 0}, {0.5f, 0.5f});
            mesh->name = "Quad";
            break;
    }
    // Vertices go in before the triangles, whose indices are checked against them; SetTriangles
    // also computes the bounds.
    mesh->SetVertices(b.positions);
    mesh->SetNormals(b.normals);
    mesh->SetUVs(b.uvs);
    mesh->SetTriangles(b.indices);
    return mesh;
}

std::shared_ptr<const Mesh> Mesh::Primitive(PrimitiveType type) {
    // Indexed by the enum's value, so a new shape needs a larger array.
    static std::array<std::shared_ptr<const Mesh>, 6> shared;
    auto& slot = shared[static_cast<std::size_t>(type)];
    if (!slot) slot = CreatePrimitive(type);
    return slot;
}

}  // namespace Engine
