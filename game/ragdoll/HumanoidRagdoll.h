#pragma once

#include <memory>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace Engine {
class GameObject;
class RigidBody;
class World;
}  // namespace Engine

namespace PIDRagdoll {

class RagdollController;
struct RagdollControllerSettings;

/// The objects of a humanoid ragdoll built by `BuildHumanoidRagdoll`.
struct HumanoidRagdoll {
    Engine::GameObject* root = nullptr;   ///< carries no body; the controller goes here
    Engine::RigidBody* hips = nullptr;
    Engine::RigidBody* chest = nullptr;
    Engine::RigidBody* head = nullptr;
    Engine::RigidBody* upperArmL = nullptr;
    Engine::RigidBody* lowerArmL = nullptr;
    Engine::RigidBody* upperArmR = nullptr;
    Engine::RigidBody* lowerArmR = nullptr;
    Engine::RigidBody* upperLegL = nullptr;
    Engine::RigidBody* lowerLegL = nullptr;
    Engine::RigidBody* upperLegR = nullptr;
    Engine::RigidBody* lowerLegR = nullptr;
};

/// Builds a 1.77 m, 61 kg humanoid of eleven capsule bodies on the "EnemyRagdollPID" layer (13):
/// hips → chest → head and upper → lower arms, hips → upper → lower legs (each shin with a flat
/// sole), each child joined to its parent by a configurable joint at its top end with limited
/// rotation and no linear freedom. It stands with its soles at `position` and its face along
/// `rotation`'s +Z, arms hanging. Each bone object sits at the joint with its parent.
///
/// The controller's torques are accelerations, so the torque a bone gets scales with its inertia:
/// the mass sits in a wide pelvis that has to carry the undriven chest, and the spine and knees
/// bend only a little. With the default gains it stands for well over ten seconds; without
/// control it folds up within two.
HumanoidRagdoll BuildHumanoidRagdoll(Engine::World& world, const glm::vec3& position,
                                     const glm::quat& rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f));

/// Adds a `RagdollController` to the ragdoll's root with the eight driven bones assigned.
/// The caller still calls its `ManualStart`.
RagdollController* AddRagdollController(const HumanoidRagdoll& ragdoll,
                                        std::shared_ptr<const RagdollControllerSettings> settings);

}  // namespace PIDRagdoll
