/*
 * Pops in a fail message and keeps its two optional companions in step with it. The message text
 * holds the state: its enabled flag says whether the widget is shown, and its scale is the
 * animation's progress. Show, Hide and ManualUpdate change the message first and then call
 * MatchCompanions, which copies both values across.
 */
#include "game/flow/LevelFailed.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/resources/Fields.h"
#include "engine/ui/Text.h"
#include "game/flow/WidgetAnimation.h"

namespace Game {

ENGINE_COMPONENT(LevelFailed);

void LevelFailed::Show() {
    if (!messageText) return;
    if (!messages.empty())
        messageText->text = messages[static_cast<std::size_t>(Engine::Random::Range(0, static_cast<int>(messages.size())))];
    messageText->SetEnabled(true);
    // ManualUpdate does nothing without animation, so the message must start at full size in that
    // case.
    messageText->transform()->SetLocalScale(glm::vec3(animationEnabled ? 0.0f : 1.0f));
    MatchCompanions();
}

void LevelFailed::Hide() {
    if (messageText) messageText->SetEnabled(false);
    MatchCompanions();
}

void LevelFailed::ManualUpdate(float deltaTime) {
    if (!messageText || !messageText->enabled() || !animationEnabled) return;
    ApproachUniformScale(*messageText->transform(), 1.0f, scaleSpeed, deltaTime);
    MatchCompanions();
}

// Call this last, after the message has changed, or the companions take its old state. Without a
// message text they are disabled.
void LevelFailed::MatchCompanions() {
    const bool shown = messageText && messageText->enabled();
    const glm::vec3 scale = messageText ? messageText->transform()->localScale() : glm::vec3(1.0f);
    // The cast gives both list elements one pointer type, which the loop's braced list needs.
    for (Engine::Graphic* companion : {static_cast<Engine::Graphic*>(reasonText.get()), panel.get()}) {
        if (!companion) continue;
        companion->SetEnabled(shown);
        companion->transform()->SetLocalScale(scale);
    }
}

void LevelFailed::Start() { Hide(); }

void LevelFailed::Update() {
    if (autoUpdate) ManualUpdate(Engine::Time::deltaTime());
}

void LevelFailed::Describe(Engine::Fields& f) {
    f("autoUpdate", autoUpdate);
    f("animationEnabled", animationEnabled);
    f("scaleSpeed", scaleSpeed);
    f("messageText", messageText);
    f("messages", messages);
    f("reasonText", reasonText);
    f("panel", panel);
}

}  // namespace Game
