/*
 * Fires bullets on a timer and can blow the cannon up together with them. ManualStart sets the
 * level root, the timer and the death subscription; ManualUpdate then counts time and calls Fire,
 * which spawns a bullet, launches it and schedules the recoil for its departure. Bullets are held
 * by Ref, so those that destroyed themselves drop out of the list. Explode ends the remaining
 * ones, then plays the collision effect read from the bullet template at the cannon's own
 * position. Once `exploded` is set, ticks and further explosions do nothing.
 */
#include "game/hazards/CannonLauncher.h"

#include <algorithm>

#include "engine/audio/AudioClip.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/OneShotEffects.h"
#include "engine/resources/Fields.h"
#include "engine/resources/Template.h"
#include "engine/tween/Tweens.h"
#include "game/hazards/CannonBullet.h"

namespace Game {

ENGINE_COMPONENT(CannonLauncher);

namespace {
void ReadCollisionFx(const Engine::TemplateNode& node, CannonBulletCollisionFx& fx) {
    // The placed template is read first and this node's own entry is laid over it, so outer values
    // win. If the inner one sets a volume of 0.8 and the outer one only a lifetime of 2, the
    // result has both.
    if (node.placed) ReadCollisionFx(node.placed->Root(), fx);
    for (const Engine::TemplateComponent& component : node.components) {
        if (!component.type || component.type->name != "CannonBullet") continue;
        // The template was checked when it loaded; keys other than these five are not ours.
        std::vector<Engine::FieldError> errors;
        Engine::FieldContext context;
        Engine::Fields fields(component.fields, errors, context, component.jsonPath);
        fx.Describe(fields);
        return;
    }
}
}  // namespace

void CannonBulletCollisionFx::Describe(Engine::Fields& f) {
    f("collisionEffectTemplate", collisionEffectTemplate)("collisionEffectLifetime", collisionEffectLifetime);
    f("collisionSfx", collisionSfx)("collisionVolume", collisionVolume)("collisionSpatialBlend", collisionSpatialBlend);
}

CannonBulletCollisionFx CannonBulletCollisionFx::FromTemplate(const Engine::Template& bulletTemplate) {
    CannonBulletCollisionFx fx;
    ReadCollisionFx(bulletTemplate.Root(), fx);
    return fx;
}

void CannonLauncher::Describe(Engine::Fields& f) {
    f("bulletTemplate", bulletTemplate)("spawnOffset", spawnOffset)("spawnInterval", spawnInterval);
    f("spawnOnStart", spawnOnStart)("targetTransform", targetTransform)("targetScale", targetScale);
    f("scaleUpDuration", scaleUpDuration)("scaleUpEase", scaleUpEase)("holdDuration", holdDuration);
    f("moveDuration", moveDuration)("moveEase", moveEase)("recoilStrength", recoilStrength);
    f("recoilDuration", recoilDuration)("recoilVibrato", recoilVibrato)("recoilElasticity", recoilElasticity);
    f("sourceRagdoll", sourceRagdoll);
}

void CannonLauncher::ManualStart(Engine::Transform* root, const RagdollDeathHook& sourceDeath) {
    levelRoot = root;
    // Starting with a full timer makes the first tick fire. With an interval of 2 and a tick of
    // 0.02, the timer reaches 2.02, fires and keeps 0.02.
    timer = spawnOnStart ? spawnInterval : 0.0f;
    // Drops the subscription of an earlier start, so a restarted cannon is not told twice of one
    // death.
    Unsubscribe();
    if (sourceRagdoll && sourceDeath) {
        Engine::Ref<CannonLauncher> self(this);
        unsubscribeDied = sourceDeath(sourceRagdoll.get(), [self] { if (self) self->Explode(); });
    }
}

void CannonLauncher::ManualUpdate(float dt) {
    if (exploded || IsMarkedForDestroy() || gameObject()->IsMarkedForDestroy()) return;
    // Without a template or a target the timer stands still, so no shots pile up for later.
    if (!bulletTemplate || !targetTransform) return;
    timer += dt;
    // One shot per tick at most: a long frame leaves the rest on the timer for the next ticks.
    if (timer >= spawnInterval) {
        timer -= spawnInterval;
        Fire();
    }
}

std::vector<CannonBullet*> CannonLauncher::ActiveBullets() const {
    std::vector<CannonBullet*> alive;
    for (const auto& bullet : activeBullets)
        if (bullet) alive.push_back(bullet.get());
    return alive;
}

void CannonLauncher::Fire() {
    Engine::Transform* self = transform();
    // The offset turns with the cannon but is not scaled by it. For a cannon turned 90 degrees
    // about y, an offset of (0, 0, 1) puts the muzzle 1 unit along world x.
    glm::vec3 muzzle = self->position() + self->rotation() * spawnOffset;
    // The bullet takes the rotation from its template's root, or none if that sets none; the
    // cannon's rotation is not applied to it.
    glm::quat rotation = bulletTemplate->Root().settings.rotation.value_or(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    Engine::GameObject* instance = Engine::Instantiate(bulletTemplate, muzzle, rotation);
    if (!instance) return;
    // Parented before Launch, because the bullet grows in the cannon's local scale and should move
    // with it until departure.
    instance->transform()->SetParent(self, true);
    auto* bullet = instance->GetComponent<CannonBullet>();
    if (!bullet) {
        Engine::Log::Error(gameObject(), "CannonLauncher on '" + gameObject()->name + "': bullet template '" +
                                             bulletTemplate->Source() + "' has no CannonBullet on its root");
        Engine::Destroy(instance);
        return;
    }
    bullet->Launch(targetTransform.get(), levelRoot.get(), FinalBulletScale(), scaleUpDuration, scaleUpEase,
                   holdDuration, moveDuration, moveEase);
    // Clears out bullets that no longer exist at each shot, so the list does not grow with the
    // number fired.
    std::erase_if(activeBullets, [](const Engine::Ref<CannonBullet>& b) { return !b; });
    activeBullets.emplace_back(bullet);
    PlayRecoil();
}

// A cannon scaled by 2 with a target scale of 1 gives a local scale of 0.5, which shows as 1 in
// the world. An axis whose scale is zero, negative or tiny keeps the target value, which avoids
// dividing by it.
glm::vec3 CannonLauncher::FinalBulletScale() const {
    // The bullet grows as the cannon's child, so its local scale undoes the cannon's own.
    glm::vec3 cannonScale = transform()->lossyScale();
    glm::vec3 scale = targetScale;
    for (int axis = 0; axis < 3; ++axis)
        if (cannonScale[axis] > 1e-4f) scale[axis] = targetScale[axis] / cannonScale[axis];
    return scale;
}

void CannonLauncher::PlayRecoil() {
    if (recoilStrength <= 0.0f) return;
    // Completing the previous kick puts the barrel back at rest, so kicks never add up.
    recoilTween.Kill(true);
    Engine::Transform* self = transform();
    glm::vec3 toTarget = targetTransform->position() - self->position();
    // A target nearly on top of the cannon gives no usable direction to normalise, so the kick
    // then runs along the cannon's forward axis.
    glm::vec3 direction = glm::length(toTarget) < 0.01f ? self->forward() : glm::normalize(toTarget);
    glm::vec3 kick = -direction * recoilStrength;
    // The kick is worked out in world axes and turned into the parent's, so a cannon under a
    // rotated parent still recoils away from its target.
    if (self->parent()) kick = self->parent()->InverseTransformDirection(kick);
    Engine::Ref<CannonLauncher> cannon(this);
    // Delayed to the bullet's departure: the cannon kicks as the shot leaves, not as it grows.
    recoilTween = Engine::Tweens::PunchPosition(self, kick, recoilDuration, recoilVibrato, recoilElasticity, false)
                      .SetDelay(scaleUpDuration + holdDuration)
                      .SetLink(gameObject())
                      .OnKill([cannon] { if (cannon) cannon->recoilTween.reset(); });
}

void CannonLauncher::Explode() {
    if (exploded || IsMarkedForDestroy() || gameObject()->IsMarkedForDestroy()) return;
    // Set before any bullet is touched, so a second call made along the way returns at once.
    exploded = true;
    for (const auto& bullet : activeBullets) {
        if (!bullet) continue;
        // A bullet that is still growing is the cannon's child. Moving it to the level root first
        // keeps its effect and trail from being destroyed with the cannon.
        bullet->transform()->SetParent(levelRoot.get(), true);
        bullet->DestroyWithCollisionFx();
    }
    activeBullets.clear();
    if (bulletTemplate) {
        CannonBulletCollisionFx fx = CannonBulletCollisionFx::FromTemplate(*bulletTemplate);
        glm::vec3 at = transform()->position();
        Engine::OneShotEffects::SpawnEffect(fx.collisionEffectTemplate, at, levelRoot.get(),
                                            fx.collisionEffectLifetime);
        Engine::OneShotEffects::PlaySoundAt(fx.collisionSfx, at, fx.collisionVolume, fx.collisionSpatialBlend,
                                            "CannonExplosionSfx");
    }
    Engine::Destroy(gameObject());
}

void CannonLauncher::Unsubscribe() {
    if (!unsubscribeDied) return;
    // The member is emptied before the call, so a nested Unsubscribe finds nothing to cancel. The
    // explicit nullptr is needed because a moved-from std::function is left in an unspecified
    // state.
    auto cancel = std::move(unsubscribeDied);
    unsubscribeDied = nullptr;
    cancel();
}

void CannonLauncher::OnDestroy() { Unsubscribe(); }

}  // namespace Game
