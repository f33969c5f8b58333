#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UiEvent.h"

namespace Engine {
class RigidBody;
class Transform;
}  // namespace Engine

namespace Game {

class Level;

/// The player's trigger volume. Anything on a fail layer entering it hits the player: the
/// camera shakes, the level above fails, and the player's body, if it has one, starts to fall.
/// Every such entry repeats all three; the level ignores fails after it has ended.
class PlayerCollision final : public Engine::Component {
public:
    // Settings (serialised; defaults are the values a new component starts with)
    Engine::LayerMask failLayerMask = 0;  ///< layers whose colliders hit the player
    bool enableGravityOnFail = true;          ///< let the player's body fall when hit
    float shakeDuration = 0.4f;               ///< seconds of camera shake
    float shakeStrength = 0.3f;               ///< world units, every axis
    int shakeVibrato = 14;
    float shakeRandomness = 90.0f;            ///< degrees
    bool shakeFadeOut = true;

    /// Raised on every entry that hits the player.
    Engine::UiEvent<> Hit;

    /// The running camera shake (inactive when none).
    const Engine::Tween& ShakeTween() const { return shakeTween; }

    void OnTriggerEnter(Engine::Collider* other) override;
    void Describe(Engine::Fields& f) override;

private:
    void ShakeCamera();
    void FailLevel();
    void DropBody();

    Engine::Tween shakeTween;
    Engine::Ref<Engine::Transform> cachedCameraTransform;  ///< looked up again while none was found
    Engine::Ref<Level> cachedLevel;
    bool levelLookupDone = false;
    Engine::Ref<Engine::RigidBody> cachedBodyRb;
    bool bodyRbLookupDone = false;
};

}  // namespace Game
