#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/physics/PhysicsTypes.h"

namespace Game {

/// Where the bow sits in front of a camera-locked camera.
struct BowPose {
    glm::vec3 positionInCamera{0.0f};  ///< world units in the camera's frame (x right, y up, z forward)
    float groundAngle = 0.0f;          ///< roll of the bow against the ground, degrees

    void Describe(Engine::Fields& f);
};

/// Turns the game camera about its fixed position towards what the bow aims at, within yaw and
/// pitch limits of the camera's home rotation and with exponential smoothing. Camera-locked bows
/// reverse the roles: they set the rotation (`SetAimRotation`) and ask where the camera looks
/// (`GetAimPoint`). The home is the camera's pose at the first aiming call and is kept for the
/// whole run.
class CameraAimController final : public Engine::Component {
public:
    /// Every layer except 7 "Arrow", 8 "ArrowTip", 14 "PlayerArea", 18 "VoxelDebris",
    /// 19 "CannonBullet" and 20 "Player": the aim must land on the scenery, not on our own shots.
    static constexpr Engine::LayerMask kDefaultAimRaycastMask =
        ~Engine::LayerMask::Of(7, 8, 14, 18, 19, 20);

    // Settings (serialised; defaults are the values a new component starts with)
    float aimDistance = 10.0f;     ///< aim point distance along the ray when it hits nothing, world units
    Engine::LayerMask aimRaycastMask = kDefaultAimRaycastMask;  ///< what the aim ray can hit
    float maxRayDistance = 50.0f;  ///< length of the aim ray, world units
    float maxYawAngle = 45.0f;     ///< yaw limit either side of home, degrees
    float maxPitchAngle = 30.0f;   ///< pitch limit either side of home, degrees
    float smoothSpeed = 15.0f;     ///< exponential approach rate, per second; 0 or less turns at once
    BowPose verticalBowPose{{0.449f, -0.12f, 1.245f}, 75.0f};  ///< camera bow modes below 2
    BowPose horizontalBowPose{{0.0f, -0.45f, 0.7f}, 10.0f};    ///< camera bow modes 2 and above
    /// Where the player stands for the camera's pose in the scene; a level's player elsewhere
    /// moves the camera along (`FollowPlayer`).
    glm::vec3 playerReference{0.0f, 1.3f, 0.0f};

    /// Stores the camera's current rotation, right axis and position as home, once.
    void CaptureHome();
    /// Snaps the camera back to its home rotation; nothing before the home was captured.
    void Reset();
    /// Moves the camera by how far `playerPosition` lies from `playerReference`, from the
    /// position it had at the first call, so the bow sits in the picture where it sits in every
    /// level; the home moves with it. The rotation is left alone.
    void FollowPlayer(const glm::vec3& playerPosition);
    /// Replaces `maxYawAngle` and `maxPitchAngle` (degrees).
    void SetRotationLimits(float yawAngle, float pitchAngle);
    /// `verticalBowPose` for modes below 2, else `horizontalBowPose`.
    BowPose GetBowPose(int cameraBowMode) const;

    glm::vec3 HomePosition();
    glm::quat HomeRotation();
    bool HomeCaptured() const { return homeCaptured; }

    /// Turns the camera (smoothed) towards the point the ray from `origin` along the unit
    /// `direction` hits, or `aimDistance` along it.
    void SetAim(const glm::vec3& origin, const glm::vec3& direction, float dt);
    /// Approaches `targetRotation` (world) with the same smoothing as `SetAim`.
    void SetAimRotation(const glm::quat& targetRotation, float dt);
    /// Where the camera looks: the hit of a ray from home along the camera's forward, or
    /// `aimDistance` along it.
    glm::vec3 GetAimPoint();

    void Describe(Engine::Fields& f) override;

private:
    void ApplySmoothed(const glm::quat& targetRotation, float dt);

    glm::quat homeRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 homeRight{1.0f, 0.0f, 0.0f};  ///< the camera's right axis at home, world
    glm::vec3 homePosition{0.0f};
    bool homeCaptured = false;
    glm::vec3 scenePosition{0.0f};  ///< the camera's position before any level moved it
    bool scenePositionKnown = false;
};

}  // namespace Game
