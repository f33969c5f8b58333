#pragma once

#include <memory>
#include <unordered_set>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/physics/PhysicsTypes.h"
#include "game/arrows/ArrowTargets.h"
#include "game/arrows/IArrowDamageable.h"
#include "game/voxels/VoxelDebrisBurst.h"

namespace Engine {
class BoxCollider;
class Template;
}  // namespace Engine

namespace Game {

/// A voxel of a voxel body part. Arrow damage wears it down and breaks it; a contact from its
/// contact layers breaks it at once. Breaking counts towards its part's collapse, or, on a core
/// voxel, collapses the part and kills the enemy. A broken voxel can stay behind as an invisible
/// collider so the body keeps its shape and mass.
class VoxelDebris final : public Engine::Component, public IArrowDamageable, public IArrowDebris {
public:
    // Settings
    int hp = 1;                      ///< hit points left; 0 breaks it
    Engine::LayerMask collisionLayerMask = Engine::kAllLayers;  ///< contacts from these layers break it
    float reactionMultiplier = 1.0f; ///< scales the ragdoll's reaction to a hit here
    int debrisCount = 6;
    DebrisBurstSettings debris{.debrisLayer = 18};
    /// Layers its debris cubes pass through: enemy bones (13), which they would otherwise sink
    /// into and be thrown out of with a huge impulse.
    Engine::LayerMask debrisExcludeLayers = Engine::LayerMask::Of(13);
    bool ghostOnBreak = true;        ///< stay as an invisible collider when broken
    /// Layers a ghost stops touching: arrows, arrow tips and the player (7, 8, 20).
    Engine::LayerMask ghostExcludeLayers = Engine::LayerMask::Of(7, 8, 20);
    std::shared_ptr<const Engine::Template> crackDecalTemplate;  ///< none = no decal
    float crackDecalOffset = 0.003f;  ///< decal lift off the face, metres
    glm::vec2 crackDecalSizeRange{0.06f, 0.1f};  ///< decal world size range, metres

    // IArrowDamageable
    bool CanBeDamagedByArrow() const override { return true; }
    bool BlocksPenetration() const override { return (initialHp > 0 ? initialHp : hp) > 1; }
    float ReactionMultiplier() const override { return reactionMultiplier; }
    int ApplyArrowDamage(int sourceId, int damage, const glm::vec3& hitPoint, const glm::vec3& hitDir,
                         Engine::Transform* levelRoot, bool& destroyed) override;

    // IArrowDebris
    bool IsBroken() const override { return destroyed; }
    /// True while its object carries a `VoxelReflect`.
    bool ReflectsArrows() const override;
    Engine::Transform* DebrisTransform() const override { return transform(); }

    /// Breaks once; loosened pieces go under `detachParent` (none: the scene root).
    void Break(Engine::Transform* detachParent);
    void SetGhostOnBreak(bool on) { ghostOnBreak = on; }
    int InitialHp() const { return initialHp; }

    void OnCollisionEnter(const Engine::Collision& collision) override;
    void Describe(Engine::Fields& f) override;

private:
    Engine::BoxCollider* SelfBox();
    void TurnIntoGhost();

    bool destroyed = false;
    std::unordered_set<int> hitObjects;
    int initialHp = -1;
    Engine::Ref<Engine::BoxCollider> selfBox;
    bool selfBoxLookedUp = false;
};

}  // namespace Game
