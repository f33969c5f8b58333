/*
 * Makes a ragdoll walk by torque alone: one PID controller per driven bone turns it towards a
 * target built from its parent's present rotation and the pose it had at the start. `ManualStart`
 * has to run first, since it records those poses and creates the controllers. Each
 * `ManualFixedUpdate` then steps the shock, picks the leg that carries, drives legs, arms and
 * head, probes the ground, turns the hips and brakes a sliding foot. The carrying leg is the state
 * that ties this together: it decides which side gets the pivot angle and which the stepping
 * angle.
 */
#include "game/ragdoll/WalkerFkPid.h"

#include <algorithm>
#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/resources/Fields.h"

namespace PIDRagdoll {

ENGINE_COMPONENT(WalkerFkPid);

using Engine::ForceMode;
using Engine::RigidBody;
namespace Math = Engine::Math;

namespace {

constexpr glm::vec3 kHingeAxis{1.0f, 0.0f, 0.0f};
constexpr float kSpinGuardOffLimit = 1000.0f;   // rad/s, the engine's per-body limit

/// Horizontal part of `v`, normalised when its squared length exceeds 1e-4; `fallback` otherwise.
glm::vec3 HorizontalDirection(glm::vec3 v, const glm::vec3& fallback) {
    v.y = 0.0f;
    return glm::dot(v, v) > 1e-4f ? Math::Normalize(v) : fallback;
}

/// Rotation angle of `q` in degrees, folded to (−180, 180] so the log shows the short way.
float SignedAngleOf(const glm::quat& q) {
    // The clamp keeps `acos` from giving NaN when rounding puts w slightly past 1. A w of -0.5
    // gives 240 degrees, which folds to -120.
    float angle = 2.0f * std::acos(std::clamp(q.w, -1.0f, 1.0f)) * Math::kRad2Deg;
    return angle > 180.0f ? angle - 360.0f : angle;
}

// Widens a float for the printf-style `Format` calls.
double D(float v) { return static_cast<double>(v); }

/// Target angles of a leg pair: the pivot leg's and the stepping leg's, turned round by `invertAxis`.
void LegAngles(const WalkerLegSettings& leg, bool pivotIsLeft, float& left, float& right) {
    // With a pivot angle of -10, a stepping angle of 30 and the left leg carrying, left is -10 and
    // right 30; `invertAxis` makes them 10 and -30.
    float sign = leg.invertAxis ? -1.0f : 1.0f;
    left = sign * (pivotIsLeft ? leg.pivotAngle : leg.steppingAngle);
    right = sign * (pivotIsLeft ? leg.steppingAngle : leg.pivotAngle);
}

}  // namespace

void WalkerFkPid::GizmoSettings::Describe(Engine::Fields& f) {
    f("showPivotCalc", showPivotCalc);
    f("showGoal", showGoal);
    f("showPivotFoot", showPivotFoot);
    f("showThighTarget", showThighTarget);
}

void WalkerFkPid::Describe(Engine::Fields& f) {
    f("walkEnabled", walkEnabled);
    f("goalTarget", goalTarget);
    f("hips", hips);
    f("upperLegL", upperLegL);
    f("upperLegR", upperLegR);
    f("lowerLegL", lowerLegL);
    f("lowerLegR", lowerLegR);
    f("upperArmL", upperArmL);
    f("upperArmR", upperArmR);
    f("head", head);
    f("footL", footL);
    f("footR", footR);
    f("settings", settings);
    f("maxAngularVelocity", maxAngularVelocity);
    f("spinGuardCapEnabled", spinGuardCapEnabled);
    f("logToFile", logToFile);
    f("logFileName", logFileName);
    f("logIntervalFrames", logIntervalFrames);
    f("gizmos", gizmos);
}

void WalkerFkPid::OnDestroy() { log.Close(); }

// Walks a cached list of raw pointers. It is gathered again when the hips are another body or the
// world's hierarchy count has moved on, which is what keeps the pointers from going stale.
template <class F>
void WalkerFkPid::ForEachBodyUnderHips(F&& visit) const {
    RigidBody* root = hips.get();
    if (!root) return;
    // The root is compared first, so the stored world is looked at only when it belongs to these
    // hips.
    if (root != bodiesUnderHipsRoot || bodiesUnderHipsWorld->HierarchyChangeCount() != bodiesUnderHipsAt)
        GatherBodiesUnderHips(*root);
    for (RigidBody* body : bodiesUnderHips) visit(*body);
}

void WalkerFkPid::GatherBodiesUnderHips(RigidBody& root) const {
    bodiesUnderHips.clear();
    root.gameObject()->VisitHierarchy(
        [&](Engine::GameObject* object) {
            // Bodies already marked for destruction are left out, so they add neither mass nor
            // receive forces while they wait to go.
            for (const auto& component : object->Components())
                if (auto* body = dynamic_cast<RigidBody*>(component.get()); body && !body->IsMarkedForDestroy())
                    bodiesUnderHips.push_back(body);
            return true;
        },
        false);
    // Root, world and count together are the key the next visit compares, taken after the walk.
    bodiesUnderHipsRoot = &root;
    bodiesUnderHipsWorld = root.world();
    bodiesUnderHipsAt = bodiesUnderHipsWorld->HierarchyChangeCount();
}

void WalkerFkPid::ManualStart() {
    // Done before the settings are checked, so a ragdoll without settings still gets its spin
    // limit. `allBones` is a snapshot: bones cut off later stay in it and keep following the cap,
    // while bodies added later are not in it.
    if (hips) {
        allBones.clear();
        ForEachBodyUnderHips([this](RigidBody& body) { allBones.emplace_back(&body); });
        ApplyAngularVelocityCap();
    }
    if (!settings) {
        // With walking switched off, missing settings are expected and not worth an error.
        if (walkEnabled)
            Engine::Log::Error(gameObject(),
                "[WalkerFkPid] settings が未アサインです。WalkerFkPidSettings アセットを Inspector で割り当ててください。");
        return;
    }
    // A log that cannot be opened is reported and the walker starts all the same.
    if (logToFile) {
        std::string error;
        if (log.Open(logFileName, error)) Engine::Log::Info(gameObject(), "[WalkerFkPid] Log: " + log.Path().string());
        else Engine::Log::Error(gameObject(), "[WalkerFkPid] Log open failed: " + error);
    }
    RigidBody* hipsBody = hips.get();
    if (!hipsBody) {
        if (walkEnabled) Engine::Log::Error(gameObject(), "[WalkerFkPid] hips が未設定");
        return;
    }

    const WalkerFkPidSettings& s = *settings;
    // Left and right share their gains but not a controller, because each one keeps the error
    // history of its own bone. `emplace` replaces an earlier controller, so a second start begins
    // without old history.
    chestPid.emplace(s.chest.pid);
    thighLPid.emplace(s.thigh.pid);
    thighRPid.emplace(s.thigh.pid);
    kneeLPid.emplace(s.knee.pid);
    kneeRPid.emplace(s.knee.pid);
    shoulderLPid.emplace(s.shoulder.pid);
    shoulderRPid.emplace(s.shoulder.pid);
    headPidCtrl.emplace(s.head.pid);

    // The rest rotations are measured from the bodies as they stand now, so the ragdoll must still
    // be in its starting pose. The lower legs are measured from the upper legs, everything else
    // from the hips.
    jointInfos.clear();
    RegisterJoint(upperLegL.get(), hipsBody, kHingeAxis);
    RegisterJoint(upperLegR.get(), hipsBody, kHingeAxis);
    RegisterJoint(lowerLegL.get(), upperLegL.get(), kHingeAxis);
    RegisterJoint(lowerLegR.get(), upperLegR.get(), kHingeAxis);
    RegisterJoint(upperArmL.get(), hipsBody, kHingeAxis);
    RegisterJoint(upperArmR.get(), hipsBody, kHingeAxis);
    RegisterJoint(head.get(), hipsBody, kHingeAxis);

    hipsInitialRotation = hipsBody->rotation();
    glm::vec3 forward = hipsInitialRotation * Math::kForward;
    // Kept as the substitute heading for when the hips later point almost straight up or down.
    hipsInitialForwardXZ = HorizontalDirection(forward, Math::kForward);
    // Turning starts over from the hips' present rotation, with nothing left of a turn or hold
    // from an earlier start.
    heading = hipsInitialRotation;
    turnRemaining = 0.0f;
    edgeHoldTimer = 0.0f;
    standingOn = nullptr;

    const glm::quat& r = hipsInitialRotation;
    LogLine(WalkerFkPidLog::Format("[Init] hipsRot=(%.3f,%.3f,%.3f,%.3f)", D(r.x), D(r.y), D(r.z), D(r.w)));
    LogLine("[Init] hipsInitFwdXZ=" + WalkerFkPidLog::Vector(hipsInitialForwardXZ, 3));
    LogLine("[Init] hipsPos=" + WalkerFkPidLog::Vector(hipsBody->position(), 3) +
            WalkerFkPidLog::Format(" mass=%.3f", D(hipsBody->mass())));
}

void WalkerFkPid::RegisterJoint(RigidBody* part, RigidBody* parent, const glm::vec3& rotationAxis) {
    if (!part || !parent) return;
    // The part's rotation seen from its parent. Multiplied by the parent's rotation of a later
    // step, it gives the starting pose carried along with the parent.
    JointInfo info{parent, glm::conjugate(parent->rotation()) * part->rotation(), rotationAxis};
    // A part registered twice keeps one entry holding the latest pose, so the search cannot stop
    // at an outdated one.
    if (JointInfo* known = FindJoint(part)) *known = info;
    else jointInfos.emplace_back(part, info);
}

WalkerFkPid::JointInfo* WalkerFkPid::FindJoint(const RigidBody* part) {
    for (auto& [bone, info] : jointInfos)
        if (bone == part) return &info;
    return nullptr;
}

const WalkerFkPid::JointInfo* WalkerFkPid::FindJoint(const RigidBody* part) const {
    // The cast only lets both overloads share one search, which changes nothing itself.
    return const_cast<WalkerFkPid*>(this)->FindJoint(part);
}

bool WalkerFkPid::IsJointRegistered(const RigidBody* part) const { return part && FindJoint(part); }

void WalkerFkPid::SetSpinGuardCapEnabled(bool enabled) {
    spinGuardCapEnabled = enabled;
    ApplyAngularVelocityCap();
}

void WalkerFkPid::ApplyAngularVelocityCap() {
    // Switching the guard off writes the wide limit to the bodies, since merely skipping the call
    // would leave the tight one in force.
    float limit = spinGuardCapEnabled ? maxAngularVelocity : kSpinGuardOffLimit;
    for (const auto& body : allBones)
        if (body) body->SetMaxAngularVelocity(limit);
}

void WalkerFkPid::ApplyStagger(float impactSpeed) {
    // A non-finite shock would never decay and would make every later torque NaN.
    if (!finiteGuard.Passes(impactSpeed, gameObject(), "impact speed")) return;
    if (settings) walkerShock.AddStagger(settings->shock, impactSpeed);
}

// Advances the shock as well as reading it, so it belongs once in each step: a second call would
// let the stagger pass twice as fast. Without settings the strength is the full 1.
float WalkerFkPid::CalcAndUpdateStagger(float dt) {
    if (!settings) return 1.0f;
    return walkerShock.Step(settings->shock, dt);
}

// Keeps the heading of the hips and drops their pitch and roll, so a leg angle measured from this
// frame stays put while the body leans.
glm::quat WalkerFkPid::UprightYawFrame() const {
    glm::vec3 forward = HorizontalDirection(poses.Rotation(*hips) * Math::kForward, hipsInitialForwardXZ);
    return Math::LookRotation(forward, Math::kUp);
}

void WalkerFkPid::ManualFixedUpdate(float dt, float externalPidFactor) {
    RigidBody* hipsBody = hips.get();
    if (!hipsBody || !settings) return;
    const WalkerFkPidSettings& s = *settings;
    const float e = externalPidFactor;
    const BonePoseStep step(poses);

    const float stagger = CalcAndUpdateStagger(dt);
    // Resistance blends from the staggered strength up to the full one: stagger 0.4 with
    // resistance 0.5 gives 0.4 + 0.6 × 0.5 = 0.7. At resistance 1 a stagger has no effect, but the
    // external factor still scales the result.
    auto factor = [stagger, e](float resistance) {
        float r = std::clamp(resistance, 0.0f, 1.0f);
        return (stagger + (1.0f - stagger) * r) * e;
    };
    const float chestFactor = factor(s.chest.staggerResistance);
    const float thighFactor = factor(s.thigh.staggerResistance);
    const float kneeFactor = factor(s.knee.staggerResistance);
    const float shoulderFactor = factor(s.shoulder.staggerResistance);
    const float headFactor = factor(s.head.staggerResistance);

    const glm::quat yawFrame = UprightYawFrame();
    // Chosen before any joint is driven, because a change of leg clears the controllers' history
    // and swaps the angles used below.
    const bool pivotIsLeft = ChoosePivot(dt);
    // The foot probes are cast later with the others; Bullet is brought up to date here, as their
    // query would, so the joints below read the same poses.
    if (FootProbed(true, pivotIsLeft) || FootProbed(false, pivotIsLeft))
        Engine::PhysicsWorld::Of(*world()).PrepareQueries();

    // Cleared first, so a switched-off thigh logs zeros and not the numbers of an earlier step.
    lastThighTgtL = lastThighErrL = lastThighTorqueL = 0.0f;
    lastThighTgtR = lastThighErrR = lastThighTorqueR = 0.0f;
    if (s.thigh.enable) {
        float left, right;
        LegAngles(s.thigh, pivotIsLeft, left, right);
        thighTargetL = CalcJointTargetRot(upperLegL.get(), left);
        thighTargetR = CalcJointTargetRot(upperLegR.get(), right);
        // With the yaw frame as parent the stride is measured from an upright body; a null pointer
        // measures it from the hips as they really lean.
        const glm::quat* over = s.thigh.worldSpaceGrounding ? &yawFrame : nullptr;
        lastThighTgtL = left;
        lastThighTgtR = right;
        lastThighTorqueL =
            glm::length(ApplyJointPidDebug(dt, upperLegL.get(), thighLPid, left, thighFactor, lastThighErrL, over));
        lastThighTorqueR =
            glm::length(ApplyJointPidDebug(dt, upperLegR.get(), thighRPid, right, thighFactor, lastThighErrR, over));
    }
    if (s.knee.enable) {
        float left, right;
        LegAngles(s.knee, pivotIsLeft, left, right);
        // Here the yaw frame takes the place of the upper leg, so the lower leg's target no longer
        // depends on how far the thigh has swung.
        const glm::quat* over = s.knee.worldSpaceGrounding ? &yawFrame : nullptr;
        ApplyJointPid(dt, lowerLegL.get(), kneeLPid, left, kneeFactor, over);
        ApplyJointPid(dt, lowerLegR.get(), kneeRPid, right, kneeFactor, over);
    }
    if (s.shoulder.enable) {
        // The shoulders have no axis to invert, so the angles are picked directly; the arm on the
        // carrying leg's side takes the pivot angle.
        float left = pivotIsLeft ? s.shoulder.pivotAngle : s.shoulder.steppingAngle;
        float right = pivotIsLeft ? s.shoulder.steppingAngle : s.shoulder.pivotAngle;
        ApplyJointPid(dt, upperArmL.get(), shoulderLPid, left, shoulderFactor, nullptr);
        ApplyJointPid(dt, upperArmR.get(), shoulderRPid, right, shoulderFactor, nullptr);
    }
    if (s.head.enable) ApplyJointPid(dt, head.get(), headPidCtrl, s.head.pitchAngle, headFactor, nullptr);

    // The joints' torques move nothing before the step, so the ground probes see the world as it
    // was when the step began.
    ProbeGround(dt, pivotIsLeft);
    lastChestErr = lastChestTorque = 0.0f;
    if (s.chest.enable && chestPid) {
        glm::quat base = heading;
        // The turn from heading to goal is multiplied in front, in world space, so it swings the
        // whole base round without touching the stored `heading`.
        if (s.chest.lookAtGoal && goalTarget) base = Math::FromToRotation(HeadingDirection(), GetLookDirection()) * base;
        // The pitch is about the hips' own side axis, so it leans the body whatever its heading.
        glm::quat target = base * Math::AngleAxis(s.chest.pitchAngle, kHingeAxis);
        const glm::quat hipsRotation = poses.Rotation(*hipsBody);
        if (log.IsOpen()) lastChestErr = SignedAngleOf(target * glm::conjugate(hipsRotation));
        glm::vec3 torque = chestPid->Update(hipsRotation, target, dt) * chestFactor;
        if (finiteGuard.Passes(torque, gameObject(), "torque")) {
            // Acceleration mode leaves mass and inertia out, so the same gains serve light and
            // heavy bodies.
            hipsBody->AddTorque(torque, ForceMode::Acceleration);
            lastChestTorque = glm::length(torque);
        } else {
            chestPid->ResetError();
        }
    }

    // Friction shares the thighs' factor, so a stagger loosens the foot's grip together with its
    // leg.
    ApplyFootFriction(pivotIsLeft, thighFactor);

    // Stored before the log is written, because `WriteStepLog` prints this field as the current
    // leg.
    prevPivotIsLeft = pivotIsLeft;
    ++stepCounter;
    // An interval of zero or less is raised to 1, which avoids a division by zero and logs every
    // step.
    if (log.IsOpen() && stepCounter % std::max<std::int64_t>(logIntervalFrames, 1) == 0) WriteStepLog(e, stagger);
}

// Puts a rhythm on the raw choice. The minimum hold keeps the legs from swapping on each small
// change of score, and the maximum forces a swap. With 0.2 and 0.8 s, a change wanted after 0.1 s
// waits until 0.2 s, and if none is wanted the leg swaps at 0.8 s. A maximum of zero or less turns
// the forcing off.
bool WalkerFkPid::ChoosePivot(float dt) {
    const WalkerFkPidSettings& s = *settings;
    const bool computed = CalcPivotIsLeft();
    pivotHoldTimer += dt;
    const bool previous = prevPivotIsLeft;
    bool pivot = previous;
    if (s.pivotMaxHoldDuration > 0.0f && pivotHoldTimer >= s.pivotMaxHoldDuration) {
        pivot = !previous;   // a forced step, so the gait never stalls on one leg
        pivotHoldTimer = 0.0f;
    } else if (computed != previous && pivotHoldTimer >= s.pivotMinHoldDuration) {
        pivot = computed;
        pivotHoldTimer = 0.0f;
    }
    debugPivotIsLeft = pivot;
    if (pivot != previous) {
        // The new stance asks each leg for the other angle: history of the old one would kick.
        for (auto* pid : {&thighLPid, &thighRPid, &kneeLPid, &kneeRPid, &shoulderLPid, &shoulderRPid})
            if (*pid) (*pid)->ResetError();
    }
    return pivot;
}

// Scores each foot by its distance from a point under the centre of mass, plus its forward speed
// relative to the hips times `pivotVelocityFactor`. The lower score should carry. If a thigh or
// the hips are missing, the leg in use is kept.
bool WalkerFkPid::CalcPivotIsLeft() {
    RigidBody* thighL = upperLegL.get();
    RigidBody* thighR = upperLegR.get();
    RigidBody* hipsBody = hips.get();
    if (!thighL || !thighR || !hipsBody) return prevPivotIsLeft;
    const WalkerFkPidSettings& s = *settings;

    glm::vec3 com = CalcCenterOfMass();
    // The reference lies 1 unit below the hips and not on the real floor, so scoring needs no ray.
    glm::vec3 ground{com.x, poses.Position(*hipsBody).y - 1.0f, com.z};
    // Without a foot object the upper leg's own position stands in for it.
    glm::vec3 pointL = footL ? footL->transform()->position() : poses.Position(*thighL);
    glm::vec3 pointR = footR ? footR->transform()->position() : poses.Position(*thighR);

    glm::vec3 d = poses.Rotation(*hipsBody) * Math::kForward;
    d.y = 0.0f;
    // A nearly vertical forward is left as it is, shorter than 0.01, so the speed terms fade out
    // instead of following a random direction.
    if (glm::dot(d, d) > 1e-4f) d = Math::Normalize(d);
    float hipsForwardSpeed = glm::dot(d, hipsBody->velocity());
    // A foot that moves forward faster than the body is swinging, not carrying.
    float scoreL = glm::distance(ground, pointL) +
                   (glm::dot(d, thighL->GetPointVelocity(pointL)) - hipsForwardSpeed) * s.pivotVelocityFactor;
    float scoreR = glm::distance(ground, pointR) +
                   (glm::dot(d, thighR->GetPointVelocity(pointR)) - hipsForwardSpeed) * s.pivotVelocityFactor;

    pivotCalculation = {true, com, ground, pointL, pointR, scoreL, scoreR};
    // The leg in use stays until the other beats it by more than the threshold. With 0.1 and the
    // left leg carrying, 1.05 against 1.00 keeps it and 1.15 hands over; the last line is the same
    // rule for the right leg.
    if (prevPivotIsLeft) return !(scoreL > scoreR + s.pivotSwitchThreshold);
    return scoreL + s.pivotSwitchThreshold < scoreR;
}

// Mean of the bodies' centres weighted by mass: 10 kg at height 1 and 30 kg at height 2 give 1.75.
// With no bodies the result is the zero vector, without a division.
glm::vec3 WalkerFkPid::CalcCenterOfMass() const {
    glm::vec3 weighted{0.0f}, sum{0.0f};
    float totalMass = 0.0f;
    ForEachBodyUnderHips([&](RigidBody& body) {
        glm::vec3 center = body.worldCenterOfMass();
        weighted += center * body.mass();
        sum += center;
        totalMass += body.mass();
    });
    return totalMass > 0.0f ? weighted / totalMass : sum;
}

Engine::PhysicsWorld::RayProbe WalkerFkPid::GroundingProbe(const glm::vec3& pos) const {
    Engine::PhysicsWorld::RayProbe probe;
    // The ray starts 0.05 above the point, so a foot resting on or slightly in the floor still
    // begins above it. The length grows by the same 0.05: a threshold of 0.1 still reaches 0.1
    // below the point.
    probe.ray = {pos + glm::vec3(0.0f, 0.05f, 0.0f), -Math::kUp};
    probe.maxDistance = settings->groundingThreshold + 0.05f;
    return probe;
}

bool WalkerFkPid::CheckGrounded(const glm::vec3& pos) const {
    if (!settings) return false;
    Engine::PhysicsWorld::RayProbe probe = GroundingProbe(pos);
    // The batch query is used with a span of one probe, which receives the result in `found`.
    Engine::PhysicsWorld::Of(*world()).RaycastEach(std::span(&probe, 1), settings->groundLayerMask);
    return probe.found;
}

void WalkerFkPid::ApplyFootFriction(bool pivotIsLeft, float pidFactor) {
    const WalkerFkPidSettings& s = *settings;
    if (s.footFrictionFactor <= 0.0f) return;
    // Only the carrying foot brakes, and only on the ground; the swinging one has to stay free to
    // move.
    if (!(pivotIsLeft ? isGroundingL : isGroundingR)) return;
    Engine::GameObject* foot = pivotIsLeft ? footL.get() : footR.get();
    RigidBody* thigh = pivotIsLeft ? upperLegL.get() : upperLegR.get();
    if (!foot || !thigh) return;
    // The foot is no body here, so its slide is read as the speed of the upper leg's body at the
    // foot's position.
    glm::vec3 slide = thigh->GetPointVelocity(foot->transform()->position());
    // Only the horizontal part is opposed: a slide of (0.5, 0.2, 0) with a factor of 4 at full
    // strength gives (-2, 0, 0).
    glm::vec3 push = glm::vec3(-slide.x, 0.0f, -slide.z) * (s.footFrictionFactor * pidFactor);
    if (!finiteGuard.Passes(push, gameObject(), "foot friction")) return;
    // Giving each body the same acceleration slows the ragdoll as a whole, where a force on one
    // leg would twist it.
    ForEachBodyUnderHips([&](RigidBody& body) { body.AddForce(push, ForceMode::Acceleration); });
}

// Gives a level direction towards the goal. Without a goal, or with one almost directly above or
// below the hips, it is the hips' own forward, and world forward if that is vertical too.
glm::vec3 WalkerFkPid::GetLookDirection() const {
    RigidBody* hipsBody = hips.get();
    if (!hipsBody) return Math::kForward;
    if (goalTarget) {
        glm::vec3 toGoal = goalTarget->transform()->position() - poses.Position(*hipsBody);
        toGoal.y = 0.0f;
        if (glm::dot(toGoal, toGoal) > 1e-4f) return Math::Normalize(toGoal);
    }
    return HorizontalDirection(poses.Rotation(*hipsBody) * Math::kForward, Math::kForward);
}

glm::quat WalkerFkPid::CalcJointTargetRot(const RigidBody* part, float targetAngle) const {
    const JointInfo* found = part ? FindJoint(part) : nullptr;
    if (!found) return Math::kIdentity;
    const JointInfo& info = *found;
    glm::quat parentRotation = info.parent ? poses.Rotation(*info.parent) : Math::kIdentity;
    glm::vec3 hinge = parentRotation * info.rotationAxisInParentLocal;
    // Read from the right: the starting pose, carried along by the parent, then turned about the
    // hinge in world space. An angle of 0 is the starting pose itself.
    return Math::AngleAxis(targetAngle, hinge) * parentRotation * info.initialLocalRotation;
}

void WalkerFkPid::ApplyJointPid(float dt, RigidBody* part, std::optional<PIDMethod::PidControllerQ>& pid,
                                float targetAngle, float pidFactor, const glm::quat* parentRotOverride) {
    float unusedError = 0.0f;
    ApplyJointPidDebug(dt, part, pid, targetAngle, pidFactor, unusedError, parentRotOverride);
}

// Returns the applied angular acceleration, or zero if the bone was not driven. A missing bone,
// controller or registration is passed over quietly, so an incomplete ragdoll still moves what it
// has.
glm::vec3 WalkerFkPid::ApplyJointPidDebug(float dt, RigidBody* part, std::optional<PIDMethod::PidControllerQ>& pid,
                                          float targetAngle, float pidFactor, float& errAngleDeg,
                                          const glm::quat* parentRotOverride) {
    errAngleDeg = 0.0f;
    if (!pid || !part) return glm::vec3(0.0f);
    const JointInfo* found = FindJoint(part);
    if (!found) return glm::vec3(0.0f);
    // A bone whose joint is gone belongs to a part that was cut off: driving it towards a pose
    // relative to the body would make the loose limb fly about on its own.
    if (!partJoints.HasJoint(*part)) return glm::vec3(0.0f);
    const JointInfo& info = *found;
    glm::quat parentRotation;
    // The override replaces the parent for the hinge and the target alike, so the angle and the
    // axis it turns about stay in one frame.
    if (parentRotOverride) parentRotation = *parentRotOverride;
    else if (info.parent) parentRotation = poses.Rotation(*info.parent);
    else return glm::vec3(0.0f);   // the parent bone is gone: there is no hinge to measure against

    glm::vec3 hinge = parentRotation * info.rotationAxisInParentLocal;
    glm::quat target = Math::AngleAxis(targetAngle, hinge) * parentRotation * info.initialLocalRotation;
    const glm::quat partRotation = poses.Rotation(*part);
    if (log.IsOpen()) errAngleDeg = SignedAngleOf(target * glm::conjugate(partRotation));   // for the log only
    // The factor scales the output and not the error, so the controller goes on tracking the real
    // deviation through a stagger.
    glm::vec3 out = pid->Update(partRotation, target, dt) * pidFactor;
    if (!finiteGuard.Passes(out, gameObject(), "torque")) {
        // Its history is poisoned too; starting afresh lets the joint be driven again next step.
        pid->ResetError();
        return glm::vec3(0.0f);
    }
    part->AddTorque(out, ForceMode::Acceleration);
    return out;
}

// Reads the hips without a null check, relying on the one at the top of `ManualFixedUpdate`.
void WalkerFkPid::WriteStepLog(float externalPidFactor, float stagger) {
    RigidBody* hipsBody = hips.get();
    const glm::quat r = hipsBody->rotation();
    const double time = world() ? world()->clock.fixedTime : 0.0;
    // The five rows are joined into one string and written by a single call, so a step stays
    // together in the log.
    std::string block =
        WalkerFkPidLog::Format("[t=%.2f] pivot=%s grounded(L/R)=%s/%s external=%.2f stagger=%.2f\n", time,
                               prevPivotIsLeft ? "L" : "R", isGroundingL ? "True" : "False",
                               isGroundingR ? "True" : "False", D(externalPidFactor), D(stagger)) +
        WalkerFkPidLog::Format("  hipsRot=(%.2f,%.2f,%.2f,%.2f) hipsVel|%.2f| hipsAngVel|%.2f|\n", D(r.x), D(r.y),
                               D(r.z), D(r.w), D(glm::length(hipsBody->velocity())),
                               D(glm::length(hipsBody->angularVelocity()))) +
        WalkerFkPidLog::Format("  chest: err=%.1f° torque|%.1f|\n", D(lastChestErr), D(lastChestTorque)) +
        WalkerFkPidLog::Format("  thighL: tgt=%.1f° err=%.1f° torque|%.1f|\n", D(lastThighTgtL), D(lastThighErrL),
                               D(lastThighTorqueL)) +
        WalkerFkPidLog::Format("  thighR: tgt=%.1f° err=%.1f° torque|%.1f|", D(lastThighTgtR), D(lastThighErrR),
                               D(lastThighTorqueR));
    LogLine(block);
}

void WalkerFkPid::LogLine(const std::string& message) { log.WriteLine(message); }

}  // namespace PIDRagdoll
