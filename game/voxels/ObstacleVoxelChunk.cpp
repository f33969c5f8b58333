/*
 * Counts hits from distinct sources against one pool and breaks all the voxels below it when the
 * pool is empty. Awake collects the voxels and fills the pool, so it has to run before hits
 * arrive. The voxels report hits through TryRegisterHit, and the last one calls back into their
 * Break from inside that call. BreakAll measures the group first, then breaks the voxels silently
 * and throws a single burst over the measured region.
 */
#include "game/voxels/ObstacleVoxelChunk.h"

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Random.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"
#include "engine/resources/Fields.h"

namespace Game {

ENGINE_COMPONENT(ObstacleVoxelChunk);

int ObstacleVoxelChunk::BaseColorId() {
    static const int id = Engine::Shader::PropertyToID("_BaseColor");
    return id;
}

void ObstacleVoxelChunk::Awake() {
    currentHp = maxHp;
    voxels.clear();
    gameObject()->VisitHierarchy([&](Engine::GameObject* object) {
        // The interface is no component itself, so each entry pairs the interface pointer with the
        // component it belongs to. Components already marked for destruction are left out.
        for (const auto& component : object->Components())
            if (auto* voxel = dynamic_cast<IChunkVoxel*>(component.get()); voxel && !component->IsMarkedForDestroy())
                voxels.emplace_back(voxel, component.get());
        return true;
    }, false);
    if (applyMaterialColor) ApplyDebugColor();
}

void ObstacleVoxelChunk::EditorSetup(int hp, std::vector<std::shared_ptr<const Engine::AudioClip>> clips, float volume) {
    maxHp = hp;
    breakClips = std::move(clips);
    breakVolume = volume;
}

void ObstacleVoxelChunk::EditorSetupDebugColor(const Engine::Color& color, bool applyMaterial, bool gizmo) {
    debugColor = color;
    applyMaterialColor = applyMaterial;
    drawGizmo = gizmo;
    if (applyMaterialColor) ApplyDebugColor();
}

void ObstacleVoxelChunk::ApplyDebugColor() {
    Engine::MaterialPropertyBlock block;
    for (auto* renderer : gameObject()->GetComponentsInChildren<Engine::MeshRenderer>(true)) {
        renderer->GetPropertyBlock(block);
        block.SetColor(BaseColorId(), debugColor);
        renderer->SetPropertyBlock(block);
    }
}

// With `maxHp` 3, sources 7, 7, 8 and 9 return true, false, true and true, and the last one breaks
// the chunk. Since the breaking hit also returns true, a caller must check whether its voxel still
// stands. Sources are not forgotten when contact ends.
bool ObstacleVoxelChunk::TryRegisterHit(int sourceId) {
    if (broken) return false;
    if (!damagedBy.insert(sourceId).second) return false;
    currentHp -= 1;
    if (currentHp <= 0) BreakAll();
    return true;
}

std::vector<IChunkVoxel*> ObstacleVoxelChunk::Voxels() const {
    std::vector<IChunkVoxel*> alive;
    for (const auto& voxel : voxels)
        if (voxel) alive.push_back(voxel.get());
    return alive;
}

void ObstacleVoxelChunk::BreakAll() {
    if (broken) return;
    broken = true;

    // The chunk's extent is read before its voxels go, from the renderers below it.
    Engine::Bounds region{transform()->position(), glm::vec3(0.0f)};
    std::shared_ptr<const Engine::Material> material;
    int rendererCount = 0;
    for (auto* renderer : gameObject()->GetComponentsInChildren<Engine::MeshRenderer>()) {
        Engine::Bounds b = renderer->bounds();
        // The first renderer replaces the starting region instead of being merged with it;
        // otherwise the chunk's own position would stretch the bounds. It also supplies the
        // material for the whole burst.
        if (rendererCount == 0) {
            region = b;
            material = renderer->sharedMaterial();
        } else {
            glm::vec3 lo = glm::min(region.min(), b.min()), hi = glm::max(region.max(), b.max());
            region.SetMinMax(lo, hi);
        }
        ++rendererCount;
    }

    if (!breakClips.empty()) {
        int pick = Engine::Random::Range(0, static_cast<int>(breakClips.size()));
        // An empty entry in the list makes the break silent.
        if (const auto& clip = breakClips[static_cast<std::size_t>(pick)])
            Engine::AudioSource::PlayClipAtPoint(clip, region.center, breakVolume);
    }

    // Both flags are off: the voxels neither chain to others nor throw debris of their own.
    for (const auto& voxel : voxels)
        if (voxel && !voxel->IsDestroyed()) voxel->Break(false, false);

    DebrisBurstRequest burst;
    // Counts renderers, not voxels, and rounds up: 0.5 per voxel with 5 renderers gives 2.5, so 3
    // cubes. Without renderers it counts as one, and the burst sits at the chunk's position with
    // no material.
    burst.count = static_cast<int>(std::ceil(debrisPerVoxel * static_cast<float>(std::max(rendererCount, 1))));
    burst.region = region;
    burst.material = material;
    SpawnDebrisBurst(burst, debris);
}

void ObstacleVoxelChunk::Describe(Engine::Fields& f) {
    f("maxHp", maxHp)("breakClips", breakClips)("breakVolume", breakVolume)("debrisPerVoxel", debrisPerVoxel);
    DescribeDebrisBurst(f, debris);
    f("debugColor", debugColor)("applyMaterialColor", applyMaterialColor)("drawGizmo", drawGizmo);
}

}  // namespace Game
