#pragma once

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/physics/LayerMask.h"

namespace Engine {
class AudioClip;
}

namespace Game {

/// One voxel body part (a limb bone's shell, a head). Its voxels (`VoxelDebris`) sit under a
/// container; when enough of them break the part collapses: the intact voxels come loose as
/// physical cubes, the part is cut from its parent bone, and it may take the whole body down.
class VoxelPart final : public Engine::Component {
public:
    // Settings
    int voxelHp = 3;                 ///< broken voxels that collapse the part
    Engine::Ref<Engine::Transform> voxelContainer;  ///< unset: the direct child "Voxels"
    float collapseImpulse = 0.0f;    ///< light random upward impulse per loosened voxel; 0 or less: they just fall
    float explosionForce = 0.0f;     ///< push outward from the part's centre; 0 or less: none
    float explosionRadius = 0.5f;    ///< voxels beyond it get no push, metres
    float explosionUpward = 0.2f;    ///< upward modifier of the push
    float collapseLifetime = 3.0f;   ///< loosened voxels are removed after this, seconds; 0 or less: never
    /// Layer of loosened voxels: harmless debris (18). On the enemy layer, pieces scattering
    /// during the clear animation would reach the player's fail check.
    Engine::LayerField collapsedVoxelLayer = 18;
    bool dropSiblingsOnCollapse = true;  ///< also loosen the part's other children (eye whites on a head)
    std::vector<std::shared_ptr<const Engine::AudioClip>> collapseClips;
    float collapseVolume = 1.0f;
    bool disconnectParentJointOnCollapse = true;  ///< cut the part from its parent bone
    bool collapseRagdollOnCollapse = false;  ///< stop the whole ragdoll's control (parts that keep the balance)
    bool disconnectsAll = false;     ///< running out collapses every voxel part of the body

    /// One voxel broke; collapses the part when the count reaches `voxelHp`.
    void NotifyVoxelBroken(Engine::Transform* detachParent);
    /// `CollapseAll` when `disconnectsAll`, else `CollapsePart`.
    void Collapse(Engine::Transform* detachParent);
    /// Collapses this part once: sound, loosened voxels, cut from the parent bone.
    void CollapsePart(Engine::Transform* detachParent);
    /// Kills the enemy and collapses every voxel part of its body.
    void CollapseAll(Engine::Transform* detachParent);

    int VoxelHp() const { return voxelHp; }
    int BrokenCount() const { return brokenCount; }
    bool IsCollapsed() const { return collapsed; }

    void Describe(Engine::Fields& f) override;

private:
    Engine::Transform* ResolveContainer();
    void MakeDynamic(Engine::Transform* target, Engine::Transform* detachParent, const glm::vec3& explosionCenter);
    void DisconnectParentBone();

    int brokenCount = 0;
    bool collapsed = false;
    bool containerResolved = false;
};

}  // namespace Game
