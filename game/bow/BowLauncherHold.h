#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Ref.h"
#include "game/bow/BowLauncher.h"

namespace Game {

class BowScaleAnimator;

/// The hold-to-charge bow: holding the pointer charges the shot over `maxChargeDuration`,
/// releasing always shoots with the charge reached, and the drag only aims. In the direct form
/// the drag offset since the press turns the bow; in the reticle-driven form the finger moves a
/// persistent aim cursor and the bow turns to it. The reticle-driven form can run camera-locked:
/// the camera turns with the cursor, carries the bow in one of its bow poses and the bow is
/// corrected every frame to point at what the camera looks at.
class BowLauncherHold final : public BowLauncher {
public:
    // Settings (serialised; defaults are the values a new component starts with)
    float maxPitchAngle = 30.0f;            ///< pitch limit either side, degrees; also `CameraPitchLimit`
    float pitchNormalizedDistance = 0.2f;   ///< direct form: horizontal drag for the full pitch, normalised units
    bool invertAim = false;                 ///< inverts the vertical input
    bool invertPitch = false;               ///< inverts the horizontal input
    bool reticleDrivenAim = true;           ///< reticle-driven form; also `SupportsCameraLockedBow`
    float cursorNormalizedDistance = 0.25f; ///< finger travel moving the cursor from 0 to ±1, normalised units
    float cursorVerticalScale = 1.0f;       ///< extra factor on vertical cursor travel
    bool vibrateNockedArrow = true;         ///< vibrate the string at full charge
    float vibrationAmplitude = 0.02f;       ///< string vibration amplitude, pull units
    float vibrationFrequency = 18.0f;       ///< string vibration, hertz
    Engine::Ref<BowScaleAnimator> bowScaleAnimator;  ///< the bow's charge squeeze; may be absent

    /// The charge, 0..1.
    float RawPullT() const { return rawPullT; }
    float NormalizedChargeTime() const { return rawPullT; }
    float CurrentPitchAngle() const { return currentPitchAngle; }
    /// The reticle-driven aim cursor, each coordinate in -1..1.
    glm::vec2 AimCursor() const { return aimCursor; }

    float CameraPitchLimit() const override;
    bool SupportsCameraLockedBow() const override;
    void UpdateCameraLockedRig(float dt) override;
    void ProcessInput(bool pointerDown, const glm::vec2& normalizedPointer) override;
    /// The charge: a release always shoots with it.
    float ReleasePull() const override;

    void Describe(Engine::Fields& f) override;

private:
    void CaptureInitialPose();
    void CaptureCameraRig();
    void Press(const glm::vec2& pointer);
    void Release();
    void Charge(float stepTime);
    void AimDirect(const glm::vec2& pointer);
    void AimWithCursor(const glm::vec2& pointer);
    /// Yaw of the cursor about the world up, then its pitch about the bow's initial right axis.
    glm::quat BuildAimDelta() const;
    /// The turn that brings the pivot's right axis to the shot's horizontal right tilted up by
    /// `groundAngle` degrees about the shot direction.
    glm::quat GroundAngleRoll(float groundAngle) const;
    /// The shot direction before any aiming: the launch point's forward, else the pivot's.
    glm::vec3 BaseForward() const;
    bool BodyIsSeparate() const;

    float currentPitchAngle = 0.0f;  ///< degrees
    float basePitchAngle = 0.0f;     ///< pitch angle at the press, degrees
    float rawPullT = 0.0f;           ///< the charge, 0..1
    float pullMaxTimer = 0.0f;       ///< seconds at full charge in this hold
    bool initialRotCaptured = false;
    glm::quat pivotInitialLocalRot{1.0f, 0.0f, 0.0f, 0.0f};
    glm::quat bowBodyInitialLocalRot{1.0f, 0.0f, 0.0f, 0.0f};
    glm::quat pivotInitialWorldRot{1.0f, 0.0f, 0.0f, 0.0f};
    glm::quat bodyInitialWorldRot{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 aimInitialRightWS{1.0f, 0.0f, 0.0f};
    glm::vec2 aimCursor{0.0f};       ///< -1..1 per axis; kept across holds
    glm::vec2 prevPointer{0.0f};     ///< normalised screen position at the previous step
    bool camRigCaptured = false;
    glm::vec3 pivotOffsetInCam{0.0f};
    glm::quat pivotRotInCam{1.0f, 0.0f, 0.0f, 0.0f};
    glm::quat bodyRotInCam{1.0f, 0.0f, 0.0f, 0.0f};
    glm::quat aimHomeRotation{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace Game
