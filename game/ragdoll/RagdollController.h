#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/physics/RigidBody.h"
#include "game/arrows/ArrowTargets.h"
#include "game/ragdoll/IRagdollWalker.h"
#include "game/ragdoll/JointPresenceCache.h"
#include "game/ragdoll/NonFiniteGuard.h"
#include "game/ragdoll/PidControllerRotation.h"
#include "game/ragdoll/RagdollControllerSettings.h"
#include "game/ragdoll/ShockAccumulator.h"

namespace Engine {
class GameObject;
class World;
}

namespace PIDRagdoll {

/// Listeners of the impact pushes a controller gives: (pushed body, push as an impulse in N·s).
/// A listener may remove itself while being called.
class ImpactForceEvent {
public:
    using Handler = std::function<void(Engine::RigidBody* body, const glm::vec3& impulse)>;

    /// Returns an id for `Remove`.
    int Add(Handler handler);
    void Remove(int id);
    bool HasListeners() const { return !handlers.empty(); }
    void Invoke(Engine::RigidBody* body, const glm::vec3& impulse);

private:
    std::vector<std::pair<int, Handler>> handlers;
    int nextId = 1;
};

/// Keeps one humanoid ragdoll standing and lets it react to hits. Every physics step it either
/// drives eight bones towards their starting pose with rotational PID torques (angular
/// accelerations), or hands the step to the enemy's walker. Around that: a spin guard on every
/// body of the enemy, an emergency stop while the body is thrown, a shock accumulator that weakens
/// control after hits, a leg brace, fall detection, release of single bones and a collapse.
///
/// Ticked by its owner: `ManualStart` once, `ManualFixedUpdate` every physics step.
class RagdollController final : public Engine::Component, public Game::IArrowHitReactor {
public:
    // Settings (serialised)
    std::shared_ptr<const RagdollControllerSettings> settings;   ///< required
    bool useWalkerFk = true;                  ///< use the walker when one is assigned
    Engine::Ref<IRagdollWalker> walkerFkPid;  ///< the enemy's walker (a `WalkerFkPid`), optional
    // The eight driven bones; an entry becomes empty when its bone is released.
    Engine::Ref<Engine::RigidBody> hips;      ///< required
    Engine::Ref<Engine::RigidBody> upperLegL;
    Engine::Ref<Engine::RigidBody> upperLegR;
    Engine::Ref<Engine::RigidBody> lowerLegL;
    Engine::Ref<Engine::RigidBody> lowerLegR;
    Engine::Ref<Engine::RigidBody> head;
    Engine::Ref<Engine::RigidBody> upperArmL;
    Engine::Ref<Engine::RigidBody> upperArmR;
    float angularVelocityCap = 20.0f;   ///< spin guard cap of angular speed, rad/s; 0 or less = no cap
    float linearVelocityCap = 40.0f;    ///< spin guard cap of linear speed, m/s; 0 or less = no cap
    bool enableHeadLookAt = false;      ///< aim the head at `headLookAtTarget`
    Engine::Ref<Engine::GameObject> headLookAtTarget;

    void Describe(Engine::Fields& f) override;

    /// Once, when the enemy is created: one controller per assigned bone, the walker's start,
    /// and the list of governed bodies.
    void ManualStart();
    /// Every physics step, with the fixed step length in seconds.
    void ManualFixedUpdate(float dt);

    void SetHitReactionFeaturesAllowed(bool allowed) { hitReactionFeaturesAllowed = allowed; }
    void SetSpinGuardEnabled(bool enabled);

    /// The walker is used, assigned, wanted and not suspended.
    bool ActiveWalkerEnabled() const;
    /// `ActiveWalkerEnabled()` and the walker has a settings asset.
    bool UseWalkerGlobals() const;

    // Effective settings: the walker's while `UseWalkerGlobals()`, the controller's otherwise.
    float EffEmergencyStopVelocity() const;
    const ImpactForceSettings* EffImpactForce() const;
    const LimbRecoilSettings* EffLimbRecoil() const;
    float EffCollapseDropSpeed() const;
    /// The walker settings' fall detection when a wanted walker with settings is assigned,
    /// suspended or not; null otherwise.
    const FallDetectionSettings* EffFallDetection() const;

    // Hit reactions, in the order a hit calls them.
    /// Adds a hit to whichever shock accumulator is stepped now (the walker's while it walks).
    void ApplyStagger(float impactSpeed);
    /// Pushes the struck body along `impactDir` at `contactPoint`, optionally capped.
    void ApplyImpactForce(Engine::RigidBody* hitRb, const glm::vec3& contactPoint, const glm::vec3& impactDir,
                          float impactSpeed, bool isChargedShot);
    /// By chance, flings both upper arms back along the hit direction, bent upwards.
    void ApplyLimbRecoil(const glm::vec3& impactDir);
    /// The three above for one hit: stagger by `staggerSpeed`, push, recoil along `impactDir`.
    void ReactToHit(float staggerSpeed, Engine::RigidBody* hitRb, const glm::vec3& contactPoint,
                    const glm::vec3& impactDir, float impactSpeed, bool isChargedShot) override;
    ImpactForceEvent OnImpactForceApplied;

