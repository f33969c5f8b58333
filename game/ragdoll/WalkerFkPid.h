#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "game/ragdoll/BonePoseCache.h"
#include "game/ragdoll/IRagdollWalker.h"
#include "game/ragdoll/JointPresenceCache.h"
#include "game/ragdoll/NonFiniteGuard.h"
#include "game/ragdoll/PidControllerQ.h"
#include "game/ragdoll/ShockAccumulator.h"
#include "game/ragdoll/WalkerFkPidLog.h"
#include "game/ragdoll/WalkerFkPidSettings.h"

namespace Engine {
class Collider;
class GameObject;
class World;
}

namespace PIDRagdoll {

/// Makes a ragdoll enemy step. Each thigh, shin and upper arm and the head is driven towards a
/// target angle about one hinge axis of its parent, chosen by which foot carries the body (the
/// pivot foot), with one `PidControllerQ` per joint; a further controller holds the hips at their
/// starting posture, optionally turned towards `goalTarget`. The pivot foot follows the centre of
/// mass and the feet's motion, with hysteresis and minimum and maximum hold times, which gives the
/// alternating step. With the settings' `groundEdge` on, the heading the hips are held to turns
/// round where the walker's ground ends ahead of it (or it stops there). A friction term keeps the standing foot from sliding, and a shock
/// accumulator of its own weakens the joints for a while after hits.
///
/// Driven by the enemy's `RagdollController`: `ManualStart` from its start, `ManualFixedUpdate`
/// in each physics step in which the walker is active (in place of the standing mode).
class WalkerFkPid final : public Engine::Component, public IRagdollWalker {
public:
    /// Editor aids; nothing draws them in a device build.
    struct GizmoSettings {
        bool showPivotCalc = true;
        bool showGoal = false;
        bool showPivotFoot = true;
        bool showThighTarget = true;

        void Describe(Engine::Fields& f);
    };

    /// A driven bone's hinge, recorded at start.
    struct JointInfo {
        Engine::Ref<Engine::RigidBody> parent;
        glm::quat initialLocalRotation{1.0f, 0.0f, 0.0f, 0.0f};   ///< the bone relative to its parent at start
        glm::vec3 rotationAxisInParentLocal{1.0f, 0.0f, 0.0f};    ///< hinge axis in the parent's frame
    };

    /// What the last pivot choice was made from, for the editor aids and diagnostics.
    struct PivotCalculation {
        bool computed = false;
        glm::vec3 centerOfMass{0.0f};
        glm::vec3 groundPoint{0.0f};   ///< centre of mass dropped to one metre below the hips
        glm::vec3 footPointL{0.0f};
        glm::vec3 footPointR{0.0f};
        float scoreL = 0.0f;
        float scoreR = 0.0f;
    };

    // Settings (serialised)
    bool walkEnabled = true;                         ///< the walker is wanted
    Engine::Ref<Engine::GameObject> goalTarget;      ///< what the chest turns towards (with `lookAtGoal`)
    Engine::Ref<Engine::RigidBody> hips;             ///< required
    Engine::Ref<Engine::RigidBody> upperLegL;
    Engine::Ref<Engine::RigidBody> upperLegR;
    Engine::Ref<Engine::RigidBody> lowerLegL;
    Engine::Ref<Engine::RigidBody> lowerLegR;
    Engine::Ref<Engine::RigidBody> upperArmL;
    Engine::Ref<Engine::RigidBody> upperArmR;
    Engine::Ref<Engine::RigidBody> head;
    Engine::Ref<Engine::GameObject> footL;           ///< foot reference point (its position)
    Engine::Ref<Engine::GameObject> footR;
    std::shared_ptr<const WalkerFkPidSettings> settings;   ///< required
    float maxAngularVelocity = 50.0f;   ///< rad/s per body while the spin guard is on
    bool spinGuardCapEnabled = true;    ///< use `maxAngularVelocity` (on) or 1000 rad/s (off)
    bool logToFile = false;             ///< write the walker log
    std::string logFileName = "WalkerFkPidLog.txt";   ///< a bare file name in the data folder
    std::int32_t logIntervalFrames = 5; ///< a log block every this many steps (below 1 counts as 1)
    GizmoSettings gizmos;

    void Describe(Engine::Fields& f) override;
    void OnDestroy() override;

