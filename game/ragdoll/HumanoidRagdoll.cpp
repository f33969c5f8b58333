#include "game/ragdoll/HumanoidRagdoll.h"

#include <string>

#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/RigidBody.h"
#include "game/ragdoll/RagdollController.h"

namespace PIDRagdoll {

namespace {

constexpr int kRagdollLayer = 13;   // "EnemyRagdollPID"

/// The capsule of one bone, in its object's frame.
struct BoneShape {
    float radius;
    float height;            ///< full length, caps included
    int direction;           ///< 0 = X, 1 = Y
    glm::vec3 center;
    float mass;              ///< kg
};

/// Rotation range of a joint, degrees: X between low and high, Y and Z by ±.
struct JointRange {
    float lowX, highX, y, z;
};

Engine::RigidBody* AddBone(Engine::World& world, const std::string& name, Engine::Transform* parent,
                           const glm::vec3& localPosition, const BoneShape& shape) {
    Engine::GameObject* bone = world.CreateObject(name, parent);
    bone->SetLayer(kRagdollLayer);
    bone->transform()->SetLocalPosition(localPosition);
    auto* capsule = bone->AddComponent<Engine::CapsuleCollider>();
    capsule->SetRadius(shape.radius);
    capsule->SetHeight(shape.height);
    capsule->SetDirection(shape.direction);
    capsule->SetCenter(shape.center);
    auto* body = bone->AddComponent<Engine::RigidBody>();
    body->SetMass(shape.mass);
    body->SetAngularDrag(0.05f);
    // Limbs whipping round after a hit legitimately spin faster than the engine's default limit;
    // the controller's spin guard is what keeps them in check.
    body->SetMaxAngularVelocity(50.0f);
    return body;
}

/// A flat sole under a shin, part of the shin's body: a standing body needs a base to stand on,
/// which the rounded end of a capsule does not give.
void AddFoot(Engine::World& world, const std::string& name, Engine::RigidBody* lowerLeg) {
    Engine::GameObject* foot = world.CreateObject(name, lowerLeg->transform());
    foot->SetLayer(kRagdollLayer);
    foot->transform()->SetLocalPosition({0.0f, -0.445f, 0.04f});
    foot->AddComponent<Engine::BoxCollider>()->SetSize({0.10f, 0.05f, 0.24f});
}

void Join(Engine::RigidBody* child, Engine::RigidBody* parent, const JointRange& range) {
    using Motion = Engine::ConfigurableJointMotion;
    auto* joint = child->gameObject()->AddComponent<Engine::ConfigurableJoint>();
    joint->connectedBody = parent;
    joint->anchor = glm::vec3(0.0f);
    joint->xMotion = joint->yMotion = joint->zMotion = Motion::Locked;
    joint->angularXMotion = joint->angularYMotion = joint->angularZMotion = Motion::Limited;
    joint->lowAngularXLimit.limit = range.lowX;
    joint->highAngularXLimit.limit = range.highX;
    joint->angularYLimit.limit = range.y;
    joint->angularZLimit.limit = range.z;
    joint->Reconnect();
}

}  // namespace

HumanoidRagdoll BuildHumanoidRagdoll(Engine::World& world, const glm::vec3& position, const glm::quat& rotation) {
    HumanoidRagdoll r;
    r.root = world.CreateObject("HumanoidRagdoll");
    r.root->SetLayer(kRagdollLayer);
    r.root->transform()->SetPositionAndRotation(position, rotation);
    Engine::Transform* root = r.root->transform();

    // Heights are of the joints above the soles; bones hang from their joint.
    const glm::vec3 down{0.0f, -1.0f, 0.0f};
    r.hips = AddBone(world, "Hips", root, {0.0f, 0.95f, 0.0f}, {0.14f, 0.34f, 0, glm::vec3(0.0f), 25.0f});
    r.chest = AddBone(world, "Chest", r.hips->transform(), {0.0f, 0.10f, 0.0f},
                      {0.13f, 0.45f, 1, {0.0f, 0.225f, 0.0f}, 4.0f});
    r.head = AddBone(world, "Head", r.chest->transform(), {0.0f, 0.45f, 0.0f},
                     {0.10f, 0.25f, 1, {0.0f, 0.14f, 0.0f}, 3.0f});
    const BoneShape upperArm{0.05f, 0.30f, 1, 0.15f * down, 1.5f};
    const BoneShape lowerArm{0.045f, 0.28f, 1, 0.14f * down, 1.0f};
    const BoneShape upperLeg{0.08f, 0.45f, 1, 0.225f * down, 8.0f};
    const BoneShape lowerLeg{0.07f, 0.42f, 1, 0.21f * down, 4.0f};
    // Shoulders sit wide enough that hanging forearms clear the thighs.
    r.upperArmL = AddBone(world, "UpperArmL", r.chest->transform(), {-0.24f, 0.40f, 0.0f}, upperArm);
    r.lowerArmL = AddBone(world, "LowerArmL", r.upperArmL->transform(), {0.0f, -0.30f, 0.0f}, lowerArm);
    r.upperArmR = AddBone(world, "UpperArmR", r.chest->transform(), {0.24f, 0.40f, 0.0f}, upperArm);
    r.lowerArmR = AddBone(world, "LowerArmR", r.upperArmR->transform(), {0.0f, -0.30f, 0.0f}, lowerArm);
    r.upperLegL = AddBone(world, "UpperLegL", r.hips->transform(), {-0.10f, -0.03f, 0.0f}, upperLeg);
    r.lowerLegL = AddBone(world, "LowerLegL", r.upperLegL->transform(), {0.0f, -0.45f, 0.0f}, lowerLeg);
    r.upperLegR = AddBone(world, "UpperLegR", r.hips->transform(), {0.10f, -0.03f, 0.0f}, upperLeg);
    r.lowerLegR = AddBone(world, "LowerLegR", r.upperLegR->transform(), {0.0f, -0.45f, 0.0f}, lowerLeg);
    AddFoot(world, "FootL", r.lowerLegL);
    AddFoot(world, "FootR", r.lowerLegR);

    Join(r.chest, r.hips, {-10.0f, 10.0f, 5.0f, 5.0f});
    Join(r.head, r.chest, {-20.0f, 20.0f, 30.0f, 10.0f});
    Join(r.upperArmL, r.chest, {-90.0f, 90.0f, 60.0f, 60.0f});
    Join(r.upperArmR, r.chest, {-90.0f, 90.0f, 60.0f, 60.0f});
    Join(r.lowerArmL, r.upperArmL, {-120.0f, 0.0f, 10.0f, 10.0f});
    Join(r.lowerArmR, r.upperArmR, {-120.0f, 0.0f, 10.0f, 10.0f});
    Join(r.upperLegL, r.hips, {-25.0f, 25.0f, 10.0f, 10.0f});
    Join(r.upperLegR, r.hips, {-25.0f, 25.0f, 10.0f, 10.0f});
    Join(r.lowerLegL, r.upperLegL, {-10.0f, 10.0f, 3.0f, 3.0f});
    Join(r.lowerLegR, r.upperLegR, {-10.0f, 10.0f, 3.0f, 3.0f});
    return r;
}

RagdollController* AddRagdollController(const HumanoidRagdoll& ragdoll,
                                        std::shared_ptr<const RagdollControllerSettings> settings) {
    auto* controller = ragdoll.root->AddComponent<RagdollController>();
    controller->settings = std::move(settings);
    controller->hips = ragdoll.hips;
    controller->upperLegL = ragdoll.upperLegL;
    controller->upperLegR = ragdoll.upperLegR;
    controller->lowerLegL = ragdoll.lowerLegL;
    controller->lowerLegR = ragdoll.lowerLegR;
    controller->head = ragdoll.head;
    controller->upperArmL = ragdoll.upperArmL;
    controller->upperArmR = ragdoll.upperArmR;
    return controller;
}

}  // namespace PIDRagdoll
