#pragma once

#include <memory>
#include <optional>
#include <unordered_set>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/physics/PhysicsTypes.h"
#include "game/arrows/ArrowTargets.h"
#include "game/arrows/IArrowDamageable.h"
#include "game/voxels/IChunkVoxel.h"
#include "game/voxels/VoxelDebrisBurst.h"

namespace Engine {
class Collider;
class Template;
}  // namespace Engine

namespace Game {

class ObstacleVoxelChunk;

/// A voxel of an obstacle that takes several points of arrow damage, or, inside a chunk, only
/// counts distinct hitters for the chunk. Shows a crack on the struck face while it survives.
class DurableObstacleVoxel final : public Engine::Component,
                                   public IArrowDamageable,
                                   public IArrowChunkVoxel,
                                   public IChunkVoxel {
public:
    /// The shader property the texture variation writes ("_BaseMap_ST").
    static int BaseMapStId();

    // Settings
    int maxDurability = 3;           ///< damage needed to break it
    Engine::LayerMask collisionLayerMask = Engine::kAllLayers;  ///< contacts from these layers count as chunk hits
    int debrisCount = 6;
    DebrisBurstSettings debris;
    bool chainDestroy = false;       ///< a break by damage also breaks the durable voxels around it
    std::shared_ptr<const Engine::Template> crackDecalTemplate;  ///< none = no decal
    float crackDecalOffset = 0.003f;  ///< decal lift off the face, metres
    glm::vec2 crackDecalSizeRange{0.25f, 0.45f};  ///< decal world size range, metres
    bool hasUvVariation = false;     ///< apply baseMapST to the renderer
    glm::vec4 baseMapST{1.0f, 1.0f, 0.0f, 0.0f};  ///< texture tiling (x, y) and offset (z, w)

    void EditorSetup(int durability, std::shared_ptr<const Engine::Template> crackTemplate,
                     std::optional<Engine::LayerMask> collisionMask = std::nullopt);
    void EditorSetupUvVariation(const glm::vec4& st);

    // IArrowDamageable
    bool CanBeDamagedByArrow() const override;
    bool BlocksPenetration() const override { return maxDurability > 1; }
    float ReactionMultiplier() const override { return 1.0f; }
    int ApplyArrowDamage(int sourceId, int damage, const glm::vec3& hitPoint, const glm::vec3& hitDir,
                         Engine::Transform* levelRoot, bool& destroyed) override;

    // IArrowChunkVoxel
    /// An arrow stuck into this chunk voxel: counts the shot for the chunk once and cracks the face.
    void NotifyArrowHitChunk(int sourceId, const glm::vec3& hitPoint, const glm::vec3& hitDir) override;

    // IChunkVoxel
    bool IsDestroyed() const override { return destroyed; }
    void Break(bool chain, bool spawnDebris) override;

    int CurrentDurability() const { return currentDurability; }
    ObstacleVoxelChunk* Chunk() const;

    void Awake() override;
    void OnCollisionEnter(const Engine::Collision& collision) override;
    void OnCollisionExit(const Engine::Collision& collision) override;
    void Describe(Engine::Fields& f) override;

private:
    void ApplyUvVariation();
    void SpawnCrack(const glm::vec3& hitPoint, const glm::vec3& hitDir);
    static int SourceIdOf(const Engine::Collision& collision);

    int currentDurability = 3;
    bool destroyed = false;
    Engine::Ref<Engine::Collider> selfCollider;
    Engine::Ref<ObstacleVoxelChunk> chunk;
    std::unordered_set<int> hitObjects;
};

}  // namespace Game