    /// Stops driving whichever of the eight bones lives on `go`.
    void DisableControl(const Engine::GameObject* go);
    /// Gives up control of the whole body for good; only the spin guard still acts.
    void Collapse();
    /// Resets all eight PID controllers and the leaky vertical-speed integral.
    void ResetPids();

    // Read-only diagnostics of the last step.
    float DebugPidFactor() const { return debugPidFactor; }
    bool DebugEmergencyStop() const { return debugEmergencyStop; }
    float DebugHipsSpeed() const { return debugHipsSpeed; }
    float DebugIntegratedVelY() const { return integratedVelocityY; }
    float DebugShockValue() const { return shock.value; }
    float DebugShockTargetValue() const { return shock.targetValue; }
    bool DebugIsFallen() const { return isFallen; }
    float DebugTiltAngle() const { return debugTiltAngle; }

    bool HitReactionFeaturesAllowed() const { return hitReactionFeaturesAllowed; }
    bool SpinGuardEnabled() const { return spinGuardEnabled; }
    /// Every rigid body under the controller's object, collected at start.
    const std::vector<Engine::Ref<Engine::RigidBody>>& GovernedBones() const { return governedBones; }
    /// Whether the bone at `index` (hips, upperLegL, upperLegR, lowerLegL, lowerLegR, head,
    /// upperArmL, upperArmR) still has its controller.
    bool IsBoneControlled(int index) const { return pids[static_cast<std::size_t>(index)].has_value(); }

private:
    static constexpr int kBoneCount = 8;
    enum BoneIndex { kHips, kUpperLegL, kUpperLegR, kLowerLegL, kLowerLegR, kHead, kUpperArmL, kUpperArmR };

    std::array<Engine::Ref<Engine::RigidBody>*, kBoneCount> Bones();
    /// Drives bone `index` towards `goal` with factor `f`; releases it when its joint is gone.
    void ApplyBone(int index, const glm::quat& goal, float dt, float f);
    /// One PID step of bone `index` at `rotation` towards `goal`, applied unless it is not finite.
    void DriveBone(int index, Engine::RigidBody& bone, const glm::quat& rotation, const glm::quat& goal, float dt,
                   float f);
    void ReleaseBone(int index);
    /// The governed bones still alive, gathered again only once the scene's structure changed.
    const std::vector<Engine::RigidBody*>& LiveGovernedBones();
    /// Asks for the memory of every bone and of the references to the driven ones at once: the
    /// physics step has pushed it out of the nearest caches, and fetched one by one as the step
    /// reads it each would be a wait of its own.
    void PrefetchBones();
    void ApplySpinGuard();
    void UpdateFallDetection(float dt, const glm::quat& hipsRotation);
    void SetWalkerSuspended(bool suspended);
    void ApplyArmRecoil(Engine::RigidBody* arm, const glm::vec3& direction, const LimbRecoilSettings& s);

    // One per driven bone, in bone order: hipsPid, upperLegLPid, upperLegRPid, lowerLegLPid,
    // lowerLegRPid, headPid, upperArmLPid, upperArmRPid.
    std::array<std::optional<PidControllerRotation>, kBoneCount> pids;
    std::vector<Engine::Ref<Engine::RigidBody>> governedBones;
    // `governedBones` as plain pointers, for the spin guard's walk over every bone in every step:
    // asking each reference whether its bone lives would fetch its life token from memory for
    // nothing. A bone dies only with a change of the scene's structure, which the count tells.
    std::vector<Engine::RigidBody*> liveGovernedBones;
    std::uint64_t liveGovernedAt = 0;
    bool liveGovernedValid = false;
    /// The enemy's world, kept from the start: reaching it through the object each step would
    /// touch memory nothing else in the step needs.
    const Engine::World* scene = nullptr;
    float integratedVelocityY = 0.0f;   ///< leaky integral of the hips' vertical speed, m
    ShockAccumulator shock;             ///< shockValue, shockTargetValue, shockHoldTimer
    bool isFallen = false;              ///< tipped over, the walker suspended
    float fallHoldTimer = 0.0f;         ///< seconds left before a fall may end
    float debugPidFactor = 1.0f;
    bool debugEmergencyStop = false;
    float debugHipsSpeed = 0.0f;
    float debugTiltAngle = 0.0f;
    bool hitReactionFeaturesAllowed = false;   ///< enables the brace and the reaction cap
    bool spinGuardEnabled = true;
    JointPresenceCache boneJoints;
    NonFiniteGuard finiteGuard{"[RagdollController]"};
};

}  // namespace PIDRagdoll
