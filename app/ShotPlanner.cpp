#include "app/ShotPlanner.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "app/AimAngles.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/tween/Ease.h"
#include "game/arrows/Arrow.h"
#include "game/arrows/TipDetector.h"
#include "game/bow/BowLauncher.h"
#include "game/bow/BowLauncherHold.h"
#include "game/flow/Level.h"
#include "game/hazards/CannonBullet.h"
#include "game/hazards/CannonLauncher.h"
#include "game/ragdoll/BodyPartHp.h"
#include "game/ragdoll/RagdollHealth.h"
#include "game/voxels/VoxelDebris.h"
#include "game/voxels/VoxelPart.h"
#include "game/voxels/VoxelReflect.h"

namespace Brakefin {

namespace {
constexpr int kSamplesPerStep = 3;
/// Planned lines checked for scenery in all, and at most for one enemy's parts.
constexpr int kObstructionChecks = 24;
constexpr int kObstructionChecksPerEnemy = 8;
constexpr float kYawNudge = 0.6f;  ///< degrees either side of a target's centre also tried
/// Voxels an arrow is expected to break in a voxel part: it pierces the single-hit ones.
constexpr int kVoxelsPerArrow = 2;
}  // namespace

/// Where a target will be: ragdoll parts keep their velocity; bullets follow the arc their
/// sequence drives (still while growing and holding, then the eased Bézier to the destination).
struct ShotPlanner::Motion {
    glm::vec3 current{0.0f};
    glm::vec3 velocity{0.0f};
    bool bullet = false;
    glm::vec3 start{0.0f}, control{0.0f}, destination{0.0f};
    float elapsed = 0.0f, departAt = 0.0f, moveDuration = 1.0f;
    Engine::Ease ease = Engine::Ease::Linear;

    /// Offset from the current position `t` seconds from now; false once the target is gone.
    bool Offset(float t, glm::vec3& offset) const {
        if (!bullet) {
            offset = velocity * t;
            return true;
        }
        const float e = elapsed + t;
        if (e <= departAt) {
            offset = glm::vec3(0.0f);
            return true;
        }
        const float progress = moveDuration > 0.0f ? (e - departAt) / moveDuration : 1.0f;
        if (progress >= 1.0f) return false;
        offset = Game::CannonBullet::Bezier(start, control, destination, Engine::EaseEvaluate(ease, progress)) - current;
        return true;
    }
};

struct ShotPlanner::Target {
    Engine::Ref<Engine::Component> key;  ///< what a hit is counted against: a collider or a voxel part
    std::vector<Engine::Collider*> colliders;  ///< what the tip must touch; read within one plan only
    glm::vec3 center{0.0f};
    float reach = 0.0f;  ///< radius of a sphere around `center` that holds the colliders
    Motion motion;
    float value = 0.0f;  ///< how much hitting it is worth
    bool bullet = false;
    bool blocker = false;  ///< a loose or dead body part: it stops the arrow and is worth nothing
    int owner = 0;  ///< the enemy it belongs to, in collection order; bullets each have their own negative one

