/*
 * Builds a burst of small physics cubes inside a box and throws them mostly upwards.
 * VoxelDebrisBurst fills in the box and material from a voxel, callers adjust the rest of the
 * request, and SpawnDebrisBurst carries it out. All random values come from the shared generator,
 * so adding, dropping or reordering a draw changes the results of those after it.
 */
#include "game/voxels/VoxelDebrisBurst.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/LayerFields.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/resources/Fields.h"

namespace Game {

namespace {

// A zero vector comes back as zero instead of being divided by its length, which would give NaN.
glm::vec3 NormalizedOrZero(const glm::vec3& v) {
    float length = glm::length(v);
    return length > 0.0f ? v / length : glm::vec3(0.0f);
}

}  // namespace

std::vector<Engine::GameObject*> SpawnDebrisBurst(const DebrisBurstRequest& request, const DebrisBurstSettings& s) {
    std::vector<Engine::GameObject*> cubes;
    if (request.count <= 0) return cubes;
    cubes.reserve(static_cast<std::size_t>(request.count));
    Engine::RandomGenerator& random = Engine::Random::Shared();
    Engine::World& world = Engine::World::Current();
    const glm::vec3 center = request.region.center;
    const glm::vec3 half = request.region.extents;
    // Sorting the two sizes lets settings with minimum and maximum swapped still give a valid
    // range.
    const float smallest = std::min(s.minDebrisSize, s.maxDebrisSize);
    const float largest = std::max(s.minDebrisSize, s.maxDebrisSize);

    for (int i = 0; i < request.count; ++i) {
        Engine::GameObject* cube = world.CreateObject("Debris");
        cube->SetLayer(s.debrisLayer);
        cube->AddComponent<Engine::MeshFilter>()->primitive = "Cube";
        auto* renderer = cube->AddComponent<Engine::MeshRenderer>();
        if (request.material) renderer->SetSharedMaterial(request.material);
        if (!request.castShadows) renderer->shadowCastingMode = Engine::ShadowCastingMode::Off;

        float x = random.Range(-half.x, half.x);
        float y = random.Range(-half.y, half.y);
        float z = random.Range(-half.z, half.z);
        glm::quat rotation = random.Rotation();
        float scale = random.Range(smallest, largest);
        cube->transform()->SetPositionAndRotation(center + glm::vec3(x, y, z), rotation);
        cube->transform()->SetLocalScale(glm::vec3(scale));
        // Parented after the pose is set and with the world pose kept, so the parent's own
        // position and scale do not shift the cube.
        if (request.parent) cube->transform()->SetParent(request.parent, true);

        glm::vec3 direction = NormalizedOrZero(random.InsideUnitSphere());
        // Folding y to its absolute value keeps the cube in the upper half, and the bias then
        // tilts it further up. With a bias of 0.3, (0.6, -0.8, 0) becomes (0.6, 1.1, 0), or about
        // (0.48, 0.88, 0) once normalized.
        direction.y = std::abs(direction.y) + s.upwardBias;
        direction = NormalizedOrZero(direction);

        if (request.keepCollider) cube->AddComponent<Engine::BoxCollider>()->SetExcludeLayers(request.excludeLayers);
        auto* body = cube->AddComponent<Engine::RigidBody>();
        body->AddForce(direction * random.Range(s.minForce, s.maxForce), Engine::ForceMode::Impulse);
        // The vector is not normalized, so the spin strength varies from cube to cube up to
        // angularImpulse. Without spin this draw is skipped, which shifts the random sequence for
        // the next cube.
        if (s.angularImpulse > 0.0f)
            body->AddTorque(random.InsideUnitSphere() * s.angularImpulse, Engine::ForceMode::Impulse);
        if (s.debrisLifetime > 0.0f) world.Destroy(cube, s.debrisLifetime);
        cubes.push_back(cube);
    }
    return cubes;
}

DebrisBurstRequest VoxelDebrisBurst(const Engine::GameObject& voxel, int count) {
    DebrisBurstRequest burst;
    burst.count = count;
    const Engine::Transform& t = *voxel.transform();
    // A mirrored voxel has a negative scale, and the absolute value keeps the half sizes positive:
    // a scale of (0.2, -0.4, 0.2) gives (0.1, 0.2, 0.1). The voxel's rotation is not applied to
    // this box.
    burst.region = {t.position(), glm::abs(t.lossyScale()) * 0.5f};
    if (auto* renderer = voxel.GetComponent<Engine::MeshRenderer>()) burst.material = renderer->sharedMaterial();
    return burst;
}

void DescribeDebrisBurst(Engine::Fields& f, DebrisBurstSettings& s) {
    f("minDebrisSize", s.minDebrisSize)("maxDebrisSize", s.maxDebrisSize)("minForce", s.minForce)(
        "maxForce", s.maxForce)("upwardBias", s.upwardBias)("angularImpulse", s.angularImpulse)(
        "debrisLayer", s.debrisLayer)("debrisLifetime", s.debrisLifetime);
}

}  // namespace Game
