#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"

namespace Engine {
class AudioClip;
class Template;
}  // namespace Engine

namespace Game {

class CannonBullet;

/// What a cannon's explosion borrows from its bullet template: the bullet's collision effect and
/// sound, read from the template's root `CannonBullet` entry without building a bullet.
struct CannonBulletCollisionFx {
    std::shared_ptr<const Engine::Template> collisionEffectTemplate;
    float collisionEffectLifetime = 3.0f;
    std::shared_ptr<const Engine::AudioClip> collisionSfx;
    float collisionVolume = 1.0f;
    float collisionSpatialBlend = 1.0f;

    void Describe(Engine::Fields& f);
    /// The values of the template's root `CannonBullet` (placed templates and their overrides
    /// included); defaults where it names none.
    static CannonBulletCollisionFx FromTemplate(const Engine::Template& bulletTemplate);
};

/// Fires a `CannonBullet` at a fixed target every `spawnInterval` seconds and kicks back as each
/// bullet leaves. Tied to an enemy, it explodes when that enemy dies and takes its bullets in
/// flight with it. The level starts it once and ticks it every frame.
class CannonLauncher final : public Engine::Component {
public:
    // Settings (serialised; defaults are the values a new component starts with)
    std::shared_ptr<const Engine::Template> bulletTemplate;  ///< root carries a CannonBullet
    glm::vec3 spawnOffset{0.0f};          ///< muzzle, cannon-local
    float spawnInterval = 2.0f;           ///< seconds between shots
    bool spawnOnStart = false;            ///< first shot at the first tick instead of after one interval
    Engine::Ref<Engine::Transform> targetTransform;
    glm::vec3 targetScale{1.0f};          ///< world scale a bullet grows to
    float scaleUpDuration = 0.5f;         ///< seconds
    Engine::Ease scaleUpEase = Engine::Ease::OutBack;
    float holdDuration = 0.3f;            ///< seconds between growth and flight
    float moveDuration = 1.0f;            ///< seconds of flight
    Engine::Ease moveEase = Engine::Ease::InQuad;
    float recoilStrength = 0.05f;         ///< world units; 0 or less: no recoil
    float recoilDuration = 0.25f;         ///< seconds
    int recoilVibrato = 1;
    float recoilElasticity = 0.0f;        ///< 0..1
    /// The enemy (the object carrying its ragdoll health) whose death destroys the cannon.
    Engine::Ref<Engine::GameObject> sourceRagdoll;

    /// How a cannon hears of its source enemy's death: subscribes `onDied` to the enemy on
    /// `ragdoll` and returns what cancels the subscription. The hazards know nothing of the
    /// ragdoll, so the level that starts the cannon hands it down.
    using RagdollDeathHook =
        std::function<std::function<void()>(Engine::GameObject* ragdoll, std::function<void()> onDied)>;

    /// Without `sourceDeath` the cannon does not hear its source enemy die.
    void ManualStart(Engine::Transform* levelRoot, const RagdollDeathHook& sourceDeath = {});
    void ManualUpdate(float dt);
    /// Destroys the bullets in flight with their collision effects, shows one explosion and
    /// removes the cannon. Also run when the source ragdoll dies.
    void Explode();

    float Timer() const { return timer; }
    bool Exploded() const { return exploded; }
    const Engine::Tween& RecoilTween() const { return recoilTween; }
    /// The bullets launched so far that still exist.
    std::vector<CannonBullet*> ActiveBullets() const;

    void OnDestroy() override;
    void Describe(Engine::Fields& f) override;

private:
    void Fire();
    glm::vec3 FinalBulletScale() const;
    void PlayRecoil();
    void Unsubscribe();

    float timer = 0.0f;
    Engine::Ref<Engine::Transform> levelRoot;
    Engine::Tween recoilTween;
    bool exploded = false;
    std::vector<Engine::Ref<CannonBullet>> activeBullets;
    std::function<void()> unsubscribeDied;
};

}  // namespace Game
