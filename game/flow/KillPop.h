#pragma once

#include <string>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace Engine {
class Text;
}

namespace Game {

/// A word that pops up where a shot ended an enemy: it springs in, rises and fades, on unscaled
/// time, then removes its object. `shadow`, when set, is a darker copy drawn behind the label so
/// the word reads over a bright sky or a dark ground alike.
class KillPop final : public Engine::Component {
public:
    // Settings
    Engine::Ref<Engine::Text> label;   ///< the text on this object when unset
    Engine::Ref<Engine::Text> shadow;  ///< optional
    float lifetime = 0.9f;             ///< seconds on screen
    float rise = 140.0f;               ///< canvas units it climbs over its life
    float popScale = 1.6f;             ///< scale it springs in from
    float popDuration = 0.12f;         ///< seconds to settle at scale 1
    float fadeStart = 0.55f;           ///< fraction of the life after which it fades out

    /// Shows `word` at `anchoredPosition` (canvas units on its parent) and starts the animation.
    void Show(const std::string& word, const glm::vec2& anchoredPosition);
    const std::string& Word() const;
    /// Alpha of the label now, 0..1.
    float Alpha() const { return alpha; }

    void Update() override;
    void Describe(Engine::Fields& f) override;

private:
    void Apply();

    glm::vec2 start{0.0f};
    float elapsed = 0.0f;
    float alpha = 1.0f;
    float labelAlpha = 1.0f;   ///< the label's own alpha, scaled by the fade
    float shadowAlpha = 1.0f;
    bool shown = false;
};

}  // namespace Game
