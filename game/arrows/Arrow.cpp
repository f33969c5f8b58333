/*
 * Carries one arrow from the bow through its flight to its end. Setup caches the components, Nock
 * holds the arrow still with its colliders off, and Activate resets the state of the last flight
 * and launches it, so the same object can be shot repeatedly. From then on ManualFixedUpdate
 * sweeps the tip and applies gravity, while ManualUpdate counts down the lifetime. Once `isStuck`
 * or `isExpired` is set, both do nothing until the next Activate.
 */
#include "game/arrows/Arrow.h"

#include <cmath>
#include <cstdint>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/LayerFields.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/resources/Fields.h"
#include "game/arrows/ArrowAudio.h"
#include "game/arrows/ArrowChargeEmission.h"
#include "game/arrows/ArrowFlight.h"
#include "game/arrows/ArrowObstacleImpact.h"
#include "game/arrows/ArrowReflector.h"
#include "game/arrows/ArrowView.h"
#include "game/arrows/ArrowVoxelPenetrator.h"
#include "game/arrows/TipDetector.h"

namespace Game {

ENGINE_COMPONENT(Arrow);

// One buffer shared by all arrows, so hits stored in it last only until another arrow writes
// there.
std::array<Engine::RaycastHit, Arrow::kSweepHitCapacity> Arrow::sweepHits{};

namespace {

/// One identifier per launch: the body's instance id and the shot count, mixed so that arrows
/// with neighbouring ids and counts do not land on each other's values.
int ShotIdentity(int instanceId, int shotIndex) {
    // Id in the upper half, count in the lower: id 7 and shot 3 give 0x0000000700000003. The
    // unsigned cast keeps a negative count from spreading its sign bits over the id.
    std::uint64_t h = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(instanceId)) << 32) |
                      static_cast<std::uint32_t>(shotIndex);
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    // Only the lower 32 bits are kept, so the value may be negative and two launches can still,
    // though rarely, share one.
    return static_cast<int>(static_cast<std::uint32_t>(h));
}

}  // namespace

Arrow::Arrow() = default;
Arrow::~Arrow() = default;

void Arrow::Describe(Engine::Fields& f) {
    f("arrowRenderer", arrowRenderer)("trailEffect", trailEffect)("useTrail", useTrail);
    f("spawnLocalOffset", spawnLocalOffset)("tipDetector", tipDetector)("hitLayerMask", hitLayerMask);
    f("pierceDepth", pierceDepth)("normalDamage", normalDamage)("chargedDamage", chargedDamage);
    f("stopPenetrationAtDurable", stopPenetrationAtDurable)("penetrationSweepRadius", penetrationSweepRadius);
    f("enemyTriggerDetection", enemyTriggerDetection)("maxLife", maxLife)("groundLayerMask", groundLayerMask);
    f("destroyOnHitLayerMask", destroyOnHitLayerMask)("gravityScale", gravityScale);
    f("flightCollisionMode", flightCollisionMode)("cancelReflectRecoil", cancelReflectRecoil);
    f("grazingImpulseThreshold", grazingImpulseThreshold)("drawScaleDuration", drawScaleDuration);
    f("drawScaleTarget", drawScaleTarget);
}

// Has to run before the arrow is nocked or launched: a part that was not looked up is null, and
// the calls to it are then skipped silently.
void Arrow::Setup() {
    Engine::GameObject* self = gameObject();
    rb = self->GetComponent<Engine::RigidBody>();
    // Flight gravity is the arrow's own (scaled) acceleration, applied in ManualFixedUpdate.
    if (rb) rb->SetUseGravity(false);
    col = self->GetComponent<Engine::Collider>();
    tipCol = tipDetector ? tipDetector->gameObject()->GetComponent<Engine::Collider>() : nullptr;
    reflector = self->GetComponent<ArrowReflector>();
    obstacleImpact = self->GetComponent<ArrowObstacleImpact>();
    arrowAudio = self->GetComponent<ArrowAudio>();
    penetrator = self->GetComponent<ArrowVoxelPenetrator>();
    chargeEmission = self->GetComponent<ArrowChargeEmission>();
    view = std::make_unique<ArrowView>(transform(), arrowRenderer.get(), trailEffect.get(), useTrail,
                                       drawScaleDuration, drawScaleTarget);
}

Engine::Transform* Arrow::LevelRoot() const { return levelRoot.get(); }

void Arrow::SetLevelRoot(Engine::Transform* root) { levelRoot = root; }

void Arrow::Nock(const glm::vec3& position, const glm::quat& rotation) {
    // The offset is in the arrow's own axes: (0, 0, 1) with a quarter turn about Y moves the arrow
    // one unit along world X.
    transform()->SetPositionAndRotation(position + rotation * spawnLocalOffset, rotation);
    // Kinematic and without colliders, the held arrow is neither moved by physics nor able to hit
    // the shooter.
    if (rb) rb->SetIsKinematic(true);
    SetCollidersEnabled(false);
    if (view) view->SetAlpha(1.0f);
    gameObject()->SetActive(true);
    if (view) view->StopAndClearTrail();
}

void Arrow::ResetDrawScale() {
    if (view) view->ResetDrawScale();
}

void Arrow::PlayDrawScale() {
    if (view) view->PlayDrawScale();
}

void Arrow::SetDrawScaleFull() {
    if (view) view->SetDrawScaleFull();
}

