#pragma once

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/bow/PullEaseType.h"

namespace Engine {
class AudioClip;
class AudioSource;
class LineRenderer;
class Template;
class Transform;
}  // namespace Engine

namespace Game {

class AimGuide;
class AimReticle;
class Arrow;
class CameraAimController;

/// The player's fixed bow in its drag-to-shoot form: pressing anywhere starts a drag, dragging
/// down draws the string, dragging sideways turns the bow, releasing shoots the nocked arrow
/// along the launch point's forward at one of two speeds. It spawns the arrows, keeps the nocked
/// one on the string, ticks the fired ones until they stick or expire, and drives the reticle
/// and the aiming camera from the launch point every frame.
///
/// Subclasses change what the pointer means through the four virtual operations, declared in
/// this order: `CameraPitchLimit`, `SupportsCameraLockedBow`, `UpdateCameraLockedRig`,
/// `ProcessInput`. Nocking, firing, arrow upkeep and the frame order stay here.
class BowLauncher : public Engine::Component {
public:
    // Settings (serialised; defaults are the values a new component starts with)
    Engine::Ref<Engine::Transform> launcherPivot;      ///< turned by the aim; default parent of nocked arrows
    Engine::Ref<Engine::Transform> stringAnchorLeft;   ///< fixed end of the string
    Engine::Ref<Engine::Transform> stringAnchorRight;  ///< fixed end of the string
    Engine::Ref<Engine::Transform> launchPoint;        ///< nocking point; its forward is the shot direction
    Engine::Ref<Engine::LineRenderer> stringRenderer;  ///< the string, three points
    std::shared_ptr<const Engine::Template> arrowTemplate;  ///< root carries an `Arrow`
    Engine::Ref<Engine::Transform> arrowSpawnParent;   ///< parent of new arrows; `launcherPivot` when none
    float maxPullDepth = 0.3f;            ///< world units the string centre moves back at full pull
    float minLaunchSpeed = 10.0f;         ///< units per second below full charge
    float maxLaunchSpeed = 30.0f;         ///< units per second at full charge
    float pullNormalizedDistance = 0.25f; ///< downward drag for full pull, normalised screen units
    float aimNormalizedDistance = 0.2f;   ///< sideways drag for the full aim angle, normalised screen units
    float maxAimAngle = 45.0f;            ///< yaw limit either side, degrees
    float nextArrowDelay = 0.0f;          ///< seconds (real time) before the next arrow is nocked; 0 or less: at once
    float maxChargeDuration = 1.0f;       ///< hold seconds to full charge (hold-to-charge bows)
    float fullChargeThreshold = 0.85f;    ///< pull at or above which a shot is charged
    float minVisualPull = 0.25f;          ///< a release below this pull plays the automatic draw first
    float autoPullDuration = 0.12f;       ///< seconds of the automatic draw
    PullEaseType pullEase = PullEaseType::OutQuad;  ///< shape of the automatic draw
    std::shared_ptr<const Engine::AudioClip> fireClip;  ///< played once per shot
    std::shared_ptr<const Engine::AudioClip> chargedFireClip;  ///< played instead for a charged shot; `fireClip` when none
    Engine::Ref<AimGuide> aimGuide;       ///< arc of the flight a release would give; none: no guide

    ~BowLauncher() override;

    /// Once per level: remembers the level root, draws the slack string and nocks the first
    /// arrow, shown at once.
    void ManualStart(Engine::Transform* levelTransform);
    /// Every physics step: the input, then every fired arrow's physics step in firing order.
    void ManualFixedUpdate(float dt, bool pointerDown, const glm::vec2& normalizedPointer);
    /// Every frame: pending nock, automatic draw, camera-locked rig, string, reticle, camera,
    /// arrow upkeep.
    void ManualUpdate(float dt);

    /// Sets the reticle (or none); a given reticle is asked to show itself.
    void SetAimReticle(AimReticle* reticle);
    /// Sets the aiming camera (or none). The bow is camera-locked when `cameraBowMode` > 0 and
    /// this launcher supports it; a given controller gets this bow's limits and is reset.
    void SetCameraAimController(CameraAimController* controller, int cameraBowMode);

