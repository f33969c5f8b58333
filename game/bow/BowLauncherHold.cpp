/*
 * Turns a held pointer into a charging shot: an input step starts, continues or ends a hold, and a
 * running hold first adds charge, then aims from the drag. Direct aiming writes the local
 * rotations of pivot and bow, while reticle-driven aiming moves a cursor that turns them in world
 * space or, when camera-locked, is read by the rig update. That update feeds the cursor to the
 * camera, hangs the bow on the resulting camera rotation and turns it onto the camera's aim point.
 * Aim rotations build on poses captured once, before the first aiming changes them.
 */
#include "game/bow/BowLauncherHold.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/resources/Fields.h"
#include "game/arrows/Arrow.h"
#include "game/bow/AimReticle.h"
#include "game/bow/BowScaleAnimator.h"
#include "game/bow/CameraAimController.h"

namespace Game {

namespace Math = Engine::Math;

ENGINE_COMPONENT(BowLauncherHold);

void BowLauncherHold::Describe(Engine::Fields& f) {
    BowLauncher::Describe(f);
    f("maxPitchAngle", maxPitchAngle)("pitchNormalizedDistance", pitchNormalizedDistance)("invertAim", invertAim)(
        "invertPitch", invertPitch)("reticleDrivenAim", reticleDrivenAim)(
        "cursorNormalizedDistance", cursorNormalizedDistance)("cursorVerticalScale", cursorVerticalScale)(
        "vibrateNockedArrow", vibrateNockedArrow)("vibrationAmplitude", vibrationAmplitude)(
        "vibrationFrequency", vibrationFrequency)("bowScaleAnimator", bowScaleAnimator);
}

float BowLauncherHold::ReleasePull() const { return rawPullT; }

float BowLauncherHold::CameraPitchLimit() const { return maxPitchAngle; }

bool BowLauncherHold::SupportsCameraLockedBow() const { return reticleDrivenAim; }

void BowLauncherHold::ProcessInput(bool pointerDown, const glm::vec2& normalizedPointer) {
    // Has to run before any aiming, because the aim rotations are applied to the captured ones;
    // after the first call it does nothing.
    CaptureInitialPose();
    if (pointerDown && !wasDragging) {
        // Without an arrow the press waits: it is retried every step while the pointer stays
        // down, so a hold begun during the nock delay charges once the next arrow is on.
        if (!nockedArrow) return;
        // No return follows: Press sets wasDragging, so the same step already charges once and
        // aims with zero drag.
        Press(normalizedPointer);
    } else if (!pointerDown && wasDragging) {
        // The release step neither charges nor moves the cursor, so the shot uses the charge of
        // the step before.
        Release();
        return;
    }
    if (!pointerDown || !wasDragging) return;

    // Input runs once per physics step, so the charge grows by the fixed step length.
    Charge(world()->clock.fixedDeltaTime);
    if (reticleDrivenAim) AimWithCursor(normalizedPointer);
    else AimDirect(normalizedPointer);
}

void BowLauncherHold::Press(const glm::vec2& pointer) {
    currentPull = rawPullT = pullMaxTimer = 0.0f;
    dragStartPointer = prevPointer = pointer;
    // Direct aiming adds the new drag to these angles, so a press does not make the bow jump back
    // to its centre.
    baseAimAngle = currentAimAngle;
    basePitchAngle = currentPitchAngle;
    wasDragging = true;
    autoFiring = false;
    if (nockedArrow && nockedArrowNeedsDrawAnim) nockedArrow->PlayDrawScale();
    if (bowScaleAnimator) bowScaleAnimator->OnHoldStart();
}

void BowLauncherHold::Release() {
    wasDragging = false;
    // Fires before the reset below, which would leave only a zero charge to shoot with.
    Fire(rawPullT);
    currentPull = rawPullT = pullMaxTimer = 0.0f;
    if (bowScaleAnimator) bowScaleAnimator->OnHoldRelease();
    if (aimReticle) aimReticle->ReleaseCharge();
}

void BowLauncherHold::Charge(float stepTime) {
    // The floor keeps a zero duration from dividing by zero and lets such a bow fill in one
    // ordinary step. With a duration of 1 s and steps of 0.02 s the charge is full after about 50
    // steps.
    rawPullT = std::clamp(rawPullT + stepTime / std::max(maxChargeDuration, 0.0001f), 0.0f, 1.0f);
    if (nockedArrow) nockedArrow->SetChargeVisual(rawPullT, fullChargeThreshold);
    if (bowScaleAnimator) bowScaleAnimator->SetCharge(rawPullT, fullChargeThreshold);
    if (aimReticle) aimReticle->SetCharge(rawPullT, fullChargeThreshold);

    currentPull = EasedPull(pullEase, 0.0f, 1.0f, rawPullT);
    if (vibrateNockedArrow && rawPullT >= fullChargeThreshold) {
        pullMaxTimer += stepTime;
        // The wave is added to a pull recomputed from the charge in each step, so it does not
        // build up. Fire gets rawPullT, which the wave leaves alone.
        currentPull += vibrationAmplitude * std::sin(2.0f * glm::pi<float>() * vibrationFrequency * pullMaxTimer);
    }
}

// Measures the drag from the press, not from the previous step, so bringing the finger back to its
// starting point restores the angles held at the press. The axes are crossed: vertical drag drives
// the aim angle and horizontal drag the pitch angle.
void BowLauncherHold::AimDirect(const glm::vec2& pointer) {
    float dx = pointer.x - dragStartPointer.x;
    float dy = pointer.y - dragStartPointer.y;
    float aimInput = invertAim ? dy : -dy;
    float pitchInput = invertPitch ? dx : -dx;
    // As with the drag bow, an axis without a travel distance does not move.
    float aim = aimNormalizedDistance > 0.0f ? aimInput / aimNormalizedDistance : 0.0f;
    float pitch = pitchNormalizedDistance > 0.0f ? pitchInput / pitchNormalizedDistance : 0.0f;
    currentAimAngle = std::clamp(baseAimAngle + maxAimAngle * aim, -maxAimAngle, maxAimAngle);
    // With a limit of 30 degrees and a distance of 0.2, a dx of -0.1 gives a pitch of 0.5 and adds
    // 15 degrees; from a base of 20 the sum of 35 is held at 30.
    currentPitchAngle = std::clamp(basePitchAngle + maxPitchAngle * pitch, -maxPitchAngle, maxPitchAngle);

    glm::quat e = Math::Euler(currentPitchAngle, currentAimAngle, 0.0f);
    if (launcherPivot) launcherPivot->SetLocalRotation(pivotInitialLocalRot * e);
    transform()->SetLocalRotation(bowBodyInitialLocalRot * e);
}

// Adds the finger's travel since the last step to the cursor. Travel beyond the edge is dropped by
// the clamp, so moving back takes effect at once instead of first undoing the excess.
void BowLauncherHold::AimWithCursor(const glm::vec2& pointer) {
    // As with the drag bow, no travel distance means the cursor does not move.
    const glm::vec2 travel =
        cursorNormalizedDistance > 0.0f ? (pointer - prevPointer) / cursorNormalizedDistance : glm::vec2(0.0f);
    prevPointer = pointer;
    // Scaling the vertical travel by the angle ratio turns the bow by as many degrees per unit
    // of finger travel in both axes.
    float ratio = maxPitchAngle > 0.01f ? maxAimAngle / maxPitchAngle : 1.0f;
    aimCursor.x = std::clamp(aimCursor.x + travel.x, -1.0f, 1.0f);
    // With limits of 60 degrees aim and 30 degrees pitch the ratio is 2: at a vertical scale of 1,
    // a travel of 0.1 moves x by 0.1 and y by 0.2, which is 6 degrees on both axes.
    aimCursor.y = std::clamp(aimCursor.y + ratio * travel.y * cursorVerticalScale, -1.0f, 1.0f);
    if (cameraLockedBow) return;  // the rig places the bow every frame

    glm::quat aimDelta = BuildAimDelta();
    // The delta is in world space, so it stands left of the initial world rotation. The pivot goes
    // first because turning it after the body would carry along a body that hangs under it.
    if (launcherPivot) launcherPivot->SetRotation(aimDelta * pivotInitialWorldRot);
    transform()->SetRotation(aimDelta * bodyInitialWorldRot);
}

// The right-hand factor acts first, so the bow pitches about its level right axis and then yaws
// about the world up, which adds no roll. With both invert flags off, positive cursor y gives a
// negative pitch angle, which raises the shot.
glm::quat BowLauncherHold::BuildAimDelta() const {
    float yaw = (invertPitch ? -aimCursor.x : aimCursor.x) * maxAimAngle;
    float pitch = (invertAim ? aimCursor.y : -aimCursor.y) * maxPitchAngle;
    return Math::AngleAxis(yaw, Math::kUp) * Math::AngleAxis(pitch, aimInitialRightWS);
}

void BowLauncherHold::UpdateCameraLockedRig(float dt) {
    if (!cameraAimController || !launcherPivot || !launchPoint) return;
    // Both captures must come before the camera or the pivot is moved below: the rig offsets are
    // derived from the bow's initial pose and the camera's home, in this order.
    CaptureInitialPose();
    if (!camRigCaptured) CaptureCameraRig();

    cameraAimController->SetAimRotation(BuildAimDelta() * aimHomeRotation, dt);

    // Read back instead of reusing the target, because the controller smooths the turn and the bow
    // must match the camera as it stands in this frame.
    glm::quat cameraRotation = cameraAimController->transform()->rotation();
    launcherPivot->SetPositionAndRotation(cameraAimController->HomePosition() + cameraRotation * pivotOffsetInCam,
                                          cameraRotation * pivotRotInCam);
    bool separateBody = BodyIsSeparate();
    if (separateBody) transform()->SetRotation(cameraRotation * bodyRotInCam);

    // The pose alone leaves the shot parallel to the view, off by the bow's offset; turning it
    // onto the camera's aim point makes the arrow land under the screen centre.
    glm::vec3 toAim = cameraAimController->GetAimPoint() - launchPoint->position();
    // Within 0.001 units of the launch point there is no usable direction, and normalising would
    // divide by almost zero.
    if (glm::dot(toAim, toAim) > 1e-6f) {
        glm::quat correction = Math::FromToRotation(launchPoint->forward(), glm::normalize(toAim));
        launcherPivot->SetRotation(correction * launcherPivot->rotation());
        if (separateBody) transform()->SetRotation(correction * transform()->rotation());
    }
}

// Stores the bow relative to the camera's home, so that multiplying by any later camera rotation
// gives its world rotation. Uses the controller, pivot and launch point unchecked; the caller has
// tested them.
void BowLauncherHold::CaptureCameraRig() {
    glm::quat home = cameraAimController->HomeRotation();
    // The shortest turn from the camera's home view onto the shot direction, so a centred cursor
    // makes the camera look along the unaimed shot.
    aimHomeRotation = Math::FromToRotation(home * Math::kForward, launchPoint->forward()) * home;
    BowPose pose = cameraAimController->GetBowPose(cameraBowMode);
    pivotOffsetInCam = pose.positionInCamera;
    glm::quat roll = GroundAngleRoll(pose.groundAngle);
    glm::quat inverseHome = glm::inverse(home);
    pivotRotInCam = inverseHome * roll * pivotInitialWorldRot;
    bodyRotInCam = inverseHome * roll * bodyInitialWorldRot;
    camRigCaptured = true;
}

glm::quat BowLauncherHold::GroundAngleRoll(float groundAngle) const {
    glm::vec3 forward = launchPoint->forward();
    glm::vec3 side = glm::cross(Math::kUp, forward);
    // A shot within about half a degree of vertical has no clear horizontal right, so the bow is
    // left unrolled.
    if (glm::dot(side, side) < 1e-4f) return Math::kIdentity;
    side = glm::normalize(side);
    float radians = groundAngle * Math::kDeg2Rad;
    // For a level shot along +Z, side is +X and the second vector is +Y, so 75 degrees gives a
    // target of about (0.26, 0.97, 0).
    glm::vec3 target = std::cos(radians) * side + std::sin(radians) * glm::cross(forward, side);
    return Math::FromToRotation(launcherPivot->right(), target);
}

// Keeps local and world rotations because direct aiming works on the local ones, the cursor and
// the camera rig on the world ones.
void BowLauncherHold::CaptureInitialPose() {
    if (initialRotCaptured) return;
    if (launcherPivot) {
        pivotInitialLocalRot = launcherPivot->localRotation();
        pivotInitialWorldRot = launcherPivot->rotation();
    }
    bowBodyInitialLocalRot = transform()->localRotation();
    bodyInitialWorldRot = transform()->rotation();

    glm::vec3 forward = BaseForward();
    glm::vec3 horizontal{forward.x, 0.0f, forward.z};
    // Dropping the height keeps the pitch axis level even when the bow starts tilted; a
    // near-vertical shot keeps the default +X axis.
    if (glm::dot(horizontal, horizontal) > 1e-4f) aimInitialRightWS = glm::cross(Math::kUp, glm::normalize(horizontal));
    initialRotCaptured = true;
}

glm::vec3 BowLauncherHold::BaseForward() const {
    if (launchPoint) return launchPoint->forward();
    if (launcherPivot) return launcherPivot->forward();
    return Math::kForward;
}

// When the pivot is the bow's own transform, the rig must skip the body, or the aim correction
// would be applied to the same object twice.
bool BowLauncherHold::BodyIsSeparate() const { return launcherPivot.get() != transform(); }

}  // namespace Game