void Arrow::SetChargeVisual(float chargeT, float fullChargeThreshold) {
    if (chargeEmission) chargeEmission->SetCharge(chargeT, fullChargeThreshold);
}

void Arrow::Activate(const glm::vec3& position, const glm::quat& rotation, const glm::vec3& velocity, float chargeT,
                     float fullChargeThreshold) {
    // Parented before the pose is set, so that changing the parent cannot shift the launch
    // position.
    transform()->SetParent(levelRoot.get(), false);
    transform()->SetPositionAndRotation(position + rotation * spawnLocalOffset, rotation);

    isStuck = false;
    isExpired = false;
    life = maxLife;

    // Reaching the threshold counts as charged: with 0.9, a charge of 0.9 deals charged damage and
    // 0.89 normal damage.
    isChargedShot = chargeT >= fullChargeThreshold;
    damageBudget = isChargedShot ? chargedDamage : normalDamage;
    // Raised before the identifier is made, so relaunching the same body gives its damage a new
    // source.
    ++shotIndex;
    damageSourceId = ShotIdentity(rb ? rb->GetInstanceID() : gameObject()->GetInstanceID(), shotIndex);

    if (penetrator) penetrator->ResetCollision();
    penetrationSweepActive = false;
    bodyReactionApplied = false;
    isTipHit = false;

    // The previous launch may have left the tip as a trigger, so both start solid again.
    if (col) col->SetIsTrigger(false);
    if (tipCol) tipCol->SetIsTrigger(false);
    if (enemyTriggerDetection && tipCol) {
        // Sweep mode: the tip only overlaps; what it passes is resolved by the per-step sweep.
        tipCol->SetIsTrigger(true);
        penetrationSweepActive = true;
        // Taken after the arrow has moved to its launch pose; otherwise the first sweep would
        // start where the last flight ended.
        lastTipSweepPos = TipPoint();
    }

    if (rb) {
        // Has to come before the launch force, which would not move a kinematic body.
        rb->SetIsKinematic(false);
        rb->SetCollisionDetectionMode(flightCollisionMode);
    }
    SetCollidersEnabled(true);
    if (rb) {
        // Leftover motion is cleared first, so the velocity change below adds up to exactly
        // `velocity`, whatever the mass.
        rb->SetVelocity(glm::vec3(0.0f));
        rb->SetAngularVelocity(glm::vec3(0.0f));
        rb->AddForce(velocity, Engine::ForceMode::VelocityChange);
    }
    // Gives FlightDirection the launch heading before the first physics step has run.
    velocityBeforeStep = velocity;

    if (view) view->SetDrawScaleFull();
    if (reflector) reflector->Activate();
    if (obstacleImpact) obstacleImpact->Activate();
    if (view) view->SetAlpha(1.0f);
    gameObject()->SetActive(true);
    if (view) view->PlayTrail();

    if (chargeEmission) chargeEmission->SetChargedShotFxActive(isChargedShot);
}

void Arrow::ManualFixedUpdate(float /*dt*/) {
    if (isStuck || isExpired) return;
    if (penetrationSweepActive) {
        PenetrationSweep();
        // The sweep itself may have ended the flight, and a finished arrow should get no more
        // gravity.
        if (isStuck || isExpired) return;
    }
    if (!rb) return;
    if (!rb->isKinematic())
        rb->AddForce(ArrowFlight::Gravity(Engine::PhysicsWorld::Of(*world()), gravityScale), Engine::ForceMode::Acceleration);
    // Kept for FlightDirection, so that a contact changing the body's velocity afterwards does not
    // change the heading it reports.
    velocityBeforeStep = rb->velocity();
}

void Arrow::ManualUpdate(float /*dt*/) {
    if (isStuck || isExpired) return;
    // Real time, so that a slowed-down game does not keep arrows alive longer.
    life -= Engine::Time::unscaledDeltaTime();
    if (life > 0.0f) return;
    // Set before the hook runs, so a hook that calls DestroyArrow returns at once instead of
    // expiring the arrow twice.
    isExpired = true;
    Expire(OnExpired);
}

// Ends the flight early. A repeated call, or one on a stuck arrow, does nothing.
void Arrow::DestroyArrow() {
    if (isStuck || isExpired) return;
    isExpired = true;
    if (view) view->KillDrawScale();
    StopTrail();
    Expire(OnExpired);
}

glm::vec3 Arrow::TipPoint() const {
    return tipDetector ? tipDetector->transform()->position() : transform()->position();
}

glm::vec3 Arrow::FlightDirection() const {
    float lengthSquared = glm::dot(velocityBeforeStep, velocityBeforeStep);
    // The limit is on the squared length, so it means a speed of 0.01. Above it (3, 0, 4) becomes
    // (0.6, 0, 0.8); below it the division would be unstable and the arrow's own forward axis is
    // used.
    if (lengthSquared > 0.0001f) return velocityBeforeStep / std::sqrt(lengthSquared);
    return transform()->forward();
}

void Arrow::SetCollidersEnabled(bool on) {
    if (col) col->SetEnabled(on);
    if (tipCol) tipCol->SetEnabled(on);
}

void Arrow::StopTrail() {
    if (view) view->StopTrail();
}

void Arrow::Expire(const std::function<void(Arrow*)>& hook) {
    // A hook takes over the object entirely, for example to reuse it; the arrow is destroyed here
    // only when none is set.
    if (hook)
        hook(this);
    else
        Engine::Destroy(gameObject());
}

}  // namespace Game
