#pragma once

#include <optional>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Ref.h"
#include "engine/physics/PhysicsTypes.h"
#include "game/arrows/ArrowFlight.h"

namespace Engine {
class Collider;
class Component;
class GameObject;
}

namespace Game {
class BodyPartHp;
class BowLauncher;
class BowLauncherHold;
class Level;
}  // namespace Game

namespace Brakefin {

/// One shot the bot means to make.
struct ShotPlan {
    float yaw = 0.0f;        ///< drag bow: the bow's aim angle; hold bow: heading change, degrees
    float elevation = 0.0f;  ///< hold bow: elevation change, degrees (up positive)
    bool charged = true;     ///< fully drawn (drag) or held to full charge (hold)
    glm::vec3 direction{0.0f, 0.0f, 1.0f};  ///< the launch direction the plan was checked with, world
    float flightTime = 0.0f; ///< seconds from the launch to the predicted hit
    bool atBullet = false;   ///< the shot is meant to bring down a cannon bullet
    /// No hit is predicted: the shot is aimed at the nearest enemy anyway, or, with `atBullet`,
    /// at a bullet to be followed until a hit is predicted.
    bool blind = false;
    Engine::Ref<Engine::Component> target;  ///< the body part's collider or the voxel part meant to be hit
    float score = 0.0f;
};

/// Predicts arrow flights and picks shots. An arrow leaves the launch point along its forward at
/// one of the bow's two speeds and then flies as `Game::ArrowFlight` steps it; its tip sweeps a
/// small sphere. Targets are the living
/// enemies' body parts and voxel parts (moving on at their current velocity) and cannon bullets
/// (following their arc); a shot is good when the swept tip meets one before the trajectory
/// meets scenery.
class ShotPlanner {
public:
    ShotPlanner();
    ~ShotPlanner();

    /// The best shot now for `bow` in `level`, the arrow leaving `launchDelay` seconds from now;
    /// none when nothing can be hit. With `allowBlind` a shot at the nearest living enemy is
    /// returned when no hit is predicted.
    std::optional<ShotPlan> Plan(const Game::Level& level, const Game::BowLauncher& bow, float launchDelay, double now,
                                 bool allowBlind);
    /// A plan that only points at the cannon bullet landing first (`blind` and `atBullet`), for a
    /// hold bow to charge while no hit on it is predicted yet; none without a bullet.
    std::optional<ShotPlan> WatchFirstBullet(const Game::Level& level, const Game::BowLauncher& bow, double now);
    /// What an arrow leaving the bow's launch point as it stands now would hit (`charged`: at the
    /// full speed), as a plan for that target; none when it would hit nothing worth an arrow.
    std::optional<ShotPlan> PredictPresentAim(const Game::Level& level, const Game::BowLauncher& bow, bool charged,
                                              double now);
    /// A shot has left: its target counts as already hit until the arrow should have arrived,
    /// so later plans do not spend arrows on a part that has no hit points left.
    void NoteFired(const ShotPlan& plan, double now, float launchDelay);
    void Clear() { pending.clear(); }

    /// Seconds until the first cannon bullet of `level` reaches its destination; none when no
    /// bullet is on its way.
    static std::optional<float> NextBulletArrival(const Game::Level& level);

private:
    struct Motion;
    struct Target;
    static Target PartTarget(const Game::BodyPartHp& part, Engine::Collider* collider);
    struct Launch;
    struct Pending {
        Engine::Ref<Engine::Component> target;
        double until = 0.0;
    };

    /// Reads the nocked arrow's flight settings and the targets of `level`.
    void Prepare(const Game::Level& level, const Game::BowLauncher& bow, double now);
    void CollectTargets(const Game::Level& level, double now);
    void CollectRagdollTargets(const Game::Level& level, const std::vector<Engine::GameObject*>& cannonOwners);
    /// Body parts cut loose from their enemy's hierarchy: lying on the field they still stop arrows.
    void CollectLooseParts(const Game::Level& level);
    /// The plan for what `launch` hits first; none when that is nothing, a blocker or scenery first.
    std::optional<ShotPlan> Predict(const Launch& launch, float launchDelay, bool checkObstruction) const;
    /// The first target the swept tip meets, its flight time in `hitTime`; -1 when none.
    int FirstHit(const Launch& launch, float launchDelay, float& hitTime) const;
    /// Whether scenery stops the flight of `launch` before `flightTime`; a shot at a bullet
    /// (`atBullet`) is also stopped by brick walls.
    bool Obstructed(const Launch& launch, float flightTime, bool atBullet) const;
    /// Whether scenery `collider`, met on the way, ends a shot (at a bullet: `atBullet`).
    static bool StopsShot(const Engine::Collider& collider, bool atBullet);
    /// Elevation of the lower arc at `speed` through the point `to` away, degrees; straight at
    /// it when out of reach.
    float LowArcElevation(const glm::vec3& to, float speed) const;
    int PendingHits(const Engine::Component* target) const;
    /// The `Target::owner` of the target `key` stands for.
    int OwnerOf(const Engine::Component* key) const;

    std::vector<Target> targets;
    std::vector<Pending> pending;
    Game::ArrowFlight flight;  ///< of the nocked arrow, as the aim guide shows it
    Engine::LayerMask sceneryMask = 0;
};

}  // namespace Brakefin
