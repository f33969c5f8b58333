#pragma once

#include "engine/physics/PhysicsTypes.h"
#include "engine/resources/Fields.h"
#include "game/ragdoll/HitReactionSettings.h"
#include "game/ragdoll/PidControllerQ.h"

namespace PIDRagdoll {

/// When the body counts as fallen (the walker is suspended) and when it may walk again.
struct FallDetectionSettings {
    bool enabled = true;
    float tiltThreshold = 60.0f;     ///< degrees between the hips' up and world up that start a fall
    float recoverThreshold = 20.0f;  ///< degrees of tilt at or below which a fall may end
    float minHoldDuration = 0.3f;    ///< seconds a fall lasts at least

    void Describe(Engine::Fields& f);
};

/// Keeps a walker on its ground and in front of its `goalTarget`. Where the ground ends a little
/// ahead of it or drops further than `maxDrop` below the hips, where the keep-away circle round
/// the goal begins, or where it would leave the goal's field of view, the walker turns round (at
/// `turnRate`) or, with `turnBack` off, stops and stands.
struct GroundEdgeSettings {
    bool enabled = false;            ///< off: the walker walks on over any edge
    float probeAhead = 0.8f;         ///< m ahead of the hips, along the heading, where ground must lie
    float maxDrop = 1.4f;            ///< m below the hips the ground may lie there
    float goalKeepAway = 0.0f;       ///< m round `goalTarget` the walker does not enter; 0 or less = none
    float goalFieldAngle = 0.0f;     ///< degrees either side of the goal's forward the walker keeps within; 0 or less = any
    bool turnBack = true;            ///< at an edge: turn round (on) or stop walking (off)
    float turnRate = 120.0f;         ///< degrees per second of a turn
    float turnHoldDuration = 2.0f;   ///< s after a turn has begun before another edge counts

    void Describe(Engine::Fields& f);
};

/// Keeps the hips at their starting posture, optionally turned towards the goal.
struct WalkerChestSettings {
    bool enable = true;
    bool lookAtGoal = false;
    float pitchAngle = 0.0f;   ///< degrees about the hips' own side axis
    PIDMethod::PidSettings pid{.kp = 50.0f, .ki = 0.0f, .kd = 20.0f};
    float staggerResistance = 0.0f;   ///< share of strength kept under shock, 0..1

    void Describe(Engine::Fields& f);
};

/// One leg joint pair (both thighs or both knees).
struct WalkerLegSettings {
    bool enable = false;
    bool invertAxis = false;       ///< turns the other way about the hinge axis
    float pivotAngle = 0.0f;       ///< degrees, the leg that carries the body
    float steppingAngle = 20.0f;   ///< degrees, the leg that steps
    PIDMethod::PidSettings pid{.kp = 50.0f, .ki = 0.0f, .kd = 15.0f};
    float staggerResistance = 0.0f;
    bool worldSpaceGrounding = false;   ///< hinge about the upright yaw frame instead of the parent

    void Describe(Engine::Fields& f);
};

/// Both upper arms.
struct WalkerArmSettings {
    bool enable = false;
    float pivotAngle = 0.0f;        ///< degrees, the arm on the pivot foot's side
    float steppingAngle = -10.0f;   ///< degrees, the other arm
    PIDMethod::PidSettings pid{.kp = 30.0f, .ki = 0.0f, .kd = 10.0f};
    float staggerResistance = 0.0f;

    void Describe(Engine::Fields& f);
};

struct WalkerHeadSettings {
    bool enable = false;
    float pitchAngle = 0.0f;   ///< degrees
    PIDMethod::PidSettings pid{.kp = 50.0f, .ki = 0.0f, .kd = 15.0f};
    float staggerResistance = 0.0f;

    void Describe(Engine::Fields& f);
};

/// Shared, read-only settings of every `WalkerFkPid` of one enemy kind: the gait, its joints'
/// gains, and the settings the ragdoll controller takes from here while the walker is active.
struct WalkerFkPidSettings {
    WalkerChestSettings chest;
    WalkerLegSettings thigh;
    WalkerLegSettings knee;
    WalkerArmSettings shoulder;
    WalkerHeadSettings head;
    float pivotSwitchThreshold = 0.08f;   ///< m, hysteresis between the two feet's pivot scores
    float pivotVelocityFactor = 0.5f;     ///< s, weight of a foot's forward speed in its score
    float pivotMinHoldDuration = 0.25f;   ///< s a new pivot lasts before a computed switch
    float pivotMaxHoldDuration = 0.8f;    ///< s after which the pivot must switch; 0 or less = never
    float footFrictionFactor = 0.0f;      ///< anti-sliding strength; 0 or less = off
    float groundingThreshold = 0.15f;     ///< m below a foot the ground may be for it to count as grounded
    Engine::LayerMask groundLayerMask = Engine::kAllLayers;   ///< physics layers that count as ground
    ShockAccumulationSettings shock;      ///< the walker's own shock accumulator
    ImpactForceSettings impactForce;      ///< used by the controller while the walker is active
    LimbRecoilSettings limbRecoil;        ///< used by the controller while the walker is active
    FallDetectionSettings fallDetection;  ///< the controller's fall detection
    float emergencyStopVelocity = 10.0f;  ///< m/s, used by the controller while the walker is active
    float collapseDropSpeed = 0.0f;       ///< m/s, used by the controller while the walker is active
    GroundEdgeSettings groundEdge;        ///< what the walker does at the end of its ground

    void Describe(Engine::Fields& f);
};

}  // namespace PIDRagdoll
