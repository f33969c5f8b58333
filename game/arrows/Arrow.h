#pragma once

#include <array>
#include <functional>
#include <memory>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/physics/PhysicsTypes.h"

namespace Engine {
class Collider;
class Collision;
class ParticleSystem;
class RendererComponent;
class RigidBody;
class Transform;
}  // namespace Engine

namespace Game {

class ArrowAudio;
struct ArrowHit;
class ArrowChargeEmission;
class ArrowObstacleImpact;
class ArrowReflector;
class ArrowView;
class ArrowVoxelPenetrator;
class IArrowDamageable;
class TipDetector;

/// The projectile the bow fires: a rigid body with a main collider, an optional tip object (a
/// `TipDetector` with its own collider), a renderer and a trail. It does nothing on its own
/// timing: the bow calls `Setup`, `Nock`, `Activate` and the ticks; contacts arrive from the
/// physics reports. A flying arrow applies its own gravity and, in the sweep mode, sweeps the
/// path of its tip every step, so it can pierce several targets within one step. It ends stuck
/// into something or expired (life over, destroyed, ground hit).
class Arrow : public Engine::Component {
public:
    // Settings (serialised; defaults are the values a new component starts with)
    Engine::Ref<Engine::RendererComponent> arrowRenderer;  ///< its colour alpha and scale follow the view
    Engine::Ref<Engine::ParticleSystem> trailEffect;       ///< flight trail
    bool useTrail = true;                                  ///< the trail plays at launch
    glm::vec3 spawnLocalOffset{0.0f};      ///< arrow origin relative to the given pose, in the pose's frame
    Engine::Ref<TipDetector> tipDetector;  ///< its position is the tip point, its collider the tip collider
    Engine::LayerMask hitLayerMask = Engine::kAllLayers;  ///< layers the arrow sticks into
    float pierceDepth = 0.1f;              ///< metres the tip ends inside a surface it sticks into
    int normalDamage = 1;                  ///< damage budget below full charge
    int chargedDamage = 3;                 ///< damage budget of a fully charged shot
    /// Breaking a voxel that started with durability 2 or more ends the arrow, budget or not.
    bool stopPenetrationAtDurable = false;
    float penetrationSweepRadius = 0.06f;  ///< metres, about the tip collider's radius
    /// On: enemies are found by the tip trigger and the tip sweep, the arrow gives no physical
    /// push and hit reactions are called. Off: plain solid collisions with a solid tip.
    bool enemyTriggerDetection = true;
    float maxLife = 3.0f;                  ///< seconds of flight
    Engine::LayerMask groundLayerMask = 0;        ///< layers that end the arrow as a ground hit
    Engine::LayerMask destroyOnHitLayerMask = 0;  ///< layers that remove the arrow on contact
    float gravityScale = 1.0f;             ///< factor on world gravity in flight
    Engine::CollisionDetectionMode flightCollisionMode = Engine::CollisionDetectionMode::Continuous;
    bool cancelReflectRecoil = true;       ///< take back the push a reflection gives the struck body
    float grazingImpulseThreshold = 0.0f;  ///< N·s; weak tip hits are topped up to it (0: off)
    float drawScaleDuration = 0.5f;        ///< seconds of the draw-scale animation
    glm::vec3 drawScaleTarget{0.75f};      ///< local scale of a fully drawn arrow

    /// Hooks for an owner that recycles arrows; when `OnExpired` / `OnGroundHit` is set it takes
    /// the arrow instead of the arrow destroying its object.
    std::function<void(Arrow*)> OnHit, OnExpired, OnGroundHit;

    Arrow();
    ~Arrow() override;

    void Describe(Engine::Fields& f) override;

    // The bow's entry points, in the order of one shot.
    /// Once, right after the object is built from the template.
    void Setup();
    Engine::Transform* LevelRoot() const;
    /// Where the arrow is parented at launch (the level's root).
    void SetLevelRoot(Engine::Transform* root);
    /// On the string: kinematic, colliders off, at `position` with `rotation`.
    void Nock(const glm::vec3& position, const glm::quat& rotation);
    void ResetDrawScale();
    void PlayDrawScale();
    void SetDrawScaleFull();
    void SetChargeVisual(float chargeT, float fullChargeThreshold);
    /// Launch with a world `velocity`; `chargeT` at or above `fullChargeThreshold` is a charged shot.
    void Activate(const glm::vec3& position, const glm::quat& rotation, const glm::vec3& velocity, float chargeT,
                  float fullChargeThreshold);
    void ManualFixedUpdate(float dt);
    /// Counts the flight life down in unscaled time; `dt` is not used.
    void ManualUpdate(float dt);

    bool IsStuck() const { return isStuck; }
    bool IsExpired() const { return isExpired; }
    float Life() const { return life; }
    bool EnemyTriggerDetection() const { return enemyTriggerDetection; }

    /// Ends a flying arrow (nothing once stuck or expired).
    void DestroyArrow();

