/*
 * Wires up one level from the components under its object and decides when it is over. ManualStart
 * looks up the player before anything else, because the reticle, camera and enemy switches all
 * read it, and then caches the cannons and moving grounds that later ticks walk. The fixed tick
 * carries the input to the player and moves the grounds; the other tick runs the player, the
 * ragdoll manager and the cannons, and then tests for a clear. Once the level has ended,
 * CheckClear is skipped and OnFail does nothing, so the first outcome stands unless ForceClear is
 * called.
 */
#include "game/flow/Level.h"

#include <algorithm>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/resources/Fields.h"
#include "game/bow/AimReticle.h"
#include "game/bow/CameraAimController.h"
#include "game/bow/Player.h"
#include "game/flow/Main.h"
#include "game/flow/HazardWiring.h"
#include "game/hazards/CannonLauncher.h"
#include "game/hazards/VerticalMovingGround.h"
#include "game/ragdoll/RagdollController.h"
#include "game/ragdoll/RagdollLevelManager.h"
#include "game/voxels/VoxelDebris.h"

namespace Game {

ENGINE_COMPONENT(Level);

void Level::Describe(Engine::Fields& f) {
    f("useAimCamera", useAimCamera);
    f("useSpinGuard", useSpinGuard);
    f("useDiscreteEnemyCollision", useDiscreteEnemyCollision);
    f("disableEyeShadows", disableEyeShadows);
    f("inputLockDuration", inputLockDuration);
    f("showAimGuide", showAimGuide);
}

void Level::ManualStart(Main* owner) {
    main = owner;
    inputLockTimer = inputLockDuration;

    player = gameObject()->GetComponentInChildren<Game::Player>();
    if (player) {
        player->ManualStart(transform());
        player->SetAimGuideShown(showAimGuide);
    }

    ApplyReticleAndCamera();
    ApplyEnemySwitches();

    ragdollLevelManager = gameObject()->GetComponentInChildren<PIDRagdoll::RagdollLevelManager>();

    cannonLaunchers.clear();
    const CannonLauncher::RagdollDeathHook sourceDeath = RagdollHealthDeathHook();
    for (CannonLauncher* launcher : gameObject()->GetComponentsInChildren<CannonLauncher>()) {
        cannonLaunchers.emplace_back(launcher);
        launcher->ManualStart(transform(), sourceDeath);
    }
    movingGrounds.clear();
    for (VerticalMovingGround* ground : gameObject()->GetComponentsInChildren<VerticalMovingGround>()) {
        movingGrounds.emplace_back(ground);
        ground->ManualStart();
    }
}

void Level::ApplyReticleAndCamera() {
    if (!main) return;
    AimReticle* mainReticle = main->GetAimReticle();
    AimReticle* legacyReticle = main->LegacyAimReticle();
    // The main reticle also stands in when there is no legacy one. In that case it is not fixed to
    // the centre, since that follows `useAimCamera` alone.
    const bool useMainReticle = useAimCamera || !legacyReticle;
    AimReticle* chosen = useMainReticle ? mainReticle : legacyReticle;
    AimReticle* idle = useMainReticle ? legacyReticle : mainReticle;
    // The reticles outlive levels: a hold abandoned by the last one must not show here.
    for (AimReticle* reticle : {chosen, idle})
        if (reticle) reticle->ResetCharge();
    if (chosen) chosen->SetCenterFixed(useAimCamera);
    // Both pointers may name the same reticle, and hiding it as the idle one would then hide the
    // one in use.
    if (idle && idle != chosen) idle->SetVisible(false);
    if (player) player->SetAimReticle(chosen);

    CameraAimController* camera = main->GetCameraAimController();
    if (camera && player) camera->FollowPlayer(player->transform()->position());
    if (useAimCamera && player) {
        // The controller belongs to Main and is shared between levels, so a level that does not
        // aim through it, or has no player, resets it below instead of inheriting its state.
        player->SetCameraAimController(camera, main->CameraBowMode());
    } else if (camera) {
        camera->Reset();
    }
}

void Level::ApplyEnemySwitches() {
    // A level without a player counts as having trigger detection off, which disallows the hit
    // reaction features.
    const bool enemyTriggerDetection = player && player->EnemyTriggerDetection();
    for (auto* controller : gameObject()->GetComponentsInChildren<PIDRagdoll::RagdollController>(true)) {
        controller->SetHitReactionFeaturesAllowed(enemyTriggerDetection);
        controller->SetSpinGuardEnabled(useSpinGuard);
    }
    // This only turns ghosting off; with the spin guard on, each piece of debris keeps its own
    // setting.
    if (!useSpinGuard) {
        for (auto* debris : gameObject()->GetComponentsInChildren<VoxelDebris>(true)) debris->SetGhostOnBreak(false);
    }
    if (useDiscreteEnemyCollision) {
        for (auto* body : gameObject()->GetComponentsInChildren<Engine::RigidBody>(true))
            if (body->collisionDetectionMode() == Engine::CollisionDetectionMode::ContinuousDynamic)
                body->SetCollisionDetectionMode(Engine::CollisionDetectionMode::Discrete);
    }
    if (disableEyeShadows) {
        for (auto* renderer : gameObject()->GetComponentsInChildren<Engine::RendererComponent>(true)) {
            const std::string& name = renderer->gameObject()->name;
            // The whole name must match, so a renderer called "WhiteEyeR2" keeps its shadow.
            if (std::find(EyeRendererNames.begin(), EyeRendererNames.end(), name) != EyeRendererNames.end())
                renderer->shadowCastingMode = Engine::ShadowCastingMode::Off;
        }
    }
}

void Level::ManualFixedUpdate(float deltaTime, bool pointerDown, const glm::vec2& pointer) {
    // Only the pressed flag is suppressed; the player still ticks and receives the pointer
    // position. The lock covers any tick that begins with time left: 0.3 seconds with steps of
    // 0.25 holds off two ticks.
    if (inputLockTimer > 0.0f) {
        inputLockTimer -= deltaTime;
        pointerDown = false;
    }
    if (player) player->ManualFixedUpdate(deltaTime, pointerDown, pointer);
    for (auto& ground : movingGrounds)
        if (ground) ground->ManualFixedUpdate(deltaTime);
}

void Level::ManualUpdate(float deltaTime) {
    if (player) player->ManualUpdate(deltaTime);
    if (ragdollLevelManager) ragdollLevelManager->ManualUpdate();
    for (auto& launcher : cannonLaunchers)
        if (launcher) launcher->ManualUpdate(deltaTime);
    // Tested after the ragdoll manager's tick, so the counts it reads are those of this frame.
    if (!end) CheckClear();
}

void Level::CheckClear() {
    // The count check keeps a level with no enemies from clearing at once, whatever AllDead says
    // of an empty set.
    if (ragdollLevelManager && ragdollLevelManager->TotalCount() > 0 && ragdollLevelManager->AllDead()) {
        end = true;
        cleared = true;
    }
}

void Level::OnFail() {
    if (end) return;
    failed = true;
    end = true;
}

// `failed` is left as it is, so after a fail both Cleared and Failed are true, and the order in
// which a caller tests them matters.
void Level::ForceClear() {
    end = true;
    cleared = true;
}

}  // namespace Game
