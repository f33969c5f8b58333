#pragma once

#include <vector>

#include <glm/glm.hpp>

namespace Engine {

/// One pointer (a finger, or the mouse) as the platform saw it this frame. Positions are pixels
/// from the bottom-left corner of the screen.
struct PointerState {
    int id = 0;                   ///< platform id: the mouse is -1, fingers 0, 1, ...
    glm::vec2 position{0.0f};     ///< pixels, origin bottom-left
    bool isDown = false;          ///< held at the end of this frame
    bool pressedThisFrame = false;
    bool releasedThisFrame = false;
};

/// The pointers of the current frame, filled by the platform (SDL events or a scripted input
/// source) before the world's input stage and read by the event system. A pointer released this
/// frame is still listed (with `releasedThisFrame`) and is dropped the frame after.
class PointerInput {
public:
    static PointerInput& Current();

    const std::vector<PointerState>& Pointers() const { return pointers; }

    /// Platform side: begin a new frame (drops released pointers, clears the edge flags).
    void BeginFrame();
    void Press(int id, glm::vec2 position);
    void Move(int id, glm::vec2 position);
    void Release(int id, glm::vec2 position);

private:
    PointerState& Find(int id, glm::vec2 position);
    std::vector<PointerState> pointers;
};

}  // namespace Engine
