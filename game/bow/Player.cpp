/*
 * Passes start, input, update and aiming set-up calls on to one bow launcher and keeps no state
 * besides the reference to it. Without a launcher the calls do nothing.
 */
#include "game/bow/Player.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/resources/Fields.h"
#include "game/bow/BowLauncher.h"

namespace Game {

ENGINE_COMPONENT(Player);

void Player::Describe(Engine::Fields& f) { f("bowLauncher", bowLauncher); }

void Player::ManualStart(Engine::Transform* levelTransform) {
    if (bowLauncher) bowLauncher->ManualStart(levelTransform);
}

// The pointer travels only through this call; ManualUpdate passes on nothing but the time.
void Player::ManualFixedUpdate(float deltaTime, bool pointerDown, const glm::vec2& pointer) {
    if (bowLauncher) bowLauncher->ManualFixedUpdate(deltaTime, pointerDown, pointer);
}

void Player::ManualUpdate(float deltaTime) {
    if (bowLauncher) bowLauncher->ManualUpdate(deltaTime);
}

void Player::SetAimReticle(AimReticle* reticle) {
    if (bowLauncher) bowLauncher->SetAimReticle(reticle);
}

void Player::SetCameraAimController(CameraAimController* controller, int cameraBowMode) {
    if (bowLauncher) bowLauncher->SetCameraAimController(controller, cameraBowMode);
}

void Player::SetAimGuideShown(bool on) {
    if (bowLauncher) bowLauncher->SetAimGuideShown(on);
}

// False can mean that the launcher reports no such detection or that there is no launcher.
bool Player::EnemyTriggerDetection() const { return bowLauncher && bowLauncher->ArrowEnemyTriggerDetection(); }

}  // namespace Game