    // IRagdollWalker
    void ManualStart() override;
    void ManualFixedUpdate(float dt, float externalPidFactor) override;
    void ApplyStagger(float impactSpeed) override;
    bool WalkWanted() const override { return walkEnabled; }
    bool ExternallySuspended() const override { return externallySuspended; }
    void SetExternallySuspended(bool suspended) override { externallySuspended = suspended; }
    const WalkerFkPidSettings* Settings() const override { return settings.get(); }
    void SetSpinGuardCapEnabled(bool enabled) override;

    /// One step of the walker's shock accumulator; the strength factor, 1 without settings.
    float CalcAndUpdateStagger(float dt);
    /// Wanted and not suspended.
    bool WalkEnabled() const { return walkEnabled && !externallySuspended; }
    Engine::GameObject* GoalTarget() const { return goalTarget.get(); }
    void SetGoalTarget(Engine::GameObject* target) { goalTarget = target; }
    /// Sets each body under the hips (as collected at start) to the per-body angular-speed limit.
    void ApplyAngularVelocityCap();

    /// The target rotation of a registered bone at `targetAngle` degrees about its hinge, with the
    /// parent where it is now (identity for an unregistered bone).
    glm::quat CalcJointTargetRot(const Engine::RigidBody* part, float targetAngle) const;
    /// Mass-weighted mean of the centres of mass of every body under the hips (active objects).
    glm::vec3 CalcCenterOfMass() const;
    /// The horizontal direction the chest turns towards: to `goalTarget`, else the hips' forward.
    glm::vec3 GetLookDirection() const;
    /// Whether the walker's ground ends `probeAhead` along `direction` from the hips (nothing
    /// within `maxDrop` below, or first something other than the ground under the hips), or the
    /// keep-away circle round `goalTarget` begins there, or its field of view ends.
    bool EdgeAhead(const glm::vec3& direction) const;
    /// The horizontal direction the hips are held to walk in.
    glm::vec3 HeadingDirection() const;
    /// Whether ground lies within `groundingThreshold` below `pos`.
    bool CheckGrounded(const glm::vec3& pos) const;

    // Diagnostics of the last step.
    bool DebugPivotIsLeft() const { return debugPivotIsLeft; }
    /// Whether the foot stood on ground in the last step; the stepping foot reads false unless
    /// the log is open (only the pivot foot is probed otherwise).
    bool DebugIsGroundingL() const { return isGroundingL; }
    bool DebugIsGroundingR() const { return isGroundingR; }
    const PivotCalculation& DebugPivotCalculation() const { return pivotCalculation; }
    glm::quat DebugThighTargetL() const { return thighTargetL; }
    glm::quat DebugThighTargetR() const { return thighTargetR; }
    float DebugShockValue() const { return walkerShock.value; }
    float DebugShockTargetValue() const { return walkerShock.targetValue; }
    float DebugPivotHoldTimer() const { return pivotHoldTimer; }
    const std::vector<Engine::Ref<Engine::RigidBody>>& AllBones() const { return allBones; }
    bool IsJointRegistered(const Engine::RigidBody* part) const;

private:
    void RegisterJoint(Engine::RigidBody* part, Engine::RigidBody* parent, const glm::vec3& rotationAxis);
    JointInfo* FindJoint(const Engine::RigidBody* part);
    const JointInfo* FindJoint(const Engine::RigidBody* part) const;
    void ApplyJointPid(float dt, Engine::RigidBody* part, std::optional<PIDMethod::PidControllerQ>& pid,
                       float targetAngle, float pidFactor, const glm::quat* parentRotOverride);
    /// The joint step; returns the applied angular acceleration and, while the log is open, the
    /// error angle for it (0 otherwise).
    glm::vec3 ApplyJointPidDebug(float dt, Engine::RigidBody* part, std::optional<PIDMethod::PidControllerQ>& pid,
                                 float targetAngle, float pidFactor, float& errAngleDeg,
                                 const glm::quat* parentRotOverride);
    bool ChoosePivot(float dt);
    bool CalcPivotIsLeft();
    /// Whether the step probes under the left (or right) foot: the pivot foot's ground matters
    /// to the step (its friction); the other foot is probed for the log alone.
    bool FootProbed(bool left, bool pivotIsLeft) const {
        return (left ? footL : footR) && (left == pivotIsLeft || log.IsOpen());
    }
    /// The probe `CheckGrounded` casts under a foot at `pos`.
    Engine::PhysicsWorld::RayProbe GroundingProbe(const glm::vec3& pos) const;
    /// All of a step's ground probes in one query: under the pivot foot (and under the other one
    /// too while the log is open), and the ground keeping's under and ahead of the hips, which
    /// then turns the heading round (or stops walking) at an edge ahead, or goes on with a turn
    /// begun.
    void ProbeGround(float dt, bool pivotIsLeft);
    void ApplyFootFriction(bool pivotIsLeft, float pidFactor);
    /// Whether `point` lies inside the keep-away circle round `goalTarget` or outside its field.
    bool OutsideGoalField(const glm::vec3& point) const;
    /// The probe for the first ground collider within `maxDrop` below `point`.
    Engine::PhysicsWorld::RayProbe DropProbe(const glm::vec3& point) const;
    /// Whether ground found below a point ahead (`below`, null for none) ends the walker's.
    bool EndsGround(const Engine::Collider* below) const;
    glm::quat UprightYawFrame() const;
    void WriteStepLog(float externalPidFactor, float stagger);
    void LogLine(const std::string& message);
    /// `visit(body)` for every rigid body under the hips on active objects; allocates only when a
    /// new gathering outgrows the last one.
    template <class F>
    void ForEachBodyUnderHips(F&& visit) const;
    void GatherBodiesUnderHips(Engine::RigidBody& root) const;

