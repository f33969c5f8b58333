/*
 * Turns the camera either towards the point a shot ray reaches, limited around a home pose, or
 * towards a rotation handed in ready-made, with one shared smoothing step. The aiming calls and
 * the home getters capture the home on first use, so the first of them must come while the camera
 * still has its unaimed pose. Following the player moves camera and home position together, which
 * keeps the aim rays starting at the camera.
 */
#include "game/bow/CameraAimController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/physics/LayerFields.h"
#include "engine/physics/Physics.h"
#include "engine/resources/Fields.h"

namespace Game {

namespace Math = Engine::Math;

ENGINE_COMPONENT(CameraAimController);

void BowPose::Describe(Engine::Fields& f) { f("positionInCamera", positionInCamera)("groundAngle", groundAngle); }

void CameraAimController::Describe(Engine::Fields& f) {
    f("aimDistance", aimDistance)("aimRaycastMask", aimRaycastMask)("maxRayDistance", maxRayDistance)(
        "maxYawAngle", maxYawAngle)("maxPitchAngle", maxPitchAngle)("smoothSpeed", smoothSpeed)(
        "verticalBowPose", verticalBowPose)("horizontalBowPose", horizontalBowPose)("playerReference", playerReference);
}

void CameraAimController::CaptureHome() {
    if (homeCaptured) return;
    homeRotation = transform()->rotation();
    homeRight = transform()->right();
    homePosition = transform()->position();
    homeCaptured = true;
}

void CameraAimController::Reset() {
    if (!homeCaptured) return;
    transform()->SetRotation(homeRotation);
}

void CameraAimController::FollowPlayer(const glm::vec3& playerPosition) {
    if (!scenePositionKnown) {
        scenePosition = transform()->position();
        scenePositionKnown = true;
    }
    // Starts from the stored scene position, not the current one, so repeated calls do not add up.
    // With a reference of (0, 1.3, 0), a player at (2, 1.3, 0) puts the camera 2 units along x
    // from there.
    const glm::vec3 position = scenePosition + (playerPosition - playerReference);
    transform()->SetPosition(position);
    // A home not yet captured needs no update, since the capture will read the moved position.
    if (homeCaptured) homePosition = position;
}

void CameraAimController::SetRotationLimits(float yawAngle, float pitchAngle) {
    maxYawAngle = yawAngle;
    maxPitchAngle = pitchAngle;
}

BowPose CameraAimController::GetBowPose(int cameraBowMode) const {
    return cameraBowMode < 2 ? verticalBowPose : horizontalBowPose;
}

glm::vec3 CameraAimController::HomePosition() {
    CaptureHome();
    return homePosition;
}

glm::quat CameraAimController::HomeRotation() {
    CaptureHome();
    return homeRotation;
}

void CameraAimController::SetAim(const glm::vec3& origin, const glm::vec3& direction, float dt) {
    CaptureHome();
    Engine::RaycastHit hit;
    glm::vec3 aimPoint = Engine::Physics::Raycast(origin, direction, hit, maxRayDistance, aimRaycastMask,
                                                  Engine::QueryTriggerInteraction::Ignore)
                             ? hit.point
                             : origin + direction * aimDistance;

    glm::vec3 view = Math::Normalize(aimPoint - homePosition);
    if (glm::dot(view, view) < 1e-4f) return;  // aiming at the camera itself: no direction to turn to

    // In the home frame the angles are offsets from home: a view halfway between forward and right
    // gives a yaw of 45 degrees and a pitch of 0.
    glm::vec3 local = glm::inverse(homeRotation) * view;
    float yaw = std::clamp(std::atan2(local.x, local.z) * Math::kRad2Deg, -maxYawAngle, maxYawAngle);
    // The inner clamp catches rounding that takes y just past 1, where asin would return NaN.
    float pitch = std::clamp(std::asin(std::clamp(local.y, -1.0f, 1.0f)) * Math::kRad2Deg, -maxPitchAngle, maxPitchAngle);

    // Yaw about the world up keeps the horizon level; pitch about the home right axis, negated
    // because a positive turn about +X lowers the forward axis.
    glm::quat target = Math::AngleAxis(yaw, Math::kUp) * Math::AngleAxis(-pitch, homeRight) * homeRotation;
    ApplySmoothed(target, dt);
}

// The yaw and pitch limits are not applied here, so the caller has to bound the rotation itself.
void CameraAimController::SetAimRotation(const glm::quat& targetRotation, float dt) {
    CaptureHome();
    ApplySmoothed(targetRotation, dt);
}

glm::vec3 CameraAimController::GetAimPoint() {
    CaptureHome();
    // Uses the rotation the camera has reached so far, so during a smoothed turn the point trails
    // the target just as the picture does.
    glm::vec3 forward = transform()->forward();
    Engine::RaycastHit hit;
    if (Engine::Physics::Raycast(homePosition, forward, hit, maxRayDistance, aimRaycastMask,
                                 Engine::QueryTriggerInteraction::Ignore))
        return hit.point;
    return homePosition + forward * aimDistance;
}

void CameraAimController::ApplySmoothed(const glm::quat& targetRotation, float dt) {
    if (smoothSpeed <= 0.0f) {
        transform()->SetRotation(targetRotation);
        return;
    }
    // Frame-rate independent exponential approach: the same fraction of the remaining angle
    // per unit of time whatever the frame length.
    float t = 1.0f - std::exp(-smoothSpeed * dt);
    // At a speed of 15, a step of 0.02 s covers about 26% of the remaining angle, and two steps of
    // 0.01 s cover the same. A dt of 0 leaves the camera still.
    transform()->SetRotation(Math::Slerp(transform()->rotation(), targetRotation, t));
}

}  // namespace Game
