#pragma once

#include <array>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace Engine {
class GameObject;
class Image;
class Text;
}  // namespace Engine

namespace PIDRagdoll {

class RagdollController;

/// A development overlay: a small panel in the screen's top-left corner with the state of one
/// `RagdollController` — what it is doing, the emergency stop, the PID factor, the hips' speed,
/// the vertical-speed integral, the stagger shock, the fall and the tilt. Drawn with the engine's
/// UI on a canvas of its own above the game's; it never catches presses.
class RagdollDebugView final : public Engine::Component {
public:
    // Settings (serialised)
    Engine::Ref<RagdollController> controller;  ///< none shows only the title
    glm::vec2 screenPosition{10.0f, 10.0f};     ///< first line's top-left corner, pixels from the screen's top-left
    int fontSize = 14;                          ///< canvas units (pixels)

    static constexpr int kLineCount = 9;
    /// Draws above every game canvas, as an overlay should.
    static constexpr int kSortingOrder = 30000;

    void Describe(Engine::Fields& f) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    void BuildPanel();
    void ApplyLabelStyle();
    void Refresh();

    Engine::Ref<Engine::GameObject> panel;  ///< the canvas object, a child of this one
    Engine::Ref<Engine::Image> box;
    std::array<Engine::Ref<Engine::Text>, kLineCount> lines;
    int styledFontSize = -1;                ///< `fontSize` the labels were last styled with
};

}  // namespace PIDRagdoll