    bool externallySuspended = false;   ///< set by the controller while fallen or after collapse

    // What `ForEachBodyUnderHips` visits, gathered again only once the scene's structure changed:
    // the walk searches every component of every object under the hips, twice a step.
    mutable std::vector<Engine::RigidBody*> bodiesUnderHips;
    mutable const Engine::RigidBody* bodiesUnderHipsRoot = nullptr;
    mutable const Engine::World* bodiesUnderHipsWorld = nullptr;   ///< the root's, kept with it
    mutable std::uint64_t bodiesUnderHipsAt = 0;
    JointPresenceCache partJoints;
    mutable BonePoseCache poses;   ///< the bones' poses as this step read them
    NonFiniteGuard finiteGuard{"[WalkerFkPid]"};

    std::optional<PIDMethod::PidControllerQ> chestPid, thighLPid, thighRPid, kneeLPid, kneeRPid, shoulderLPid,
        shoulderRPid, headPidCtrl;
    std::vector<std::pair<const Engine::RigidBody*, JointInfo>> jointInfos;   ///< a few bones: a list beats a hash
    bool prevPivotIsLeft = false;
    bool isGroundingL = false;
    bool isGroundingR = false;
    glm::quat hipsInitialRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 hipsInitialForwardXZ{0.0f, 0.0f, 1.0f};
    glm::quat heading{1.0f, 0.0f, 0.0f, 0.0f};   ///< the posture the chest holds: the start's, turned at edges
    float turnRemaining = 0.0f;                  ///< degrees of a turn still to make
    float edgeHoldTimer = 0.0f;                  ///< s before another edge counts
    Engine::Ref<Engine::Collider> standingOn;    ///< the ground under the hips, as last found
    float pivotHoldTimer = 0.0f;
    ShockAccumulator walkerShock;   ///< walkerShockValue, walkerShockTargetValue, walkerShockHoldTimer
    std::vector<Engine::Ref<Engine::RigidBody>> allBones;
    bool debugPivotIsLeft = false;

    PivotCalculation pivotCalculation;
    glm::quat thighTargetL{1.0f, 0.0f, 0.0f, 0.0f};
    glm::quat thighTargetR{1.0f, 0.0f, 0.0f, 0.0f};

    // The log's view of the last step.
    WalkerFkPidLog log;
    std::int64_t stepCounter = 0;
    float lastChestErr = 0.0f, lastChestTorque = 0.0f;
    float lastThighTgtL = 0.0f, lastThighErrL = 0.0f, lastThighTorqueL = 0.0f;
    float lastThighTgtR = 0.0f, lastThighErrR = 0.0f, lastThighTorqueR = 0.0f;
};

}  // namespace PIDRagdoll
