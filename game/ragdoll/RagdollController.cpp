/*
 * Holds a ragdoll upright by turning the rotation error of its driven bones into torque at every
 * physics step. `ManualStart` must run first, since it builds the PID controllers from the bones'
 * starting rotations and collects the bodies the spin guard covers. A step then goes through the
 * spin guard, the emergency stop, shock and fall detection before either the walker or the
 * standing drive acts. Emergency stop and shock meet in a single strength factor. A released bone
 * loses both its controller and its reference, and the later steps skip it.
 */
#include "game/ragdoll/RagdollController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/resources/Fields.h"

namespace PIDRagdoll {

ENGINE_COMPONENT(RagdollController);

using Engine::ForceMode;
using Engine::RigidBody;
namespace Math = Engine::Math;

// Lists just the configured values; controllers, timers and body lists are runtime state built by
// `ManualStart` and the steps.
void RagdollController::Describe(Engine::Fields& f) {
    f("settings", settings);
    f("useWalkerFk", useWalkerFk);
    f("walkerFkPid", walkerFkPid);
    f("hips", hips);
    f("upperLegL", upperLegL);
    f("upperLegR", upperLegR);
    f("lowerLegL", lowerLegL);
    f("lowerLegR", lowerLegR);
    f("head", head);
    f("upperArmL", upperArmL);
    f("upperArmR", upperArmR);
    f("angularVelocityCap", angularVelocityCap);
    f("linearVelocityCap", linearVelocityCap);
    f("enableHeadLookAt", enableHeadLookAt);
    f("headLookAtTarget", headLookAtTarget);
}

// The order must match `BoneIndex` and the `gains` array in `ManualStart`, because all three are
// indexed alike. The entries point at the members themselves, which lets `ReleaseBone` empty a
// member through them.
std::array<Engine::Ref<RigidBody>*, RagdollController::kBoneCount> RagdollController::Bones() {
    return {&hips, &upperLegL, &upperLegR, &lowerLegL, &lowerLegR, &head, &upperArmL, &upperArmR};
}

void RagdollController::ManualStart() {
    if (!settings) {
        Engine::Log::Error(gameObject(),
            "[RagdollController] settings が未アサインです。RagdollControllerSettings アセットを Inspector で割り当ててください。");
    } else {
        // The conjugate of a unit quaternion is its inverse, so the starting rotations are taken
        // relative to this object. An enemy spawned facing 90 degrees to the side then records the
        // same pose as one facing straight ahead.
        glm::quat toLocal = glm::conjugate(transform()->rotation());
        const std::array<const PidSettings*, kBoneCount> gains{
            &settings->hipsPid,     &settings->upperLegPid, &settings->upperLegPid, &settings->lowerLegPid,
            &settings->lowerLegPid, &settings->headPid,     &settings->upperArmPid, &settings->upperArmPid};
        auto bones = Bones();
        // The hips are required; an enemy without them has no standing control at all.
        for (int i = 0; i < kBoneCount; ++i) {
            RigidBody* bone = bones[static_cast<std::size_t>(i)]->get();
            // An unassigned bone keeps an empty controller slot, which `ApplyBone` checks before
            // driving.
            if (!bone) continue;
            pids[static_cast<std::size_t>(i)].emplace(*gains[static_cast<std::size_t>(i)], toLocal * bone->rotation());
        }
        if (useWalkerFk && walkerFkPid) walkerFkPid->ManualStart();
    }
    // Done even when settings are missing, so the spin guard still has its bodies although no bone
    // can be driven.
    governedBones.clear();
    for (RigidBody* body : gameObject()->GetComponentsInChildren<RigidBody>(true)) governedBones.emplace_back(body);
    liveGovernedBones.reserve(governedBones.size());
    liveGovernedValid = false;
    scene = world();
}

void RagdollController::SetSpinGuardEnabled(bool enabled) {
    spinGuardEnabled = enabled;
    if (walkerFkPid) walkerFkPid->SetSpinGuardCapEnabled(enabled);
}

bool RagdollController::ActiveWalkerEnabled() const {
    return useWalkerFk && walkerFkPid && walkerFkPid->WalkWanted() && !walkerFkPid->ExternallySuspended();
}

bool RagdollController::UseWalkerGlobals() const {
    return ActiveWalkerEnabled() && walkerFkPid->Settings() != nullptr;
}

float RagdollController::EffEmergencyStopVelocity() const {
    if (UseWalkerGlobals()) return walkerFkPid->Settings()->emergencyStopVelocity;
    return settings ? settings->emergencyStopVelocity : 0.0f;
}

// The pointer leads into a settings asset owned elsewhere and may be null. Fetch it anew for each
// use, because suspending the walker changes which asset answers.
const ImpactForceSettings* RagdollController::EffImpactForce() const {
    if (UseWalkerGlobals()) return &walkerFkPid->Settings()->impactForce;
    return settings ? &settings->impactForce : nullptr;
}

const LimbRecoilSettings* RagdollController::EffLimbRecoil() const {
    if (UseWalkerGlobals()) return &walkerFkPid->Settings()->limbRecoil;
    return settings ? &settings->limbRecoil : nullptr;
}

float RagdollController::EffCollapseDropSpeed() const {
    if (UseWalkerGlobals()) return walkerFkPid->Settings()->collapseDropSpeed;
    return settings ? settings->collapseDropSpeed : 0.0f;
}

const FallDetectionSettings* RagdollController::EffFallDetection() const {
    // Deliberately ignores the suspension: a fall suspends the walker and must still be able to end.
    if (useWalkerFk && walkerFkPid && walkerFkPid->WalkWanted() && walkerFkPid->Settings())
        return &walkerFkPid->Settings()->fallDetection;
    return nullptr;
}

namespace {

/// Scales `v` down to length `cap` (> 0) when `glm::length(v) > cap`, deciding and scaling
/// exactly as that comparison would. Most bodies move far below their cap; for them the squared
/// length settles it without the square root.
template <class Apply>
void CapLength(const glm::vec3& v, float cap, Apply&& apply) {
    // With a cap of 20 the bound is 399.6, so speeds below about 19.99 return without a root. A
    // speed of 30 is scaled by 20 / 30, which keeps its direction.
    const float squared = glm::dot(v, v);
    // Below this bound the rounded root cannot exceed `cap`; an infinite or NaN length is never
    // below it and takes the exact way.
    if (squared < cap * cap * 0.999f) return;
    const float length = std::sqrt(squared);
    if (length > cap) apply(v * (cap / length));
}

}  // namespace

const std::vector<RigidBody*>& RagdollController::LiveGovernedBones() {
    if (!scene) scene = world();
    const std::uint64_t structure = scene->HierarchyChangeCount();
    // The plain pointers hold only while the change count stands still, so callers must ask for
    // the list again instead of keeping it across structural changes.
    if (!liveGovernedValid || structure != liveGovernedAt) {
        liveGovernedBones.clear();
        for (const Engine::Ref<RigidBody>& ref : governedBones)
            if (RigidBody* body = ref.get()) liveGovernedBones.push_back(body);
        liveGovernedAt = structure;
        liveGovernedValid = true;
    }
    return liveGovernedBones;
}

void RagdollController::PrefetchBones() {
    for (const RigidBody* body : LiveGovernedBones()) body->Prefetch();
    for (const Engine::Ref<RigidBody>* bone : Bones()) bone->Prefetch();
}

void RagdollController::ApplySpinGuard() {
    for (RigidBody* body : LiveGovernedBones()) {
        // Kinematic bodies are not moved by forces, so their velocities are left alone.
        if (body->isKinematic()) continue;
        if (angularVelocityCap > 0.0f)
            CapLength(body->angularVelocity(), angularVelocityCap, [body](const glm::vec3& w) {
                body->SetAngularVelocity(w);
            });
        if (linearVelocityCap > 0.0f)
            CapLength(body->velocity(), linearVelocityCap, [body](const glm::vec3& v) { body->SetVelocity(v); });
    }
}

void RagdollController::ManualFixedUpdate(float dt) {
    PrefetchBones();
    // Runs before the early return below, so a collapsed body, which has no hips controller any
    // more, is still capped.
    if (spinGuardEnabled) ApplySpinGuard();
    RigidBody* hipsBody = hips.get();
    // Losing the hips ends control of the whole body, walker included. It also keeps fall
    // detection from resuming a walker that `Collapse` has suspended.
    if (!settings || !hipsBody || !pids[kHips]) return;
    const RagdollControllerSettings& s = *settings;

    // Emergency stop: a body being thrown (rising, or simply fast) is left to the physics.
    glm::vec3 hipsVelocity = hipsBody->velocity();
    // The 0.99 leak is applied per step, so its strength depends on the step length. With dt 0.02
    // and a steady rise of 1 m/s, the value passes 1.0 after 70 steps and levels out near 1.98;
    // downward motion lowers it.
    integratedVelocityY = (integratedVelocityY + hipsVelocity.y * dt) * 0.99f;
    debugHipsSpeed = glm::length(hipsVelocity);
    debugEmergencyStop = integratedVelocityY > 1.0f || debugHipsSpeed > EffEmergencyStopVelocity();
    float pidFactor = debugEmergencyStop ? 0.0f : 1.0f;
    debugPidFactor = pidFactor;

    // While the walker is active this accumulator stands still. In standing mode it advances even
    // during an emergency stop, where the product stays 0.
    if (!ActiveWalkerEnabled()) pidFactor *= shock.Step(s.shock, dt);

    const glm::quat hipsRotation = hipsBody->rotation();
    UpdateFallDetection(dt, hipsRotation);

    // Only the heading of the hips is kept, which makes the goal upright. When forward is within
    // about 2 degrees of vertical there is no usable heading, and the current rotation serves as
    // the goal instead of normalising a near-zero vector.
    glm::vec3 forward = hipsRotation * Math::kForward;
    forward.y = 0.0f;
    glm::quat goal = glm::dot(forward, forward) > 0.001f ? Math::LookRotation(glm::normalize(forward), Math::kUp)
                                                         : hipsRotation;

    // Resistance gives back a share of the lost strength: a factor of 0.4 with resistance 0.5
    // yields 0.4 + 0.6 * 0.5 = 0.7. At factor 0 the resistance alone remains.
    auto boneFactor = [pidFactor](float resistance) {
        return pidFactor + (1.0f - pidFactor) * std::clamp(resistance, 0.0f, 1.0f);
    };
    float hipsFactor = boneFactor(s.hipsStaggerResistance);
    float upperLegFactor = boneFactor(s.upperLegStaggerResistance);
    float lowerLegFactor = boneFactor(s.lowerLegStaggerResistance);
    float headFactor = boneFactor(s.headStaggerResistance);
    float upperArmFactor = boneFactor(s.upperArmStaggerResistance);

    // Asked again because fall detection may just have suspended or resumed the walker. A body
    // that tips over in this step already gets the standing torques. The walker receives the plain
    // factor, without the resistances.
    if (ActiveWalkerEnabled()) {
        walkerFkPid->ManualFixedUpdate(dt, pidFactor);
        return;
    }

    // Standing mode.
    DriveBone(kHips, *hipsBody, hipsRotation, goal, dt, hipsFactor);

    glm::quat legGoal = s.legWorldSpaceGrounding ? goal : hipsRotation;
    glm::quat upperLegGoal = legGoal;
    glm::quat lowerLegGoal = legGoal;
    if (hitReactionFeaturesAllowed && s.brace.enabled && 1.0f - pidFactor >= 0.0f) {
        float weakness = std::min(1.0f - pidFactor, 1.0f);
        glm::vec3 lean = hipsRotation * Math::kUp;
        lean.y = 0.0f;
        // Without a measurable lean there is no axis to bend about, so the legs keep `legGoal`.
        if (weakness > 0.001f && glm::dot(lean, lean) > 1e-4f) {
            // Knees forward and thighs back across the direction of lean, so the body sinks into
            // a crouch instead of toppling stiffly.
            glm::vec3 axis = glm::cross(Math::kUp, glm::normalize(lean));
            // The bend is multiplied from the left and so turns about the world axis. At factor
            // 0.4 the weakness is 0.6, and angles of 15 and 20 become 9 and -12 degrees.
            upperLegGoal = Math::AngleAxis(weakness * s.brace.upperLegAngle, axis) * legGoal;
            lowerLegGoal = Math::AngleAxis(-weakness * s.brace.lowerLegAngle, axis) * legGoal;
        }
    }
    ApplyBone(kUpperLegL, upperLegGoal, dt, upperLegFactor);
    ApplyBone(kUpperLegR, upperLegGoal, dt, upperLegFactor);
    ApplyBone(kLowerLegL, lowerLegGoal, dt, lowerLegFactor);
    ApplyBone(kLowerLegR, lowerLegGoal, dt, lowerLegFactor);

    glm::quat headGoal = goal;
    if (enableHeadLookAt && headLookAtTarget && head) {
        glm::vec3 toTarget = headLookAtTarget->transform()->position() - head->position();
        // A target closer than 1 cm gives no reliable direction, so the head keeps the upright
        // goal.
        if (glm::dot(toTarget, toTarget) > 1e-4f) headGoal = Math::LookRotation(glm::normalize(toTarget), Math::kUp);
    }
    ApplyBone(kHead, headGoal, dt, headFactor);

    ApplyBone(kUpperArmL, goal, dt, upperArmFactor);
    ApplyBone(kUpperArmR, goal, dt, upperArmFactor);
}

// The hips bypass this method and go straight to `DriveBone`, so they are never released for
// lacking a joint.
void RagdollController::ApplyBone(int index, const glm::quat& goal, float dt, float f) {
    auto slot = static_cast<std::size_t>(index);
    RigidBody* bone = Bones()[slot]->get();
    if (!bone || !pids[slot]) return;
    // A bone whose joint is gone belongs to a part that was cut off: driving it would make the
    // loose limb fly about on its own.
    if (!boneJoints.HasJoint(*bone)) {
        ReleaseBone(index);
        return;
    }
    DriveBone(index, *bone, bone->rotation(), goal, dt, f);
}

void RagdollController::DriveBone(int index, RigidBody& bone, const glm::quat& rotation, const glm::quat& goal,
                                  float dt, float f) {
    auto slot = static_cast<std::size_t>(index);
    // The caller must have checked that the controller exists. The factor scales the result
    // outside `Update`, so the controller keeps running even when `f` is 0.
    glm::vec3 torque = pids[slot]->Update(rotation, goal, dt, 1.0f, 0.0f) * f;
    if (!finiteGuard.Passes(torque, gameObject(), "torque")) {
        // Its history is poisoned too; starting afresh lets the bone be driven again next step.
        pids[slot]->Reset();
        return;
    }
    bone.AddTorque(torque, ForceMode::Acceleration);
}

void RagdollController::ReleaseBone(int index) {
    auto slot = static_cast<std::size_t>(index);
    if (pids[slot]) pids[slot]->Reset();
    pids[slot].reset();
    Bones()[slot]->reset();
}

void RagdollController::UpdateFallDetection(float dt, const glm::quat& hipsRotation) {
    const FallDetectionSettings* f = EffFallDetection();
    if (!f || !f->enabled) {
        // Detection can be switched off in the middle of a fall; the suspension must then be
        // lifted here, as the recovery test below is no longer reached.
        if (isFallen) {
            isFallen = false;
            SetWalkerSuspended(false);
        }
        return;
    }
    debugTiltAngle = Math::Angle(hipsRotation * Math::kUp, Math::kUp);
    if (!isFallen) {
        // Separate thresholds prevent flickering: with 60 to fall and 30 to recover, a tilt of 45
        // keeps the present state. The hold time counts from the next step and is not restarted
        // while the body lies.
        if (debugTiltAngle >= f->tiltThreshold) {
            isFallen = true;
            fallHoldTimer = f->minHoldDuration;
            SetWalkerSuspended(true);
        }
        return;
    }
    fallHoldTimer -= dt;
    if (fallHoldTimer <= 0.0f && debugTiltAngle <= f->recoverThreshold) {
        isFallen = false;
        SetWalkerSuspended(false);
    }
}

void RagdollController::SetWalkerSuspended(bool suspended) {
    if (walkerFkPid) walkerFkPid->SetExternallySuspended(suspended);
}

void RagdollController::DisableControl(const Engine::GameObject* go) {
    if (!go) return;
    auto bones = Bones();
    for (int i = 0; i < kBoneCount; ++i) {
        RigidBody* bone = bones[static_cast<std::size_t>(i)]->get();
        // The search goes on after a match, so several entries on the same object are all
        // released.
        if (bone && bone->gameObject() == go) ReleaseBone(i);
    }
}

void RagdollController::Collapse() {
    // Read before anything is released: suspending the walker below would switch this to the
    // controller's own setting.
    float dropSpeed = EffCollapseDropSpeed();
    auto bones = Bones();
    if (dropSpeed > 0.0f) {
        for (Engine::Ref<RigidBody>* ref : bones) {
            RigidBody* bone = ref->get();
            // Added to the present velocity, so momentum survives: a bone falling at 1 m/s with a
            // drop speed of 3 falls at 4. This must precede the release, which empties the
            // references.
            if (bone && !bone->isKinematic()) bone->SetVelocity(bone->velocity() + glm::vec3(0.0f, -dropSpeed, 0.0f));
        }
    }
    for (int i = 0; i < kBoneCount; ++i) ReleaseBone(i);
    SetWalkerSuspended(true);
}

// Clearing the integral keeps an earlier rise from triggering the emergency stop. Shock and fall
// state are left as they are.
void RagdollController::ResetPids() {
    for (auto& pid : pids)
        if (pid) pid->Reset();
    integratedVelocityY = 0.0f;
}

}  // namespace PIDRagdoll
