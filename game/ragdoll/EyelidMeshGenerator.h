#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/render/Mesh.h"

namespace Game {

/// Builds an eyelid as a unit spherical shell around the polar axis x with a wedge-shaped opening
/// of `openingAngle` centred on +z. Rebuilt when enabled and when the opening is set to an angle
/// at least `kVisibleStepDegrees` from the built one (or to fully closed or open), so the eye may
/// set it every frame. A headless world draws nothing, so there the rebuild waits until the mesh
/// is asked for.
class EyelidMeshGenerator final : public Engine::Component {
public:
    // Settings
    float openingAngle = 60.0f;  ///< width of the uncovered wedge, degrees, 0..360
    int polarSegments = 16;      ///< rings from pole to pole (at least 2 are used)
    int azimuthSegments = 32;    ///< intervals across the covered sweep (at least 2 are used)

    /// Openings nearer than this to the built one look the same.
    static constexpr float kVisibleStepDegrees = 0.25f;

    /// Clamps to [0, 360] and rebuilds when the change is visible.
    void SetOpeningAngle(float degrees);
    /// Makes the mesh on first use, builds it and hands it to the object's MeshFilter if any.
    void Rebuild();

    /// The generated mesh ("Procedural Eyelid Mesh") showing the last opening set; null before
    /// the first rebuild.
    const Engine::Mesh* mesh();

    void OnEnable() override;
    void Describe(Engine::Fields& f) override;

private:
    void BuildSphericalEyelid();

    std::shared_ptr<Engine::Mesh> generatedMesh;
    float builtAngle = -1.0f;  ///< the opening the mesh shows
    bool rebuildPending = false;  ///< a visible change waits for the mesh to be asked for (headless)
    // Kept between rebuilds so an animated opening only rewrites positions and normals.
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uvs;
    std::vector<std::uint32_t> triangles;
};

}  // namespace Game
