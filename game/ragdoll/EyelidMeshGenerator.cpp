/*
 * Generates a spherical shell with a wedge left out and reshapes it as the opening changes.
 * SetOpeningAngle decides whether a change deserves a rebuild and whether that may wait; Rebuild
 * creates the mesh if needed, fills it and records the angle it shows. A postponed rebuild is made
 * up for in mesh(), so readers should go through it and not hold on to an older result.
 */
#include "game/ragdoll/EyelidMeshGenerator.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"
#include "engine/resources/Fields.h"

namespace Game {

ENGINE_COMPONENT(EyelidMeshGenerator);

void EyelidMeshGenerator::Describe(Engine::Fields& f) {
    f("openingAngle", openingAngle)("polarSegments", polarSegments)("azimuthSegments", azimuthSegments);
}

void EyelidMeshGenerator::OnEnable() { Rebuild(); }

void EyelidMeshGenerator::SetOpeningAngle(float degrees) {
    openingAngle = std::clamp(degrees, 0.0f, 360.0f);
    // The eye sets its opening every frame; a change too small to see keeps the mesh, but the
    // fully closed and fully open ends are always built exactly.
    const bool atEnd = openingAngle == 0.0f || openingAngle == 360.0f;
    // Measured from the built angle, not from the last request, so slow drift adds up: after a
    // build at 60, requests for 60.1 and 60.2 are skipped and 60.3 rebuilds.
    const float moved = std::abs(openingAngle - builtAngle);
    if (generatedMesh && (moved == 0.0f || (!atEnd && moved < kVisibleStepDegrees))) return;
    // Only an existing mesh may be left out of date; the first one is built even when headless.
    // The new angle is already stored, so the later rebuild uses the latest request.
    if (generatedMesh && world() && world()->headless) {
        rebuildPending = true;
        return;
    }
    Rebuild();
}

const Engine::Mesh* EyelidMeshGenerator::mesh() {
    if (rebuildPending) Rebuild();
    return generatedMesh.get();
}

void EyelidMeshGenerator::Rebuild() {
    if (!generatedMesh) {
        // Made at run time and never loaded from a path, so a saved scene holds no reference to it.
        generatedMesh = std::make_shared<Engine::Mesh>();
        generatedMesh->name = "Procedural Eyelid Mesh";
    }
    BuildSphericalEyelid();
    builtAngle = openingAngle;
    rebuildPending = false;
    // The filter shares this one mesh object, so later rebuilds change it in place and need no new
    // assignment.
    if (auto* filter = gameObject()->GetComponent<Engine::MeshFilter>(); filter && filter->sharedMesh != generatedMesh)
        filter->SetMesh(generatedMesh);
}

void EyelidMeshGenerator::BuildSphericalEyelid() {
    const float halfOpening = glm::radians(openingAngle) * 0.5f;
    // An opening of 60 degrees leaves a sweep of 300: phi runs from 30 to 330, and the gap lies
    // around phi 0, which is +z.
    const float sweep = glm::two_pi<float>() - 2.0f * halfOpening;
    if (sweep <= 1e-5f) {
        // Fully open: nothing covers the eye. The buffers go too, so the next closed opening
        // sets triangles and texture coordinates again on the cleared mesh.
        generatedMesh->Clear();
        positions.clear();
        normals.clear();
        uvs.clear();
        triangles.clear();
        return;
    }

    const int rings = polarSegments >= 3 ? polarSegments : 2;
    const int intervals = azimuthSegments >= 3 ? azimuthSegments : 2;
    // One more row and column than there are cells, because both ends need vertices. The default
    // 16 by 32 cells take 17 x 33 = 561 vertices and 3072 indices.
    const std::size_t vertexCount = static_cast<std::size_t>(rings + 1) * static_cast<std::size_t>(intervals + 1);
    const std::size_t indexCount = 6u * static_cast<std::size_t>(rings) * static_cast<std::size_t>(intervals);
    const bool sameLayout = positions.size() == vertexCount && triangles.size() == indexCount;
    if (!sameLayout) {
        positions.assign(vertexCount, glm::vec3(0.0f));
        normals.assign(vertexCount, glm::vec3(0.0f));
        uvs.assign(vertexCount, glm::vec2(0.0f));
        triangles.assign(indexCount, 0u);
    }

    for (int i = 0; i <= rings; ++i) {
        const float theta = static_cast<float>(i) * glm::pi<float>() / static_cast<float>(rings);
        const float cosTheta = std::cos(theta), sinTheta = std::sin(theta);
        for (int j = 0; j <= intervals; ++j) {
            const float t = static_cast<float>(j) / static_cast<float>(intervals);
            const float phi = halfOpening + sweep * t;
            const std::size_t index = static_cast<std::size_t>(i) * static_cast<std::size_t>(intervals + 1) +
                                      static_cast<std::size_t>(j);
            // On a unit sphere centred at the origin the position is also the outward normal.
            // Theta 90 and phi 30 degrees give about (0, 0.5, 0.87).
            const glm::vec3 onSphere{cosTheta, sinTheta * std::sin(phi), sinTheta * std::cos(phi)};
            positions[index] = onSphere;
            normals[index] = onSphere;
            // These depend on the grid alone, not on the opening, so an animated lid keeps them.
            if (!sameLayout) uvs[index] = {t, static_cast<float>(i) / static_cast<float>(rings)};
        }
    }

    if (sameLayout) {
        generatedMesh->SetVertices(positions);
        generatedMesh->SetNormals(normals);
    } else {
        std::size_t n = 0;
        const auto stride = static_cast<std::uint32_t>(intervals + 1);
        for (int i = 0; i < rings; ++i) {
            for (int k = 0; k < intervals; ++k) {
                // Each cell is split along the diagonal from e to e + stride + 1. With 32
                // intervals the stride is 33, and the first cell gives 0, 1, 34 and 0, 34, 33.
                const std::uint32_t e = static_cast<std::uint32_t>(i) * stride + static_cast<std::uint32_t>(k);
                triangles[n++] = e;
                triangles[n++] = e + 1;
                triangles[n++] = e + stride + 1;
                triangles[n++] = e;
                triangles[n++] = e + stride + 1;
                triangles[n++] = e + stride;
            }
        }
        // Cleared first so that old triangles never point at vertices a smaller grid no longer
        // has.
        generatedMesh->Clear();
        generatedMesh->SetVertices(positions);
        generatedMesh->SetNormals(normals);
        generatedMesh->SetUVs(uvs);
        generatedMesh->SetTriangles(triangles, 0, false);
    }
    // Needed on both paths, as moving the wedge's edges can change the extent of the shell.
    generatedMesh->RecalculateBounds();
}

}  // namespace Game
