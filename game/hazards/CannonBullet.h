#pragma once

#include <memory>

#include <glm/glm.hpp>

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Sequence.h"
#include "game/arrows/ArrowTargets.h"

namespace Engine {
class AudioClip;
class AudioSource;
class ParticleSystem;
class RendererComponent;
class Template;
}  // namespace Engine

namespace Game {

/// A cannon's shot. It grows out of the muzzle while its glow heats up, holds, then leaves the
/// cannon and flies a quadratic Bézier arc to where its target stood at launch. Solid contacts
/// and the player's trigger volume (by layer), an arrow, or its cannon's explosion destroy it on
/// the way with an effect and a sound; arriving shakes the camera.
class CannonBullet final : public Engine::Component, public IArrowShootable {
public:
    // Settings (serialised; defaults are the values a new component starts with)
    std::shared_ptr<const Engine::AudioClip> launchSfx;                  ///< played when the bullet leaves
    float launchVolume = 1.0f;
    Engine::Ref<Engine::ParticleSystem> trailEffect;                     ///< switched on at departure
    Engine::Color emissionStartColor{0.0f, 0.0f, 0.0f, 1.0f};            ///< glow at spawn
    Engine::Color emissionTargetColor{1.0f, 1.0f, 1.0f, 1.0f};           ///< glow when fully grown
    Engine::Ref<Engine::RendererComponent> emissionRenderer;             ///< first renderer below the bullet when unset
    float arcHeight = 0.0f;                        ///< apex above the departure point, world units
    std::shared_ptr<const Engine::Template> launchEffectTemplate;        ///< spawned at departure
    float launchEffectLifetime = 3.0f;             ///< seconds, when the effect has no particle system
    Engine::LayerMask collisionLayerMask = 0;  ///< solid contacts on these layers destroy the bullet
    std::shared_ptr<const Engine::Template> collisionEffectTemplate;     ///< contact, arrow or explosion
    float collisionEffectLifetime = 3.0f;          ///< seconds, when the effect has no particle system
    std::shared_ptr<const Engine::AudioClip> collisionSfx;
    float collisionVolume = 1.0f;
    float collisionSpatialBlend = 1.0f;            ///< 0..1, 1 = fully positional
    Engine::LayerMask playerLayerMask = 0;     ///< trigger volumes on these layers count as the player
    std::shared_ptr<const Engine::Template> playerHitEffectTemplate;
    float playerHitEffectLifetime = 3.0f;          ///< seconds, when the effect has no particle system
    std::shared_ptr<const Engine::AudioClip> playerHitSfx;
    float playerHitVolume = 1.0f;
    float playerHitSpatialBlend = 1.0f;
    float shakeDuration = 0.4f;                    ///< seconds of camera shake on arrival; 0 or less: none
    float shakeStrength = 0.3f;                    ///< world units, every axis
    int shakeVibrato = 14;
    float shakeRandomness = 90.0f;                 ///< degrees
    bool shakeFadeOut = true;

    float ArcHeight() const { return arcHeight; }
    const std::shared_ptr<const Engine::Template>& CollisionEffectTemplate() const { return collisionEffectTemplate; }
    float CollisionEffectLifetime() const { return collisionEffectLifetime; }
    const std::shared_ptr<const Engine::AudioClip>& CollisionSfx() const { return collisionSfx; }
    float CollisionVolume() const { return collisionVolume; }
    float CollisionSpatialBlend() const { return collisionSpatialBlend; }

    /// Starts the bullet's one sequence: grow to `finalScale` (local) while the glow heats up,
    /// hold, re-parent under `reparentTarget` and fly to the target's present position.
    void Launch(Engine::Transform* target, Engine::Transform* reparentTarget, const glm::vec3& finalScale,
                float scaleUpDuration, Engine::Ease scaleUpEase, float holdDuration, float moveDuration,
                Engine::Ease moveEase);

    /// An arrow shot the bullet down at `contactPoint`.
    void NotifyArrowHit(const glm::vec3& contactPoint) override;
    void DestroyWithCollisionFx();

    /// The running launch sequence (inactive before `Launch` and once the bullet has ended).
    const Engine::Sequence& ActiveSequence() const { return activeSequence; }
    /// Where the flight ends: the target's position at launch.
    glm::vec3 Destination() const { return destination; }
    /// The arc's start and control points, set at departure.
    glm::vec3 ArcStart() const { return arcStart; }
    glm::vec3 ArcControl() const { return arcControl; }

    /// The control point of the quadratic Bézier from `start` to `end` that passes through the
    /// apex (midpoint in x and z, start height + `height` in y) at its middle.
    static glm::vec3 ArcControlPoint(const glm::vec3& start, const glm::vec3& end, float height);
    /// B(t) = (1 − t)² start + 2(1 − t)t control + t² end.
    static glm::vec3 Bezier(const glm::vec3& start, const glm::vec3& control, const glm::vec3& end, float t);

    void OnCollisionEnter(const Engine::Collision& collision) override;
    void OnTriggerEnter(Engine::Collider* other) override;
    void Describe(Engine::Fields& f) override;

private:
    void Depart(Engine::Transform* reparentTarget);
    void Fly(float t);
    void Arrive();
    void DestroyWithFx(const glm::vec3& point, const std::shared_ptr<const Engine::Template>& effect,
                       float effectLifetime, const std::shared_ptr<const Engine::AudioClip>& sfx, float volume,
                       float spatialBlend);
    void StopSequence();
    void DetachTrail();
    void ShakeCamera() const;
    void SetEmission(const Engine::Color& color);

    Engine::Ref<Engine::AudioSource> audioSource;
    Engine::Sequence activeSequence;
    Engine::MaterialPropertyBlock emissionBlock;
    glm::vec3 destination{0.0f};
    glm::vec3 arcStart{0.0f};
    glm::vec3 arcControl{0.0f};
    bool ended = false;  ///< destroyed by arrival or a hit; later reports are ignored
};

}  // namespace Game
