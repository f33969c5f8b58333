/*
 * Runs the clear banner with the banner graphic's enabled flag as its state. Show puts the
 * graphics in their starting pose, ManualUpdate moves them towards the final one while the banner
 * is enabled, and Hide stops this by disabling them. Update makes that call itself only with
 * `autoUpdate` on; otherwise the owner has to call ManualUpdate each frame.
 */
#include "game/flow/LevelComplete.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Time.h"
#include "engine/resources/Fields.h"
#include "engine/ui/Graphic.h"
#include "game/flow/WidgetAnimation.h"

namespace Norvik::HyperCasual {

ENGINE_COMPONENT(LevelComplete);

void LevelComplete::Show() {
    if (main) {
        main->SetEnabled(true);
        main->color = Engine::Color::White();
    }
    // An earlier showing has faded the backdrop, so its alpha must be restored before it can show
    // again.
    if (back) back->color = Engine::Color::White();

    if (animationEnabled) {
        if (main) main->transform()->SetLocalScale(glm::vec3(0.0f));
        if (back) {
            back->transform()->SetLocalScale(glm::vec3(0.0f));
            back->SetEnabled(true);
        }
    } else {
        // Without animation nothing would fade the backdrop out, so it is not shown at all.
        if (back) back->SetEnabled(false);
        if (main) main->transform()->SetLocalScale(glm::vec3(1.0f));
    }
    if (panel) panel->SetEnabled(true);
    MatchPanelToBanner();
}

void LevelComplete::Hide() {
    if (main) main->SetEnabled(false);
    if (back) back->SetEnabled(false);
    if (panel) panel->SetEnabled(false);
}

void LevelComplete::MatchPanelToBanner() {
    if (panel && main) panel->transform()->SetLocalScale(main->transform()->localScale());
}

void LevelComplete::ManualUpdate(float deltaTime) {
    if (!main || !main->enabled() || !animationEnabled) return;
    Game::ApproachUniformScale(*main->transform(), 1.0f, mainScaleSpeed, deltaTime);
    // Done before the backdrop check, so the plate follows the banner even when there is no
    // backdrop.
    MatchPanelToBanner();
    if (!back) return;
    Game::ApproachUniformScale(*back->transform(), backMaxScale, backScaleSpeed, deltaTime);
    // At the default speed of 4 the alpha falls to about 0.37 after a quarter of a second. The
    // faded backdrop stays enabled until Hide.
    const float alpha = Game::ApproachExponentially(back->color.a, 0.0f, backAlphaDecaySpeed, deltaTime);
    back->color = Engine::Color{1.0f, 1.0f, 1.0f, alpha};
}

// A Show made before Start is undone here.
void LevelComplete::Start() { Hide(); }

void LevelComplete::Update() {
    if (autoUpdate) ManualUpdate(Engine::Time::deltaTime());
}

void LevelComplete::Describe(Engine::Fields& f) {
    f("autoUpdate", autoUpdate);
    f("animationEnabled", animationEnabled);
    f("mainScaleSpeed", mainScaleSpeed);
    f("backScaleSpeed", backScaleSpeed);
    f("backMaxScale", backMaxScale);
    f("backAlphaDecaySpeed", backAlphaDecaySpeed);
    f("back", back);
    f("main", main);
    f("panel", panel);
}

}  // namespace Norvik::HyperCasual
