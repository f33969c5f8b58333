/*
 * Turns a trigger entry on a fail layer into the player's defeat. The layer test gates a fixed run
 * of steps, and listeners of Hit come last, when the level and the body have already been told.
 * The camera, level and body are looked up on first need and kept for later hits.
 */
#include "game/bow/PlayerCollision.h"

#include <glm/glm.hpp>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/LayerFields.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/resources/Fields.h"
#include "engine/tween/Tweens.h"
#include "game/flow/Level.h"

namespace Game {

ENGINE_COMPONENT(PlayerCollision);

void PlayerCollision::Describe(Engine::Fields& f) {
    f("failLayerMask", failLayerMask)("enableGravityOnFail", enableGravityOnFail)("shakeDuration", shakeDuration);
    f("shakeStrength", shakeStrength)("shakeVibrato", shakeVibrato)("shakeRandomness", shakeRandomness);
    f("shakeFadeOut", shakeFadeOut);
}

void PlayerCollision::OnTriggerEnter(Engine::Collider* other) {
    if (!other || !failLayerMask.Contains(other->gameObject()->layer())) return;
    ShakeCamera();
    FailLevel();
    DropBody();
    Hit.Invoke();
}

void PlayerCollision::ShakeCamera() {
    if (!cachedCameraTransform)
        if (Engine::Camera* camera = Engine::Camera::main()) cachedCameraTransform = camera->transform();
    Engine::Transform* cameraTransform = cachedCameraTransform.get();
    if (!cameraTransform) return;
    // Completing snaps the camera back to where the last shake began, so shakes never drift.
    if (shakeTween.IsActive()) shakeTween.Complete();
    // The one strength fills all three axes: 0.3 becomes (0.3, 0.3, 0.3). The link is to this
    // object, not to the camera being moved.
    shakeTween = Engine::Tweens::ShakePosition(cameraTransform, shakeDuration, glm::vec3(shakeStrength), shakeVibrato,
                                               shakeRandomness, false, shakeFadeOut)
                     .SetLink(gameObject());
}

void PlayerCollision::FailLevel() {
    // The flag records that the search ran, not that it found anything: with no level above at the
    // first hit, later hits do not search again.
    if (!levelLookupDone) {
        cachedLevel = gameObject()->GetComponentInParent<Level>();
        levelLookupDone = true;
    }
    // An ended level ignores it, so every later hit only shakes.
    if (Level* level = cachedLevel.get()) level->OnFail();
}

void PlayerCollision::DropBody() {
    // Tested before the lookup, so a hit with the setting off leaves the search for a later hit.
    if (!enableGravityOnFail) return;
    if (!bodyRbLookupDone) {
        cachedBodyRb = gameObject()->GetComponentInParent<Engine::RigidBody>();
        bodyRbLookupDone = true;
    }
    if (Engine::RigidBody* body = cachedBodyRb.get()) body->SetUseGravity(true);
}

}  // namespace Game
