#pragma once

#include "engine/resources/Fields.h"
#include "game/ragdoll/HitReactionSettings.h"
#include "game/ragdoll/PidControllerRotation.h"

namespace PIDRagdoll {

/// Bends the legs while the body is weakened by shock, about the horizontal axis across its lean.
struct BraceSettings {
    bool enabled = false;
    float upperLegAngle = 15.0f;   ///< degrees at full weakness
    float lowerLegAngle = 20.0f;   ///< degrees at full weakness, the other way

    void Describe(Engine::Fields& f);
};

/// Shared, read-only settings of every `RagdollController` of one enemy kind: the standing-pose
/// gains per bone group and the hit reactions of the standing mode.
struct RagdollControllerSettings {
    PidSettings hipsPid{.kp = 300.0f, .ki = 30.0f, .kd = 30.0f, .eSumDecay = 0.0f};
    PidSettings upperLegPid{.kp = 100.0f, .ki = 10.0f, .kd = 10.0f, .eSumDecay = 0.0f};   ///< both thighs
    PidSettings lowerLegPid{.kp = 60.0f, .ki = 6.0f, .kd = 6.0f, .eSumDecay = 0.0f};      ///< both shins
    PidSettings headPid{.kp = 60.0f, .ki = 6.0f, .kd = 6.0f, .eSumDecay = 0.0f};
    PidSettings upperArmPid{.kp = 60.0f, .ki = 6.0f, .kd = 6.0f, .eSumDecay = 0.0f};      ///< both upper arms
    float emergencyStopVelocity = 10.0f;   ///< hips speed (m/s) above which the PID torques switch off
    ShockAccumulationSettings shock;       ///< shock accumulator of the standing mode
    ImpactForceSettings impactForce;
    LimbRecoilSettings limbRecoil;
    BraceSettings brace;
    ReactionCapSettings reactionCap;
    bool legWorldSpaceGrounding = true;    ///< legs aim at the upright goal frame (true) or follow the hips
    // Share of full strength each bone group keeps under shock; clamped to [0, 1] when used.
    float hipsStaggerResistance = 0.0f;
    float upperLegStaggerResistance = 0.0f;
    float lowerLegStaggerResistance = 0.0f;
    float headStaggerResistance = 0.0f;
    float upperArmStaggerResistance = 0.0f;
    float collapseDropSpeed = 0.0f;        ///< downward speed (m/s) added to every bone on collapse

    void Describe(Engine::Fields& f);
};

}  // namespace PIDRagdoll
