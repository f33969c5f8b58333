#include "game/bow/BowLauncher.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/LineRenderer.h"
#include "engine/resources/Fields.h"
#include "engine/resources/Template.h"
#include "game/arrows/Arrow.h"
#include "game/arrows/ArrowFlight.h"
#include "game/arrows/TipDetector.h"
#include "game/bow/AimGuide.h"
#include "game/bow/AimReticle.h"
#include "game/bow/CameraAimController.h"

namespace Game {

ENGINE_COMPONENT(BowLauncher);

namespace {

/// The one setting of an arrow template the level needs before any arrow exists.
struct ArrowTriggerSetting {
    bool enemyTriggerDetection = true;
    void Describe(Engine::Fields& f) { f("enemyTriggerDetection", enemyTriggerDetection); }
};

/// For a registered type whose components are arrows, the default of their trigger setting;
/// nothing for other types. A template only names types, so a throwaway instance of each type,
/// made once and dropped at once, answers it.
std::optional<bool> ArrowTriggerDefault(const Engine::ComponentRegistry::Entry* type) {
    static std::unordered_map<const Engine::ComponentRegistry::Entry*, std::optional<bool>> cache;
    auto found = cache.find(type);
    if (found != cache.end()) return found->second;
    std::unique_ptr<Engine::Component> probe(type->create());
    std::optional<bool> result;
    if (const auto* arrow = dynamic_cast<const Arrow*>(probe.get())) result = arrow->EnemyTriggerDetection();
    cache.emplace(type, result);
    return result;
}

/// The trigger setting of the root object's arrow; the placed template's value underneath the
/// placing node's override.
bool ReadEnemyTriggerDetection(const Engine::TemplateNode& node, bool& value) {
    bool found = node.placed && ReadEnemyTriggerDetection(node.placed->Root(), value);
    for (const Engine::TemplateComponent& component : node.components) {
        if (!component.type) continue;
        std::optional<bool> typeDefault = ArrowTriggerDefault(component.type);
        if (!typeDefault) continue;
        ArrowTriggerSetting setting{found ? value : *typeDefault};
        // The template was checked when it loaded; keys other than this one are not ours.
        std::vector<Engine::FieldError> errors;
        Engine::FieldContext context;
        Engine::Fields fields(component.fields, errors, context, component.jsonPath);
        setting.Describe(fields);
        value = setting.enemyTriggerDetection;
        return true;
    }
    return found;
}

}  // namespace

BowLauncher::~BowLauncher() = default;

void BowLauncher::Describe(Engine::Fields& f) {
    f("launcherPivot", launcherPivot)("stringAnchorLeft", stringAnchorLeft)("stringAnchorRight", stringAnchorRight);
    f("launchPoint", launchPoint)("stringRenderer", stringRenderer)("arrowTemplate", arrowTemplate);
    f("arrowSpawnParent", arrowSpawnParent)("maxPullDepth", maxPullDepth)("minLaunchSpeed", minLaunchSpeed);
    f("maxLaunchSpeed", maxLaunchSpeed)("pullNormalizedDistance", pullNormalizedDistance);
    f("aimNormalizedDistance", aimNormalizedDistance)("maxAimAngle", maxAimAngle)("nextArrowDelay", nextArrowDelay);
    f("maxChargeDuration", maxChargeDuration)("fullChargeThreshold", fullChargeThreshold);
    f("minVisualPull", minVisualPull)("autoPullDuration", autoPullDuration)("pullEase", pullEase);
    f("fireClip", fireClip)("chargedFireClip", chargedFireClip)("aimGuide", aimGuide);
}

void BowLauncher::ManualStart(Engine::Transform* levelRoot) {
    levelTransform = levelRoot;
    audioSource = gameObject()->GetComponent<Engine::AudioSource>();
    activeArrows.clear();
    if (aimGuide) aimGuide->Hide();
    if (stringRenderer) stringRenderer->SetPositionCount(3);
    UpdateStringVisual(0.0f);
    // The level opens with an arrow ready on the string; only later arrows are drawn in.
    SpawnNockedArrow(false);
}

void BowLauncher::ManualFixedUpdate(float dt, bool pointerDown, const glm::vec2& normalizedPointer) {
    ProcessInput(pointerDown, normalizedPointer);
    // In firing order; arrows that are gone wait for the frame's upkeep to drop them.
    for (const Engine::Ref<Arrow>& arrow : activeArrows)
        if (arrow) arrow->ManualFixedUpdate(dt);
}

void BowLauncher::ManualUpdate(float dt) {
    if (nockTimer >= 0.0f) {
        // Real time: a slowed game must not hold the next arrow back.
        nockTimer -= Engine::Time::unscaledDeltaTime();
        if (nockTimer < 0.0f) SpawnNockedArrow(true);
    }
    if (autoFiring) {
        autoPullTimer += dt;
        float t = autoPullDuration > 0.0f ? std::clamp(autoPullTimer / autoPullDuration, 0.0f, 1.0f) : 1.0f;
        currentPull = EasedPull(pullEase, 0.0f, minVisualPull, t);
        if (t >= 1.0f) {
            Fire(savedLaunchPull);
            currentPull = 0.0f;
            autoFiring = false;
        }
    }
    if (cameraLockedBow) UpdateCameraLockedRig(dt);
    UpdateStringVisual(currentPull);
    UpdateAimGuide();
    if (launchPoint) {
        glm::vec3 origin = launchPoint->position();
        glm::vec3 direction = launchPoint->forward();
        if (aimReticle) {
            aimReticle->SetAim(origin, direction);
            aimReticle->ManualUpdate(dt);
        }
        if (!cameraLockedBow && cameraAimController) cameraAimController->SetAim(origin, direction, dt);
    }
    UpdateArrows(dt);
}

void BowLauncher::UpdateArrows(float dt) {
    // Newest first, so removing the current entry never skips one.
    for (std::size_t i = activeArrows.size(); i-- > 0;) {
        if (Arrow* arrow = activeArrows[i].get()) {
            arrow->ManualUpdate(dt);
            if (!arrow->IsStuck() && !arrow->IsExpired()) continue;
        }
        // Only the ticking ends; the arrow itself decides whether its object stays.
        activeArrows.erase(activeArrows.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void BowLauncher::UpdateAimGuide() {
    if (!aimGuide) return;
    Arrow* arrow = nockedArrow.get();
    if (!aimGuideShown || !wasDragging || !arrow || !launchPoint) {
        if (aimGuide->IsShown()) aimGuide->Hide();
        return;
    }
    Engine::LayerMask arrowLayers = Engine::LayerMask::Of(arrow->gameObject()->layer());
    if (arrow->tipDetector) arrowLayers |= Engine::LayerMask::Of(arrow->tipDetector->gameObject()->layer());
    aimGuide->Show(ArrowFlight::Of(*arrow, Engine::Time::fixedDeltaTime()), launchPoint->position(),
                   launchPoint->rotation(), launchPoint->forward() * LaunchSpeed(ReleasePull()), arrowLayers);
}

void BowLauncher::SetAimGuideShown(bool on) {
    aimGuideShown = on;
    if (!on && aimGuide) aimGuide->Hide();
}

float BowLauncher::LaunchSpeed(float launchPull) const {
    // Two speeds only: below the threshold the pull does not scale the shot.
    return launchPull >= fullChargeThreshold ? maxLaunchSpeed : minLaunchSpeed;
}

float BowLauncher::ReleasePull() const { return currentPull; }

void BowLauncher::SetAimReticle(AimReticle* reticle) {
    aimReticle = reticle;
    if (reticle) reticle->SetVisible(true);
}

void BowLauncher::SetCameraAimController(CameraAimController* controller, int bowMode) {
    cameraAimController = controller;
    cameraBowMode = bowMode;
    cameraLockedBow = bowMode > 0 && SupportsCameraLockedBow();
    if (!controller) return;
    controller->SetRotationLimits(maxAimAngle, CameraPitchLimit());
    controller->Reset();
}

bool BowLauncher::ArrowEnemyTriggerDetection() const {
    if (!arrowTemplate) return false;
    bool value = false;
    return ReadEnemyTriggerDetection(arrowTemplate->Root(), value) && value;
}

float BowLauncher::CameraPitchLimit() const { return 0.0f; }

bool BowLauncher::SupportsCameraLockedBow() const { return false; }

void BowLauncher::UpdateCameraLockedRig(float) {}

void BowLauncher::ProcessInput(bool pointerDown, const glm::vec2& pointer) {
    if (pointerDown && !wasDragging) {
        currentPull = 0.0f;
        dragStartPointer = pointer;
        baseAimAngle = currentAimAngle;
        wasDragging = true;
        autoFiring = false;  // a press during the automatic draw drops that shot
        // Not cleared: pressing again on the same arrow replays its draw from the start.
        if (Arrow* arrow = nockedArrow.get(); arrow && nockedArrowNeedsDrawAnim) arrow->PlayDrawScale();
    } else if (!pointerDown && wasDragging) {
        wasDragging = false;
        if (currentPull < minVisualPull) {
            // Too weak to see: draw the string a little first, then shoot with what was pulled.
            savedLaunchPull = currentPull;
            autoPullTimer = 0.0f;
            autoFiring = true;
        } else {
            Fire(currentPull);
            currentPull = 0.0f;
        }
    }
    if (!pointerDown || !wasDragging) return;

    float pull = pullNormalizedDistance > 0.0f ? -(pointer.y - dragStartPointer.y) / pullNormalizedDistance : 0.0f;
    currentPull = pull < 0.0f ? 0.0f : std::min(pull, 1.0f);
    // Like a slingshot, the bow turns against the sideways drag, from where the last drag left it.
    float sideways = aimNormalizedDistance > 0.0f ? (pointer.x - dragStartPointer.x) / aimNormalizedDistance : 0.0f;
    currentAimAngle = std::clamp(baseAimAngle - sideways * maxAimAngle, -maxAimAngle, maxAimAngle);
    if (launcherPivot) launcherPivot->SetLocalRotation(Engine::Math::Euler(0.0f, currentAimAngle, 0.0f));
}

glm::vec3 BowLauncher::PullPoint(float pullAmount) const {
    if (!launchPoint) return transform()->position();
    return launchPoint->position() - launchPoint->forward() * (maxPullDepth * pullAmount);
}

void BowLauncher::UpdateStringVisual(float pullAmount) {
    glm::vec3 pullPoint = PullPoint(pullAmount);
    if (stringRenderer) {
        if (stringAnchorLeft) stringRenderer->SetPosition(0, stringAnchorLeft->position());
        stringRenderer->SetPosition(1, pullPoint);
        if (stringAnchorRight) stringRenderer->SetPosition(2, stringAnchorRight->position());
    }
    if (Arrow* arrow = nockedArrow.get(); arrow && launchPoint) arrow->Nock(pullPoint, launchPoint->rotation());
}

void BowLauncher::SpawnNockedArrow(bool animateDraw) {
    if (!arrowTemplate) return;
    Engine::Transform* parent = arrowSpawnParent ? arrowSpawnParent.get() : launcherPivot.get();
    Engine::GameObject* object = Engine::Instantiate(arrowTemplate, parent);
    Arrow* arrow = object ? object->GetComponent<Arrow>() : nullptr;
    if (!arrow) return;
    arrow->Setup();
    arrow->SetLevelRoot(levelTransform.get());
    glm::quat rotation = launchPoint ? launchPoint->rotation() : transform()->rotation();
    arrow->Nock(PullPoint(currentPull), rotation);
    arrow->SetChargeVisual(0.0f, fullChargeThreshold);
    nockedArrow = arrow;
    nockedArrowNeedsDrawAnim = animateDraw;
    // A drawn-in arrow stays invisible until the next press plays its draw.
    if (animateDraw) arrow->ResetDrawScale();
    else arrow->SetDrawScaleFull();
}

void BowLauncher::Fire(float launchPull) {
    Arrow* arrow = nockedArrow.get();
    if (!arrow) return;
    // Two speeds only: below the threshold the pull does not scale the shot.
    const bool charged = launchPull >= fullChargeThreshold;
    const auto& clip = charged && chargedFireClip ? chargedFireClip : fireClip;
    if (audioSource && clip) audioSource->PlayOneShot(clip);
    float speed = LaunchSpeed(launchPull);
    glm::vec3 position = launchPoint ? launchPoint->position() : transform()->position();
    glm::quat rotation = launchPoint ? launchPoint->rotation() : transform()->rotation();
    glm::vec3 forward = launchPoint ? launchPoint->forward() : transform()->forward();
    arrow->Activate(position, rotation, forward * speed, launchPull, fullChargeThreshold);
    activeArrows.emplace_back(arrow);
    ++shotsFired;
    Engine::Log::Info("[BowLauncher] arrow " + std::to_string(shotsFired) + " fired" + (charged ? " (charged)" : ""), this);
    nockedArrow.reset();
    if (nextArrowDelay > 0.0f) nockTimer = nextArrowDelay;
    else SpawnNockedArrow(true);
}

Arrow* BowLauncher::NockedArrow() const { return nockedArrow.get(); }

std::vector<Arrow*> BowLauncher::ActiveArrows() const {
    std::vector<Arrow*> arrows;
    for (const Engine::Ref<Arrow>& arrow : activeArrows)
        if (arrow) arrows.push_back(arrow.get());
    return arrows;
}

}  // namespace Game