    /// Whether a tip sphere of `radius` at `point` (in the target's present frame) touches it.
    bool Touches(const glm::vec3& point, float radius) const {
        if (glm::length(point - center) > reach + radius) return false;
        return std::any_of(colliders.begin(), colliders.end(), [&](Engine::Collider* collider) {
            return glm::length(collider->ClosestPoint(point) - point) <= radius;
        });
    }
};

/// A body part as something the tip can touch, moving with its body.
ShotPlanner::Target ShotPlanner::PartTarget(const Game::BodyPartHp& part, Engine::Collider* collider) {
    Target target;
    target.key = collider;
    target.colliders = {collider};
    target.center = collider->bounds().center;
    target.reach = glm::length(collider->bounds().extents);
    if (auto* body = part.gameObject()->GetComponent<Engine::RigidBody>()) target.motion.velocity = body->velocity();
    target.motion.current = target.center;
    return target;
}

struct ShotPlanner::Launch {
    glm::vec3 origin{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    float speed = 0.0f;

    glm::vec3 Velocity() const { return rotation * glm::vec3(0.0f, 0.0f, 1.0f) * speed; }
};

ShotPlanner::ShotPlanner() = default;
ShotPlanner::~ShotPlanner() = default;

namespace {

/// The launch pose of a drag bow turned to `yaw`: the pivot turns about its parent's up axis and
/// carries the launch point with it.
void DragLaunchPose(const Game::BowLauncher& bow, float yaw, glm::vec3& origin, glm::quat& rotation) {
    Engine::Transform* pivot = bow.launcherPivot.get();
    Engine::Transform* point = bow.launchPoint.get();
    if (!pivot || !point) {
        origin = bow.transform()->position();
        rotation = bow.transform()->rotation();
        return;
    }
    const glm::quat pivotRotation = pivot->rotation();
    const glm::quat inverse = glm::inverse(pivotRotation);
    const glm::vec3 localOffset = inverse * (point->position() - pivot->position());
    const glm::quat localRotation = inverse * point->rotation();
    const glm::quat parentRotation = pivot->parent() ? pivot->parent()->rotation() : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    const glm::quat turned = parentRotation * Engine::Math::Euler(0.0f, yaw, 0.0f);
    origin = pivot->position() + turned * localOffset;
    rotation = turned * localRotation;
}

/// Heading and elevation of a hold bow's shot before any cursor movement, from its present
/// launch direction and cursor.
void HoldBaseDirection(const Game::BowLauncherHold& bow, float& heading, float& elevation) {
    const glm::vec3 forward = bow.launchPoint ? bow.launchPoint->forward() : bow.transform()->forward();
    const glm::vec2 cursor = bow.AimCursor();
    const float yaw = (bow.invertPitch ? -cursor.x : cursor.x) * bow.maxAimAngle;
    const float up = (bow.invertAim ? -cursor.y : cursor.y) * bow.maxPitchAngle;
    heading = Heading(forward) - yaw;
    elevation = Elevation(forward) - up;
}

}  // namespace

std::optional<float> ShotPlanner::NextBulletArrival(const Game::Level& level) {
    std::optional<float> first;
    for (Game::CannonLauncher* launcher : level.gameObject()->GetComponentsInChildren<Game::CannonLauncher>()) {
        const float end = launcher->scaleUpDuration + launcher->holdDuration + launcher->moveDuration;
        for (Game::CannonBullet* bullet : launcher->ActiveBullets()) {
            if (!bullet->ActiveSequence().IsActive()) continue;
            const float remaining = end - bullet->ActiveSequence().Elapsed();
            if (!first || remaining < *first) first = remaining;
        }
    }
    return first;
}

int ShotPlanner::OwnerOf(const Engine::Component* key) const {
    const auto found = std::find_if(targets.begin(), targets.end(), [key](const Target& t) { return t.key.get() == key; });
    return found != targets.end() ? found->owner : 0;
}

int ShotPlanner::PendingHits(const Engine::Component* target) const {
    return static_cast<int>(
        std::count_if(pending.begin(), pending.end(), [target](const Pending& p) { return p.target.get() == target; }));
}

void ShotPlanner::NoteFired(const ShotPlan& plan, double now, float launchDelay) {
    if (!plan.target) return;
    pending.push_back({plan.target, now + launchDelay + plan.flightTime + 0.25});
}

void ShotPlanner::CollectTargets(const Game::Level& level, double now) {
    std::erase_if(pending, [now](const Pending& p) { return !p.target || p.until < now; });
    targets.clear();

    std::vector<Engine::GameObject*> cannonOwners;
    for (Game::CannonLauncher* launcher : level.gameObject()->GetComponentsInChildren<Game::CannonLauncher>()) {
        if (launcher->Exploded()) continue;
        if (launcher->sourceRagdoll) cannonOwners.push_back(launcher->sourceRagdoll.get());
        const float departAt = launcher->scaleUpDuration + launcher->holdDuration;
        for (Game::CannonBullet* bullet : launcher->ActiveBullets()) {
            auto* collider = bullet->gameObject()->GetComponent<Engine::Collider>();
            if (!collider || !bullet->ActiveSequence().IsActive() || PendingHits(collider) > 0) continue;
            Target target;
            target.key = collider;
            target.colliders = {collider};
            target.bullet = true;
            target.reach = glm::length(collider->bounds().extents);
            Motion& m = target.motion;
            m.bullet = true;
            m.current = bullet->transform()->position();
            // A bullet is moved by its tween, not by physics: its pose is the transform's.
            target.center = m.current;
            m.elapsed = bullet->ActiveSequence().Elapsed();
            m.departAt = departAt;
            m.moveDuration = launcher->moveDuration;
            m.ease = launcher->moveEase;
            m.destination = bullet->Destination();
            const bool departed = m.elapsed >= departAt;
            m.start = departed ? bullet->ArcStart() : m.current;
            m.control = departed ? bullet->ArcControl()
                                 : Game::CannonBullet::ArcControlPoint(m.start, m.destination, bullet->ArcHeight());
            // The later in its flight, the more urgent; a bullet always outranks an enemy.
            target.value = 100.0f + m.elapsed;
            target.owner = -1 - static_cast<int>(targets.size());
            targets.push_back(target);
        }
    }

    CollectRagdollTargets(level, cannonOwners);
    CollectLooseParts(level);
}

void ShotPlanner::CollectLooseParts(const Game::Level& level) {
    for (Game::BodyPartHp* part : level.gameObject()->GetComponentsInChildren<Game::BodyPartHp>()) {
        if (part->gameObject()->GetComponentInParent<PIDRagdoll::RagdollHealth>()) continue;  // seen with its enemy
        auto* collider = part->gameObject()->GetComponent<Engine::Collider>();
        if (!collider || !collider->enabled() || collider->isTrigger()) continue;
        Target target = PartTarget(*part, collider);
        target.blocker = true;
        targets.push_back(std::move(target));
    }
}

void ShotPlanner::CollectRagdollTargets(const Game::Level& level, const std::vector<Engine::GameObject*>& cannonOwners) {
    int enemyOrder = 0;
    for (PIDRagdoll::RagdollHealth* enemy : level.gameObject()->GetComponentsInChildren<PIDRagdoll::RagdollHealth>()) {
        ++enemyOrder;
        const bool ownsCannon =
            std::find(cannonOwners.begin(), cannonOwners.end(), enemy->gameObject()) != cannonOwners.end();
        const float ownerBonus = ownsCannon ? 4.0f : 0.0f;
        for (Game::BodyPartHp* part : enemy->gameObject()->GetComponentsInChildren<Game::BodyPartHp>()) {
            auto* collider = part->gameObject()->GetComponent<Engine::Collider>();
            if (!collider || !collider->enabled()) continue;
            Target target = PartTarget(*part, collider);
            target.owner = enemyOrder;
            // Loose parts and the dead still catch arrows: a shot past them must miss them.
            if (!enemy->IsAlive() || !part->IsAlive() || !part->enabled()) {
                target.blocker = true;
                targets.push_back(std::move(target));
                continue;
            }
            const int hpLeft = part->CurrentHp() - PendingHits(collider);
            if (hpLeft <= 0) continue;
            // A kill zone ends the enemy at once; a last hit point cuts a part loose.
            target.value = 10.0f + (part->disconnectsAll ? 6.0f : 0.0f) + (hpLeft == 1 ? 1.0f : 0.0f) + ownerBonus;
            targets.push_back(std::move(target));
        }
        // Colliders that are neither body parts nor voxels (the feet) still stop an arrow.
        for (Engine::Collider* collider : enemy->gameObject()->GetComponentsInChildren<Engine::Collider>()) {
            if (!collider->enabled() || collider->isTrigger()) continue;
            Engine::GameObject* owner = collider->gameObject();
            if (owner->GetComponent<Game::BodyPartHp>() || owner->GetComponent<Game::VoxelDebris>()) continue;
            Target target;
            target.owner = enemyOrder;
            target.key = collider;
            target.colliders = {collider};
            target.center = collider->bounds().center;
            target.reach = glm::length(collider->bounds().extents);
            if (auto* body = collider->attachedRigidbody()) target.motion.velocity = body->velocity();
            target.motion.current = target.center;
            target.blocker = true;
            targets.push_back(std::move(target));
        }
        // A voxel body has no hit points per bone: each voxel part collapses after so many
        // broken voxels. One target per part, touched where any of its intact voxels is.
        for (Game::VoxelPart* part : enemy->gameObject()->GetComponentsInChildren<Game::VoxelPart>()) {
            if (part->IsCollapsed()) continue;
            Target target;
            target.owner = enemyOrder;
            target.key = static_cast<Engine::Component*>(part);
            Engine::Bounds box;
            for (Game::VoxelDebris* voxel : part->gameObject()->GetComponentsInChildren<Game::VoxelDebris>()) {
                auto* collider = voxel->gameObject()->GetComponent<Engine::Collider>();
                if (voxel->IsBroken() || !collider || !collider->enabled()) continue;
                const Engine::Bounds bounds = collider->bounds();
                if (target.colliders.empty()) box = bounds;
                box.Encapsulate(bounds.min());
                box.Encapsulate(bounds.max());
                target.colliders.push_back(collider);
            }
            if (target.colliders.empty()) continue;
            target.center = box.center;
            target.reach = glm::length(box.extents);
            if (auto* body = part->gameObject()->GetComponentInParent<Engine::RigidBody>()) target.motion.velocity = body->velocity();
            target.motion.current = target.center;
            if (!enemy->IsAlive()) {
                target.blocker = true;
                targets.push_back(std::move(target));
                continue;
            }
            const int left = part->VoxelHp() - part->BrokenCount() - kVoxelsPerArrow * PendingHits(part);
            if (left <= 0) continue;
            // The part that takes the whole body down when it goes is the one to aim for, then
            // those that end the balance.
            target.value = 10.0f + (part->disconnectsAll ? 6.0f : 0.0f) + (part->collapseRagdollOnCollapse ? 2.0f : 0.0f) +
                           (left <= kVoxelsPerArrow ? 1.0f : 0.0f) + ownerBonus;
            targets.push_back(std::move(target));
        }
    }
}

int ShotPlanner::FirstHit(const Launch& launch, float launchDelay, float& hitTime) const {
    Game::ArrowFlight::Point arrow = flight.Launch(launch.origin, launch.rotation, launch.Velocity());
    glm::vec3 previousTip = flight.Tip(arrow);
    const int steps = flight.LifeSteps();
    for (int step = 1; step <= steps; ++step) {
        flight.Step(arrow);
        const glm::vec3 tipNow = flight.Tip(arrow);
        if (tipNow.y < -3.0f) break;
        for (int sample = 1; sample <= kSamplesPerStep; ++sample) {
            const float f = static_cast<float>(sample) / kSamplesPerStep;
            const glm::vec3 q = glm::mix(previousTip, tipNow, f);
            const float t = (static_cast<float>(step - 1) + f) * flight.stepTime;
            for (std::size_t i = 0; i < targets.size(); ++i) {
                const Target& target = targets[i];
                glm::vec3 offset;
                if (!target.motion.Offset(launchDelay + t, offset)) continue;
                // Move the sample back into the target's present frame instead of moving the target.
                if (target.Touches(q - offset, flight.sweepRadius)) {
                    hitTime = t;
                    return static_cast<int>(i);
                }
            }
        }
        previousTip = tipNow;
    }
    return -1;
}

bool ShotPlanner::StopsShot(const Engine::Collider& collider, bool atBullet) {
    // An arrow breaks through a wall of single bricks but is thrown off its line doing so: an
    // enemy behind one is still worth the shot, a bullet needs a clear line. Mirrors send it back.
    if (collider.gameObject()->layer() != Engine::LayerMask::NameToLayer("VoxelUnit")) return true;
    return atBullet || collider.gameObject()->GetComponent<Game::VoxelReflect>() != nullptr;
}

bool ShotPlanner::Obstructed(const Launch& launch, float flightTime, bool atBullet) const {
    const Engine::LayerMask mask = sceneryMask | Engine::LayerMask::GetMask({"Reflect", "VoxelUnit"});
    std::array<Engine::RaycastHit, 8> hits;
    Game::ArrowFlight::Point arrow = flight.Launch(launch.origin, launch.rotation, launch.Velocity());
    glm::vec3 previousTip = flight.Tip(arrow);
    while (arrow.time < flightTime) {
        const float t = arrow.time;
        flight.Step(arrow);
        const glm::vec3 tipNow = flight.Tip(arrow);
        const glm::vec3 segment = tipNow - previousTip;
        float length = glm::length(segment);
        // The last segment only up to the predicted hit.
        if (arrow.time > flightTime) length *= (flightTime - t) / flight.stepTime;
        if (length > 1e-5f) {
            const int count = Engine::Physics::SphereCastNonAlloc(previousTip, flight.sweepRadius * 0.5f,
                                                                  glm::normalize(segment), hits, length, mask,
                                                                  Engine::QueryTriggerInteraction::Ignore);
            for (int i = 0; i < count; ++i) {
                const Engine::Collider* struck = hits[static_cast<std::size_t>(i)].collider;
                if (struck && StopsShot(*struck, atBullet)) return true;
            }
        }
        previousTip = tipNow;
    }
    return false;
}

void ShotPlanner::Prepare(const Game::Level& level, const Game::BowLauncher& bow, double now) {
    if (Game::Arrow* arrow = bow.NockedArrow()) {
        flight = Game::ArrowFlight::Of(*arrow, Engine::Time::fixedDeltaTime());
        sceneryMask = arrow->hitLayerMask & ~Engine::LayerMask::GetMask({"Arrow", "ArrowTip", "EnemyRagdollPID", "PlayerArea",
                                                                          "VoxelDebris", "CannonBullet", "Player"});
    } else {
        flight.stepTime = Engine::Time::fixedDeltaTime();
    }
    CollectTargets(level, now);
}

std::optional<ShotPlan> ShotPlanner::Predict(const Launch& launch, float launchDelay, bool checkObstruction) const {
    float hitTime = 0.0f;
    const int hit = FirstHit(launch, launchDelay, hitTime);
    if (hit < 0) return std::nullopt;
    const Target& struck = targets[static_cast<std::size_t>(hit)];
    if (struck.blocker) return std::nullopt;
    if (checkObstruction && Obstructed(launch, hitTime, struck.bullet)) return std::nullopt;
    ShotPlan plan;
    plan.target = struck.key;
    plan.atBullet = struck.bullet;
    plan.flightTime = hitTime;
    plan.direction = launch.rotation * glm::vec3(0.0f, 0.0f, 1.0f);
    plan.score = struck.value;
    return plan;
}

float ShotPlanner::LowArcElevation(const glm::vec3& to, float speed) const {
    const float x = glm::length(glm::vec2(to.x, to.z)), y = to.y, g = std::max(-flight.gravity.y, 1e-3f);
    const float root = speed * speed * speed * speed - g * (g * x * x + 2.0f * y * speed * speed);
    if (root < 0.0f || x <= 1e-3f) return Elevation(to);  // out of reach: straight at it
    return glm::degrees(std::atan((speed * speed - std::sqrt(root)) / (g * x)));
}

std::optional<ShotPlan> ShotPlanner::WatchFirstBullet(const Game::Level& level, const Game::BowLauncher& bow, double now) {
    if (!bow.launchPoint) return std::nullopt;
    Prepare(level, bow, now);
    const Target* first = nullptr;
    for (const Target& target : targets)
        if (target.bullet && (!first || target.value > first->value)) first = &target;
    if (!first) return std::nullopt;
    ShotPlan plan;
    plan.blind = true;
    plan.atBullet = true;
    const glm::vec3 to = first->center - bow.launchPoint->position();
    plan.direction = DirectionOf(Heading(to), LowArcElevation(to, bow.maxLaunchSpeed));
    return plan;
}

std::optional<ShotPlan> ShotPlanner::PredictPresentAim(const Game::Level& level, const Game::BowLauncher& bow,
                                                       bool charged, double now) {
    if (!bow.launchPoint) return std::nullopt;
    Prepare(level, bow, now);
    Launch launch;
    launch.origin = bow.launchPoint->position();
    launch.rotation = bow.launchPoint->rotation();
    launch.speed = charged ? bow.maxLaunchSpeed : bow.minLaunchSpeed;
    std::optional<ShotPlan> plan = Predict(launch, 0.0f, true);
    if (plan) plan->charged = charged;
    return plan;
}

std::optional<ShotPlan> ShotPlanner::Plan(const Game::Level& level, const Game::BowLauncher& bow, float launchDelay,
                                          double now, bool allowBlind) {
    if (!bow.launchPoint) return std::nullopt;
    Prepare(level, bow, now);

    const auto* hold = dynamic_cast<const Game::BowLauncherHold*>(&bow);
    float holdHeading = 0.0f, holdElevation = 0.0f;
    if (hold) HoldBaseDirection(*hold, holdHeading, holdElevation);
    glm::vec3 straightOrigin;
    glm::quat straightRotation;
    DragLaunchPose(bow, 0.0f, straightOrigin, straightRotation);
    const float straightHeading = Heading(straightRotation * glm::vec3(0.0f, 0.0f, 1.0f));

    auto launchFor = [&](const ShotPlan& plan) {
        Launch launch;
        launch.speed = plan.charged ? bow.maxLaunchSpeed : bow.minLaunchSpeed;
        if (hold) {
            launch.origin = bow.launchPoint->position();
            launch.rotation = Engine::Math::LookRotation(
                DirectionOf(holdHeading + plan.yaw, holdElevation + plan.elevation));
        } else {
            DragLaunchPose(bow, plan.yaw, launch.origin, launch.rotation);
        }
        return launch;
    };

    std::vector<ShotPlan> candidates;
    for (const bool charged : {true, false}) {
        const float speed = charged ? bow.maxLaunchSpeed : bow.minLaunchSpeed;
        if (speed <= 0.0f) continue;
        for (const Target& target : targets) {
            if (target.blocker) continue;
            // Lead the target by the time the arrow needs to get there (two refinements).
            glm::vec3 aimPoint = target.center;
            for (int pass = 0; pass < 2; ++pass) {
                const glm::vec3 to = aimPoint - straightOrigin;
                const float flight = glm::length(glm::vec2(to.x, to.z)) / speed;
                glm::vec3 offset;
                if (!target.motion.Offset(launchDelay + flight, offset)) break;
                aimPoint = target.center + offset;
            }
            const glm::vec3 to = aimPoint - straightOrigin;
            ShotPlan base;
            base.charged = charged;
            if (hold) {
                base.yaw = WrapDegrees(Heading(to) - holdHeading);
                base.elevation = LowArcElevation(to, speed) - holdElevation;
                if (std::abs(base.yaw) > hold->maxAimAngle || std::abs(base.elevation) > hold->maxPitchAngle) continue;
            } else {
                base.yaw = WrapDegrees(Heading(to) - straightHeading);
                if (std::abs(base.yaw) > bow.maxAimAngle) continue;
            }
            for (const float nudge : {0.0f, -kYawNudge, kYawNudge}) {
                ShotPlan aim = base;
                aim.yaw = std::clamp(base.yaw + nudge, -bow.maxAimAngle, bow.maxAimAngle);
                std::optional<ShotPlan> plan = Predict(launchFor(aim), launchDelay, false);
                if (!plan) continue;
                plan->yaw = aim.yaw;
                plan->elevation = aim.elevation;
                plan->charged = charged;
                plan->score += (charged ? 2.0f : 0.0f) - plan->flightTime - std::abs(nudge) * 0.1f;
                candidates.push_back(*plan);
            }
        }
    }
    std::sort(candidates.begin(), candidates.end(), [](const ShotPlan& a, const ShotPlan& b) { return a.score > b.score; });
    // The best few lines are checked for scenery, a few per enemy: one standing behind a wall
    // must not use up the checks of one in the open.
    std::map<int, int> checksPerOwner;
    int checked = 0;
    for (const ShotPlan& plan : candidates) {
        if (checked >= kObstructionChecks) break;
        int& ownerChecks = checksPerOwner[OwnerOf(plan.target.get())];
        if (ownerChecks >= kObstructionChecksPerEnemy) continue;
        ++ownerChecks;
        ++checked;
        if (!Obstructed(launchFor(plan), plan.flightTime, plan.atBullet)) return plan;
    }

    if (!allowBlind) return std::nullopt;
    // Nothing in reach: shoot straight at the nearest enemy part, through whatever is in the way.
    const Target* nearest = nullptr;
    for (const Target& target : targets)
        if (!target.bullet && !target.blocker && (!nearest || glm::length(target.center - straightOrigin) <
                                               glm::length(nearest->center - straightOrigin)))
            nearest = &target;
    if (!nearest) return std::nullopt;
    ShotPlan plan;
    plan.blind = true;
    const glm::vec3 to = nearest->center - straightOrigin;
    if (hold) {
        plan.yaw = std::clamp(WrapDegrees(Heading(to) - holdHeading), -hold->maxAimAngle, hold->maxAimAngle);
        plan.elevation = std::clamp(Elevation(to) - holdElevation, -hold->maxPitchAngle, hold->maxPitchAngle);
        plan.direction = DirectionOf(holdHeading + plan.yaw, holdElevation + plan.elevation);
    } else {
        plan.yaw = std::clamp(WrapDegrees(Heading(to) - straightHeading), -bow.maxAimAngle, bow.maxAimAngle);
    }
    return plan;
}

}  // namespace Brakefin
