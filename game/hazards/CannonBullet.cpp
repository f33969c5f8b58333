/*
 * Runs one cannon shot from its spawn at zero scale to its destruction. Launch builds a single
 * tween sequence that grows and heats the bullet, waits, calls Depart, then feeds Fly a progress
 * value until Arrive ends it. Depart has to run before Fly, because it sets the start and control
 * points that the arc is computed from. Collisions, triggers, arrows and the cannon's explosion
 * all meet in DestroyWithFx. That method and Arrive share the `ended` flag, so whichever comes
 * first wins and the other does nothing.
 */
#include "game/hazards/CannonBullet.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/LayerFields.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/OneShotEffects.h"
#include "engine/render/ParticleSystem.h"
#include "engine/resources/Fields.h"
#include "engine/resources/Template.h"
#include "engine/tween/Tweens.h"

namespace Game {

ENGINE_COMPONENT(CannonBullet);

// The five `collision...` keys are also read by CannonBulletCollisionFx::Describe, straight from
// the bullet's template. Renaming one here without the other would leave the cannon's explosion on
// its default for that value.
void CannonBullet::Describe(Engine::Fields& f) {
    f("launchSfx", launchSfx)("launchVolume", launchVolume)("trailEffect", trailEffect);
    f("emissionStartColor", emissionStartColor)("emissionTargetColor", emissionTargetColor);
    f("emissionRenderer", emissionRenderer)("arcHeight", arcHeight);
    f("launchEffectTemplate", launchEffectTemplate)("launchEffectLifetime", launchEffectLifetime);
    f("collisionLayerMask", collisionLayerMask)("collisionEffectTemplate", collisionEffectTemplate);
    f("collisionEffectLifetime", collisionEffectLifetime)("collisionSfx", collisionSfx);
    f("collisionVolume", collisionVolume)("collisionSpatialBlend", collisionSpatialBlend);
    f("playerLayerMask", playerLayerMask)("playerHitEffectTemplate", playerHitEffectTemplate);
    f("playerHitEffectLifetime", playerHitEffectLifetime)("playerHitSfx", playerHitSfx);
    f("playerHitVolume", playerHitVolume)("playerHitSpatialBlend", playerHitSpatialBlend);
    f("shakeDuration", shakeDuration)("shakeStrength", shakeStrength)("shakeVibrato", shakeVibrato);
    f("shakeRandomness", shakeRandomness)("shakeFadeOut", shakeFadeOut);
}

glm::vec3 CannonBullet::ArcControlPoint(const glm::vec3& start, const glm::vec3& end, float height) {
    // The apex is measured from the departure height, not from the midpoint of the two ends, so a
    // bullet fired downhill still rises to `height` above the muzzle.
    glm::vec3 apex{(start.x + end.x) * 0.5f, start.y + height, (start.z + end.z) * 0.5f};
    // Solves B(0.5) = apex for the control point, since B(0.5) = start/4 + control/2 + end/4. With
    // start y 2, end y 0 and height 3, the apex is at 5 and the control at 10 - 1 - 0 = 9; the
    // middle is then 0.5 + 4.5 + 0 = 5. In x and z the control falls on the midpoint, so ground
    // progress is linear in t.
    return 2.0f * apex - 0.5f * start - 0.5f * end;
}

// `t` is not clamped: 0 gives `start`, 1 gives `end`, and a value outside that range extends the
// curve beyond its ends.
glm::vec3 CannonBullet::Bezier(const glm::vec3& start, const glm::vec3& control, const glm::vec3& end, float t) {
    float u = 1.0f - t;
    return u * u * start + 2.0f * u * t * control + t * t * end;
}

void CannonBullet::Launch(Engine::Transform* target, Engine::Transform* reparentTarget, const glm::vec3& finalScale,
                          float scaleUpDuration, Engine::Ease scaleUpEase, float holdDuration, float moveDuration,
                          Engine::Ease moveEase) {
    // A second Launch replaces the running sequence, so two of them never move the bullet at once.
    StopSequence();
    audioSource = gameObject()->GetComponent<Engine::AudioSource>();
    transform()->SetLocalScale(glm::vec3(0.0f));
    // The bullet flies to where the target stands now; it does not follow it.
    destination = target ? target->position() : transform()->position();
    if (!emissionRenderer) emissionRenderer = gameObject()->GetComponentInChildren<Engine::RendererComponent>();

    // The callbacks hold Refs and test them before use, because the bullet or its new parent may
    // be gone by the time they run.
    Engine::Ref<CannonBullet> self(this);
    Engine::Ref<Engine::Transform> parentRef(reparentTarget);
    Engine::Sequence sequence = Engine::Tweens::CreateSequence();
    sequence.Append(Engine::Tweens::Scale(transform(), finalScale, scaleUpDuration).SetEase(scaleUpEase));
    if (emissionRenderer) {
        SetEmission(emissionStartColor);
        Engine::Color start = emissionStartColor;
        // Joined to the growth tween, so glow and scale run side by side with the same duration
        // and ease. The hold begins after both.
        sequence.Join(Engine::Tweens::To([start] { return start; },
                                         [self](const Engine::Color& c) { if (self) self->SetEmission(c); },
                                         emissionTargetColor, scaleUpDuration)
                          .SetEase(scaleUpEase));
    }
    sequence.AppendInterval(holdDuration);
    // Placed between the hold and the flight tween, so the arc is ready before the first Fly.
    sequence.AppendCallback([self, parentRef] { if (self) self->Depart(parentRef.get()); });
    sequence.Append(Engine::Tweens::To([] { return 0.0f; }, [self](float t) { if (self) self->Fly(t); }, 1.0f,
                                       moveDuration)
                        .SetEase(moveEase));
    sequence.OnComplete([self] { if (self) self->Arrive(); });
    sequence.SetLink(gameObject());
    activeSequence = sequence;
}

void CannonBullet::Depart(Engine::Transform* reparentTarget) {
    // Leaving the cannon's hierarchy: the recoil that starts now must not drag the bullet along.
    transform()->SetParent(reparentTarget, true);
    // Taken now and not in Launch, because the bullet is the cannon's child while it grows and
    // moves along with it. The destination has been fixed since Launch, so only the near end of
    // the arc depends on this moment.
    arcStart = transform()->position();
    arcControl = ArcControlPoint(arcStart, destination, arcHeight);
    if (launchSfx && audioSource) audioSource->PlayOneShot(launchSfx, launchVolume);
    if (trailEffect) {
        trailEffect->gameObject()->SetActive(true);
        trailEffect->SetEnabled(true);
        trailEffect->Play();
    }
    Engine::OneShotEffects::SpawnEffect(launchEffectTemplate, arcStart, transform()->parent(), launchEffectLifetime);
}

void CannonBullet::Fly(float t) { transform()->SetPosition(Bezier(arcStart, arcControl, destination, t)); }

void CannonBullet::Arrive() {
    // A hit may already have ended the bullet. Setting the flag before the cleanup makes contacts
    // reported later return early.
    if (ended) return;
    ended = true;
    StopSequence();
    DetachTrail();
    ShakeCamera();
    Engine::Destroy(gameObject());
}

void CannonBullet::OnCollisionEnter(const Engine::Collision& collision) {
    if (ended || !collision.gameObject || !collisionLayerMask.Contains(collision.gameObject->layer())) return;
    // A collision reported without contact points puts the effect at the bullet's own position.
    glm::vec3 point = collision.contactCount() > 0 ? collision.GetContact(0).point : transform()->position();
    DestroyWithFx(point, collisionEffectTemplate, collisionEffectLifetime, collisionSfx, collisionVolume,
                  collisionSpatialBlend);
}

void CannonBullet::OnTriggerEnter(Engine::Collider* other) {
    if (ended || !other || !playerLayerMask.Contains(other->gameObject()->layer())) return;
    // Failing the level is the player's own trigger's business; the bullet only bursts.
    glm::vec3 point = other->ClosestPoint(transform()->position());
    DestroyWithFx(point, playerHitEffectTemplate, playerHitEffectLifetime, playerHitSfx, playerHitVolume,
                  playerHitSpatialBlend);
}

// No layer test here: an arrow that reports a hit destroys the bullet whatever the masks say.
// Repeated hits are dropped by DestroyWithFx.
void CannonBullet::NotifyArrowHit(const glm::vec3& contactPoint) {
    DestroyWithFx(contactPoint, collisionEffectTemplate, collisionEffectLifetime, collisionSfx, collisionVolume,
                  collisionSpatialBlend);
}

// Used by CannonLauncher::Explode, which first moves the bullet under the level root, because the
// effect is parented to whatever the bullet's parent is at this point.
void CannonBullet::DestroyWithCollisionFx() {
    DestroyWithFx(transform()->position(), collisionEffectTemplate, collisionEffectLifetime, collisionSfx,
                  collisionVolume, collisionSpatialBlend);
}

void CannonBullet::DestroyWithFx(const glm::vec3& point, const std::shared_ptr<const Engine::Template>& effect,
                                 float effectLifetime, const std::shared_ptr<const Engine::AudioClip>& sfx,
                                 float volume, float spatialBlend) {
    if (ended) return;
    ended = true;
    // The effect goes under the bullet's parent, not the bullet, so that it is not destroyed
    // together with it a few lines below.
    Engine::OneShotEffects::SpawnEffect(effect, point, transform()->parent(), effectLifetime);
    Engine::OneShotEffects::PlaySoundAt(sfx, point, volume, spatialBlend, "BulletCollisionSfx");
    StopSequence();
    // Must come before Destroy, or a trail below the bullet would vanish with it.
    DetachTrail();
    Engine::Destroy(gameObject());
}

void CannonBullet::StopSequence() {
    activeSequence.Kill();
    activeSequence.reset();
}

void CannonBullet::DetachTrail() {
    // A trail that is not active in the hierarchy, as when it has not been switched on yet, has
    // nothing to fade out and is left with the bullet.
    if (!trailEffect || !trailEffect->gameObject()->activeInHierarchy()) return;
    Engine::GameObject* trail = trailEffect->gameObject();
    // The trail's particles outlive the bullet: it stops emitting and is removed once they are gone.
    if (trail != gameObject()) trail->transform()->SetParent(transform()->parent(), true);
    trailEffect->Stop(true, Engine::ParticleSystemStopBehavior::StopEmitting);
    // The longest particle lifetime plus half a second: 1.2 s particles keep the trail object for
    // 1.7 s. A particle system on the bullet's own object can't be detached and goes with the
    // bullet.
    if (trail != gameObject()) Engine::Destroy(trail, Engine::OneShotEffects::LargestStartLifetime(*trail) + 0.5f);
    trailEffect.reset();
}

void CannonBullet::ShakeCamera() const {
    if (shakeDuration <= 0.0f) return;
    Engine::Camera* camera = Engine::Camera::main();
    if (!camera) return;
    // Linked to the camera's object and not the bullet's, because Arrive destroys the bullet right
    // after starting the shake.
    Engine::Tweens::ShakePosition(camera->transform(), shakeDuration, glm::vec3(shakeStrength), shakeVibrato,
                                  shakeRandomness, false, shakeFadeOut)
        .SetLink(camera->gameObject());
}

void CannonBullet::SetEmission(const Engine::Color& color) {
    if (!emissionRenderer) return;
    // Reads the renderer's current block first, so that writing it back changes the emission
    // colour and keeps the other overrides.
    emissionRenderer->GetPropertyBlock(emissionBlock);
    emissionBlock.SetColor("_EmissionColor", color);
    emissionRenderer->SetPropertyBlock(emissionBlock);
}

}  // namespace Game