    /// Whether the aim guide shows while the string is drawn (a level may turn it off).
    void SetAimGuideShown(bool on);

    float FullChargeThreshold() const { return fullChargeThreshold; }
    /// Launch speed of a shot released at `launchPull`: the maximum from `fullChargeThreshold`
    /// up, else the minimum.
    float LaunchSpeed(float launchPull) const;
    /// Whether the arrows this bow shoots detect enemies by their tip trigger, read from the
    /// arrow template without building an arrow; false without a template or an `Arrow` in it.
    bool ArrowEnemyTriggerDetection() const;

    /// Shoots the nocked arrow with `launchPull` (the maximum speed from `fullChargeThreshold`
    /// up, else the minimum); without a nocked arrow the shot is lost.
    void Fire(float launchPull);

    // Extension points, in slot order
    /// Pitch limit handed to the aiming camera, degrees.
    virtual float CameraPitchLimit() const;
    /// Whether this launcher can run with the bow carried by the camera.
    virtual bool SupportsCameraLockedBow() const;
    /// Every frame while camera-locked: places the bow in front of the camera.
    virtual void UpdateCameraLockedRig(float dt);
    /// Every physics step: turns the pointer into pull, aim and shots.
    virtual void ProcessInput(bool pointerDown, const glm::vec2& normalizedPointer);
    /// The pull a release would shoot with now.
    virtual float ReleasePull() const;

    // Read-only state, for the level, tests and diagnostics
    float CurrentPull() const { return currentPull; }
    float CurrentAimAngle() const { return currentAimAngle; }
    bool IsDragging() const { return wasDragging; }
    bool IsAutoFiring() const { return autoFiring; }
    float NockTimer() const { return nockTimer; }
    bool IsCameraLocked() const { return cameraLockedBow; }
    Arrow* NockedArrow() const;
    /// Arrows launched since the level started.
    int ShotsFired() const { return shotsFired; }
    /// The fired arrows still being ticked, oldest first.
    std::vector<Arrow*> ActiveArrows() const;

    void Describe(Engine::Fields& f) override;

protected:
    /// The string through the pull point `pullAmount` × `maxPullDepth` behind the launch point;
    /// the nocked arrow rides on it.
    void UpdateStringVisual(float pullAmount);
    /// A new arrow on the string; with `animateDraw` it stays hidden until the next press plays
    /// its draw animation.
    void SpawnNockedArrow(bool animateDraw);
    /// The launch point's pull point for `pullAmount`.
    glm::vec3 PullPoint(float pullAmount) const;

    Engine::Ref<AimReticle> aimReticle;
    Engine::Ref<CameraAimController> cameraAimController;
    int cameraBowMode = 0;
    bool cameraLockedBow = false;
    bool wasDragging = false;          ///< a drag is in progress
    bool autoFiring = false;           ///< the automatic draw is playing
    float autoPullTimer = 0.0f;        ///< seconds into the automatic draw
    float savedLaunchPull = 0.0f;      ///< pull to shoot with when the automatic draw ends
    glm::vec2 dragStartPointer{0.0f};  ///< normalised screen position of the press
    float currentPull = 0.0f;          ///< the string's displayed pull, 0..1
    float currentAimAngle = 0.0f;      ///< degrees
    float baseAimAngle = 0.0f;         ///< aim angle at the press, degrees
    float nockTimer = -1.0f;           ///< real seconds to the next nock; negative when none is pending
    Engine::Ref<Arrow> nockedArrow;
    bool nockedArrowNeedsDrawAnim = false;
    Engine::Ref<Engine::Transform> levelTransform;

private:
    void UpdateArrows(float dt);
    /// Shows the guide while a drag holds an arrow on the string, hides it otherwise.
    void UpdateAimGuide();

    Engine::Ref<Engine::AudioSource> audioSource;
    std::vector<Engine::Ref<Arrow>> activeArrows;
    bool aimGuideShown = true;
    int shotsFired = 0;
};

}  // namespace Game
