/*
 * Joins a level's hit, death and all-dead events into flashes, bursts, words, buzzes and the
 * closing slow motion. Watch subscribes to them. Each hit is remembered per enemy in recentHits,
 * where a death then looks to learn whether a shot caused it and where. A death credited to a shot
 * is kept in lastShotKill for OnAllDead, so slow motion needs the death to be reported before the
 * all-dead event. Buzz requests gather in pendingBuzz until LateUpdate.
 */
#include "game/flow/HitFeedback.h"

#include <algorithm>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/OneShotEffects.h"
#include "engine/resources/Fields.h"
#include "engine/resources/Template.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "game/bow/PlayerCollision.h"
#include "game/flow/KillPop.h"
#include "game/flow/LastKillSlowMotion.h"
#include "game/ragdoll/BodyPartFlash.h"
#include "game/ragdoll/BodyPartHp.h"
#include "game/ragdoll/RagdollHealth.h"
#include "game/ragdoll/RagdollLevelManager.h"
#include "services/SystemService.h"

namespace Game {

ENGINE_COMPONENT(HitFeedback);

namespace {
// Seconds a knock-off burst lives when its template has no particle system.
constexpr float kBurstLifetimeWithoutParticles = 2.0f;
// Height above an enemy's root where a kill without a body-part hit pops its word.
constexpr float kPopHeightWithoutHit = 1.2f;
}  // namespace

void HitFeedback::Describe(Engine::Fields& f) {
    f("flashColor", flashColor)("flashDuration", flashDuration)("knockOffEffect", knockOffEffect)(
        "killPopTemplate", killPopTemplate)("popParent", popParent)("worldCamera", worldCamera)("headshotText", headshotText)(
        "killText", killText)("headPartName", headPartName)("killWindow", killWindow)("shotDeathReasons", shotDeathReasons)(
        "systemService", systemService)("slowMotion", slowMotion);
}

void HitFeedback::Watch(Engine::GameObject& levelRoot) {
    // Hits and kills of the previous level are dropped so they cannot be credited in this one.
    // Listeners are added on every call, so a level should be watched once, or each reaction
    // doubles.
    recentHits.clear();
    lastShotKill.reset();
    // The listeners hold a Ref instead of a bare pointer, so an event raised after this component
    // is gone does nothing.
    Engine::Ref<HitFeedback> self(this);
    for (BodyPartHp* part : levelRoot.GetComponentsInChildren<BodyPartHp>(true)) {
        // Taken now: a loose part leaves its enemy's hierarchy.
        Engine::Ref<PIDRagdoll::RagdollHealth> health(part->gameObject()->GetComponentInParent<PIDRagdoll::RagdollHealth>(true));
        part->Struck.AddListener([self, health](BodyPartHp* struck, glm::vec3 point) {
            if (self && struck) self->OnStruck(*struck, health.get(), point);
        });
    }
    for (PIDRagdoll::RagdollHealth* health : levelRoot.GetComponentsInChildren<PIDRagdoll::RagdollHealth>(true))
        health->Died.AddListener([self](PIDRagdoll::RagdollHealth* dead) {
            if (self && dead) self->OnDied(*dead);
        });
    for (auto* manager : levelRoot.GetComponentsInChildren<PIDRagdoll::RagdollLevelManager>(true))
        manager->AllDeadDetected.AddListener([self] {
            if (self) self->OnAllDead();
        });
    for (PlayerCollision* player : levelRoot.GetComponentsInChildren<PlayerCollision>(true))
        player->Hit.AddListener([self] {
            if (self) self->Request(Buzz::Strong);
        });
}

const std::string& HitFeedback::KillWord(const std::string& partName) const {
    // The empty test keeps a nameless part from counting as the head when headPartName is empty
    // too.
    return !partName.empty() && partName == headPartName ? headshotText : killText;
}

std::vector<KillPop*> HitFeedback::ActivePops() const {
    std::vector<KillPop*> alive;
    for (const auto& pop : pops)
        if (pop) alive.push_back(pop.get());
    return alive;
}

void HitFeedback::OnStruck(BodyPartHp& part, PIDRagdoll::RagdollHealth* health, const glm::vec3& point) {
    FlashPart(part);
    if (!part.IsAlive())
        Engine::OneShotEffects::SpawnEffect(knockOffEffect, point, nullptr, kBurstLifetimeWithoutParticles);
    Request(Buzz::Weak);
    // A part with no enemy above it still flashes and buzzes, but there is no death to match it
    // with.
    if (!health) return;
    const double now = Engine::Time::unscaledTime();
    // Keeps at most one entry per enemy, its latest hit, and drops those that are gone or too old.
    // With a window of 0.25, a hit at 10.0 is removed by a strike at 10.3.
    std::erase_if(recentHits, [&](const RecentHit& hit) { return !hit.health || hit.health.get() == health || now - hit.time > killWindow; });
    recentHits.push_back({health, part.gameObject()->name, point, now});
}

void HitFeedback::FlashPart(BodyPartHp& part) {
    Engine::RendererComponent* renderer = part.ChildRenderer();
    if (!renderer) return;
    // The flash component is added at the first strike and reused; its settings are written each
    // time, so changed ones apply from the next hit.
    auto* flash = renderer->GetComponent<BodyPartFlash>();
    if (!flash) flash = renderer->gameObject()->AddComponent<BodyPartFlash>();
    flash->color = flashColor;
    flash->duration = flashDuration;
    flash->Flash();
}

void HitFeedback::OnDied(PIDRagdoll::RagdollHealth& health) {
    const double now = Engine::Time::unscaledTime();
    // Unscaled time keeps slow motion from stretching the window. After a hit at 10.0, a death at
    // 10.2 is that hit's; one at 10.3 must pass the reason test below.
    auto hit = std::find_if(recentHits.begin(), recentHits.end(), [&](const RecentHit& h) {
        return h.health.get() == &health && now - h.time <= killWindow;
    });
    if (hit != recentHits.end()) {
        // The pop comes before the erase, which invalidates the entry it reads.
        ShowPop(KillWord(hit->partName), hit->point);
        recentHits.erase(hit);
    } else if (std::find(shotDeathReasons.begin(), shotDeathReasons.end(), health.DeathReason()) != shotDeathReasons.end()) {
        ShowPop(killText, health.transform()->position() + glm::vec3(0.0f, kPopHeightWithoutHit, 0.0f));
    } else {
        return;  // a fall or a kill from elsewhere is no shot's doing
    }
    Request(Buzz::Strong);
    lastShotKill = &health;
    lastShotKillTime = now;
}

void HitFeedback::OnAllDead() {
    // A last enemy that dies without a shot ends the level at normal speed unless a shot kill came
    // just before: with one at 20.0, all dead at 20.2 still plays, at 20.4 not.
    if (!slowMotion || !lastShotKill || Engine::Time::unscaledTime() - lastShotKillTime > killWindow) return;
    PIDRagdoll::RagdollHealth* health = lastShotKill.get();
    slowMotion->Play(health->hips ? health->hips->transform() : health->transform());
}

void HitFeedback::ShowPop(const std::string& word, const glm::vec3& worldPoint) {
    if (!killPopTemplate || !popParent) return;
    Engine::Camera* camera = worldCamera ? worldCamera.get() : Engine::Camera::main();
    if (!camera) return;
    const glm::vec3 screen = camera->WorldToScreenPoint(worldPoint);
    glm::vec2 local;
    // A depth of zero or less is not in front of the camera, so its screen position means nothing.
    // The point in local is used only when the conversion succeeds.
    if (screen.z <= 0.0f ||
        !Engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(popParent.get(), {screen.x, screen.y}, nullptr, local))
        return;
    Engine::GameObject* object = Engine::Instantiate(killPopTemplate, popParent->transform());
    auto* pop = object ? object->GetComponent<KillPop>() : nullptr;
    if (!pop) return;
    pop->Show(word, local);
    // Pops that have gone are pruned at each new one, so the list does not grow through the level.
    std::erase_if(pops, [](const Engine::Ref<KillPop>& p) { return !p; });
    pops.emplace_back(pop);
}

// Relies on the enum running from None to Strong: a weak request after a strong one changes
// nothing.
void HitFeedback::Request(Buzz buzz) { pendingBuzz = std::max(pendingBuzz, buzz); }

void HitFeedback::LateUpdate() {
    // One buzz a frame, the strongest asked for: a killing hit buzzes long, not short then long.
    const Buzz buzz = pendingBuzz;
    // Cleared before the service check, so a request made without a service does not buzz in a
    // later frame.
    pendingBuzz = Buzz::None;
    if (!systemService || buzz == Buzz::None) return;
    if (buzz == Buzz::Strong) systemService->VibrateStrong();
    else systemService->VibrateWeak();
}

}  // namespace Game
