#pragma once

#include <vector>

#include <glm/glm.hpp>

namespace Engine {

class PointerInput;

/// Pointer presses, moves and releases at given pixels (origin bottom-left) on given frames. The
/// App feeds them into PointerInput on the same path as SDL events, so tests and the autoplay
/// bot drive exactly what a finger would.
class ScriptedInput {
public:
    enum class Kind { Press, Move, Release };
    struct Event {
        int frame = 1;          ///< the World frame (1-based frameCount) the event belongs to
        Kind kind = Kind::Press;
        int pointerId = 0;      ///< -1 is the mouse, 0, 1, ... fingers
        glm::vec2 position{0.0f};
    };

    void Press(int frame, glm::vec2 position, int pointerId = 0);
    void Move(int frame, glm::vec2 position, int pointerId = 0);
    void Release(int frame, glm::vec2 position, int pointerId = 0);
    /// Press on `frame`, move in a straight line over `frames` frames, release on the last one.
    void Drag(int frame, glm::vec2 from, glm::vec2 to, int frames, int pointerId = 0);

    /// Hands the events of `frame` to `input` in the order they were added.
    void Deliver(int frame, PointerInput& input) const;
    /// The last frame that holds an event (0 when empty).
    int LastFrame() const;
    const std::vector<Event>& Events() const { return events; }
    void Clear() { events.clear(); }

private:
    std::vector<Event> events;
};

}  // namespace Engine