    // Contact resolution. The physics reports call the two handlers; the rest is shared with the
    // tip sweep and the reflection companions.
    void OnCollisionEnter(const Engine::Collision& collision) override;
    void OnTriggerEnter(Engine::Collider* other) override;
    /// `collision` is null when the trigger handler or the sweep found the object.
    void HitDamageable(IArrowDamageable* dmgable, Engine::Collider* hitCollider, const Engine::Collision* collision,
                       bool isEntry);
    virtual void Stick(Engine::Collider* hitCollider, Engine::RigidBody* hitBody, const glm::vec3& contactPoint,
                       const glm::vec3& contactNormal);
    /// Exact surface point and normal of `col` along the flight direction.
    bool TryRaycastSurface(Engine::Collider* col, glm::vec3& point, glm::vec3& normal) const;
    void ApplyGrazingCompensation(const Engine::Collision& collision);
    void ApplyVoxelBodyReaction(const Engine::Collision& collision, const glm::vec3& arrowVelAtImpact,
                                float reactionMultiplier);
    void ApplyVoxelBodyReactionAt(Engine::Collider* hitCollider, const glm::vec3& point, float reactionMultiplier);
    void NotifyEyePupilOrbit(Engine::Transform* hitTransform);
    // After a reflection.
    void CancelReflectRecoil(const Engine::Collision& collision, const glm::vec3& arrowVelAtImpact);
    void ApplyPostReflect(const Engine::Collision& collision);
    void ApplyPostReflect(const glm::vec3& point, const glm::vec3& normal);

    // The tip sweep.
    void PenetrationSweep();
    /// Resolves one sweep hit; false stops the sweep for this step.
    bool ProcessSweepHit(const Engine::RaycastHit& sweepHit);

    /// World position of the tip object, or of the arrow without one.
    glm::vec3 TipPoint() const;
    /// `velocityBeforeStep` normalized, or the forward axis while it is about zero.
    glm::vec3 FlightDirection() const;

    // Per-shot state, read by the companions, the bow and tests.
    Engine::RigidBody* Body() const { return rb.get(); }
    Engine::Collider* MainCollider() const { return col.get(); }
    Engine::Collider* TipCollider() const { return tipCol.get(); }
    ArrowView* View() const { return view.get(); }
    glm::vec3 VelocityBeforeStep() const { return velocityBeforeStep; }
    glm::vec3 LastImpactVelocity() const { return lastImpactVelocity; }
    int DamageBudget() const { return damageBudget; }
    bool IsChargedShot() const { return isChargedShot; }
    int DamageSourceId() const { return damageSourceId; }
    int ShotIndex() const { return shotIndex; }
    bool PenetrationSweepActive() const { return penetrationSweepActive; }
    bool IsTipHit() const { return isTipHit; }
    bool BodyReactionApplied() const { return bodyReactionApplied; }

    /// Hits one sweep can resolve; the buffer is shared by every arrow.
    static constexpr int kSweepHitCapacity = 16;

protected:
    Engine::Ref<Engine::RigidBody> rb;
    Engine::Ref<Engine::Collider> col;
    Engine::Ref<Engine::Collider> tipCol;
    Engine::Ref<ArrowReflector> reflector;
    Engine::Ref<ArrowObstacleImpact> obstacleImpact;
    Engine::Ref<ArrowAudio> arrowAudio;
    Engine::Ref<ArrowVoxelPenetrator> penetrator;
    Engine::Ref<ArrowChargeEmission> chargeEmission;
    std::unique_ptr<ArrowView> view;

    glm::vec3 lastImpactVelocity{0.0f};
    bool isTipHit = false;
    glm::vec3 velocityBeforeStep{0.0f};
    int damageBudget = 0;
    bool isChargedShot = false;
    int damageSourceId = 0;
    int shotIndex = 0;
    bool penetrationSweepActive = false;
    glm::vec3 lastTipSweepPos{0.0f};
    bool bodyReactionApplied = false;

private:
    void SetCollidersEnabled(bool on);
    void StopTrail();
    /// Ends the arrow where it lies: `OnExpired` (or `OnGroundHit`) takes it, else its object goes.
    void Expire(const std::function<void(Arrow*)>& hook);
    void PlaceTipOn(const glm::vec3& surfacePoint);
    /// The solid tip collider touches `other` now.
    bool TipTouches(Engine::Collider* other) const;
    void StartPiercing();

    /// What `collider` is to this arrow; `objectLayer` is the layer of the struck object as a
    /// whole (the collider's own object's for the sweep).
    ArrowHit ClassifyHit(Engine::Collider* collider, int objectLayer) const;
    // The contact handler's outcomes.
    void ReflectFromContact(const Engine::Collision& collision);
    void EndOnGround();
    /// The tip collider is one side of the contact, or touches the struck collider.
    bool IsTipContact(const Engine::Collision& collision) const;
    /// Not a target to stick into: the obstacle-impact companion may stop or end the arrow.
    void ImpactObstacle(const Engine::Collision& collision);
    void StickFromContact(const Engine::Collision& collision);
    // The tip sweep's outcomes.
    /// The sweep's reflection step; always ends the sweep for this step.
    bool ReflectFromSweep(const Engine::RaycastHit& sweepHit);
    void StickFromSweep(const ArrowHit& hit, const Engine::RaycastHit& sweepHit);

    bool isStuck = false;
    bool isExpired = false;
    float life = 0.0f;
    Engine::Ref<Engine::Transform> levelRoot;

    static std::array<Engine::RaycastHit, kSweepHitCapacity> sweepHits;
};

}  // namespace Game
