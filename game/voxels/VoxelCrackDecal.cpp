/*
 * Projects a hit onto one face of a voxel's box and works out, in the voxel's local units, which
 * part of a square decal fits there. The hit direction picks the face, the two remaining axes are
 * clipped separately, and only then is the template copied. The clipped widths drive both the
 * decal's scale and its texture crop, so the two must change together.
 */
#include "game/voxels/VoxelCrackDecal.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"
#include "engine/resources/Template.h"

namespace Game {

namespace {

// Below this a clipped decal side is treated as gone.
constexpr float kMinimumWidth = 0.00001f;
// Keeps the local sizes finite on a voxel scaled flat along an axis.
constexpr float kMinimumScale = 0.0001f;

glm::vec3 Axis(int index) {
    glm::vec3 axis(0.0f);
    axis[index] = 1.0f;
    return axis;
}

}  // namespace

int VoxelCrackDecal::BaseMapStId() {
    static const int id = Engine::Shader::PropertyToID("_BaseMap_ST");
    return id;
}

// One block serves all calls, so its contents mean nothing between them; Spawn refills it from the
// renderer before use.
Engine::MaterialPropertyBlock& VoxelCrackDecal::TempMpb() {
    static Engine::MaterialPropertyBlock block;
    return block;
}

int VoxelCrackDecal::DominantAxis(const glm::vec3& d) {
    glm::vec3 a = glm::abs(d);
    if (a.x >= a.y && a.x >= a.z) return 0;
    return a.y >= a.z ? 1 : 2;
}

Engine::GameObject* VoxelCrackDecal::Spawn(const std::shared_ptr<const Engine::Template>& decalTemplate,
                                           Engine::Transform* voxel, const Engine::BoxCollider* box,
                                           const glm::vec3& hitPoint, const glm::vec3& hitDir, float surfaceOffset,
                                           const glm::vec2& worldSizeRange) {
    if (!decalTemplate || !voxel || !box) return nullptr;

    // Only the rotation is undone, not the scale, so a stretched voxel does not bend the direction
    // towards another axis.
    const glm::vec3 d = glm::inverse(voxel->rotation()) * hitDir;
    const int D = DominantAxis(d);
    const float w = d[D];
    // The other two axes follow in cyclic order: D = 1 (y) gives U = 2 (z) and V = 0 (x).
    const int U = (D + 1) % 3, V = (D + 2) % 3;

    const glm::vec3 half = box->size() * 0.5f;
    const glm::vec3 c = box->center();
    const glm::vec3 p = voxel->InverseTransformPoint(hitPoint) - c;
    const glm::vec3 scale = voxel->lossyScale();

    const float s = Engine::Random::Range(worldSizeRange.x, worldSizeRange.y);
    // Turns the world size into local units: 0.1 m on an axis scaled 0.2 is 0.5 of a unit.
    const float tU = s / std::max(std::abs(scale[U]), kMinimumScale);
    const float tV = s / std::max(std::abs(scale[V]), kMinimumScale);

    const float uLow = p[U] - tU / 2.0f, uHigh = p[U] + tU / 2.0f;
    // With tU 0.5, a hit at 0.4 and a half size of 0.5, the span 0.15 to 0.65 is cut to 0.15 to
    // 0.5, a width of 0.35. A hit too far outside the face gives a negative width, which the next
    // check also rejects.
    const float uMin = std::max(uLow, -half[U]), uMax = std::min(uHigh, half[U]);
    const float widthU = uMax - uMin;
    if (widthU <= kMinimumWidth) return nullptr;
    const float vLow = p[V] - tV / 2.0f, vHigh = p[V] + tV / 2.0f;
    const float vMin = std::max(vLow, -half[V]), vMax = std::min(vHigh, half[V]);
    const float widthV = vMax - vMin;
    if (widthV <= kMinimumWidth) return nullptr;

    // A hit travelling towards +D strikes the −D face.
    const float g = w > 0.0f ? -1.0f : 1.0f;
    glm::vec3 local = c;
    local[D] += g * (half[D] + surfaceOffset / std::max(std::abs(scale[D]), kMinimumScale));
    local[U] += (uMin + uMax) / 2.0f;
    local[V] += (vMin + vMax) / 2.0f;
    const glm::quat rotation = Engine::Math::LookRotation(g * Axis(D), Axis(V));

    Engine::GameObject* decal = Engine::Instantiate(decalTemplate, voxel);
    decal->transform()->SetLocalPositionAndRotation(local, rotation);
    decal->transform()->SetLocalScale({widthU, widthV, 1.0f});

    if (auto* renderer = decal->GetComponentInChildren<Engine::MeshRenderer>(true)) {
        // U runs mirrored on a negative face, so the crop counts from the other end. The 0.35 wide
        // example shows 0.7 of the texture, from offset 0 when g is 1 and from 0.3 when g is -1.
        const float offsetU = g > 0.0f ? (uMin - uLow) / tU : (uHigh - uMax) / tU;
        Engine::MaterialPropertyBlock& block = TempMpb();
        renderer->GetPropertyBlock(block);
        block.SetVector(BaseMapStId(), {widthU / tU, widthV / tV, offsetU, (vMin - vLow) / tV});
        renderer->SetPropertyBlock(block);
    }
    return decal;
}

}  // namespace Game
