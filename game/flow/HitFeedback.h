#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace Engine {
class Camera;
class GameObject;
class RectTransform;
class Template;
}  // namespace Engine
namespace Norvik::HyperCasual {
class SystemService;
}
namespace PIDRagdoll {
class RagdollHealth;
}

namespace Game {

class BodyPartHp;
class KillPop;
class LastKillSlowMotion;

/// Answers every shot of a level: the struck body part flashes, a part that comes loose bursts
/// a few particles, a shot that ends an enemy pops a word at the hit ("Headshot!" for the head),
/// the phone buzzes (short on a hit, long on a kill or when the player is hit), and the shot that
/// kills the last enemy plays the level's end in slow motion. `Main` hands it each level it loads.
class HitFeedback final : public Engine::Component {
public:
    // Settings
    Engine::Color flashColor{3.0f, 2.85f, 2.55f, 1.0f};  ///< emission a struck part flashes with
    float flashDuration = 0.25f;                         ///< seconds the flash fades over
    std::shared_ptr<const Engine::Template> knockOffEffect;  ///< played where a part comes loose
    std::shared_ptr<const Engine::Template> killPopTemplate; ///< a `KillPop` placed on `popParent`
    Engine::Ref<Engine::RectTransform> popParent;           ///< a full-screen rectangle of a canvas
    Engine::Ref<Engine::Camera> worldCamera;                ///< projects hits; the main camera when unset
    std::string headshotText = "Headshot!";
    std::string killText = "Kill!";
    std::string headPartName = "Head";  ///< the body part whose kill is a headshot
    float killWindow = 0.25f;           ///< seconds after a hit within which a death is that hit's
    /// Death reasons of enemies that die by a shot without a body-part hit (voxel bodies).
    std::vector<std::string> shotDeathReasons{"CoreDestroyed", "VoxelPartCollapseAll"};
    Engine::Ref<Norvik::HyperCasual::SystemService> systemService;  ///< its vibration switch applies
    Engine::Ref<LastKillSlowMotion> slowMotion;                     ///< optional

    /// Listens to the body parts, enemies and player of a freshly started level.
    void Watch(Engine::GameObject& levelRoot);
    /// The word a shot that ended an enemy on `partName` pops.
    const std::string& KillWord(const std::string& partName) const;
    /// The pops shown so far that are still on screen.
    std::vector<KillPop*> ActivePops() const;

    void LateUpdate() override;
    void Describe(Engine::Fields& f) override;

private:
    enum class Buzz { None, Weak, Strong };
    struct RecentHit {
        Engine::Ref<PIDRagdoll::RagdollHealth> health;
        std::string partName;
        glm::vec3 point{0.0f};
        double time = 0.0;  ///< unscaled seconds
    };

    void OnStruck(BodyPartHp& part, PIDRagdoll::RagdollHealth* health, const glm::vec3& point);
    void OnDied(PIDRagdoll::RagdollHealth& health);
    void OnAllDead();
    void FlashPart(BodyPartHp& part);
    void ShowPop(const std::string& word, const glm::vec3& worldPoint);
    void Request(Buzz buzz);

    std::vector<RecentHit> recentHits;
    Engine::Ref<PIDRagdoll::RagdollHealth> lastShotKill;
    double lastShotKillTime = -1.0;
    Buzz pendingBuzz = Buzz::None;
    std::vector<Engine::Ref<KillPop>> pops;
};

}  // namespace Game
