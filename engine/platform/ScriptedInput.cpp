/*
 * Records pointer events with their frame numbers and replays those of one frame into a
 * PointerInput on request. Delivery leaves the list untouched, so asking for the same frame twice
 * sends its events twice.
 */
#include "engine/platform/ScriptedInput.h"

#include <algorithm>

#include "engine/platform/Pointer.h"

namespace Engine {

void ScriptedInput::Press(int frame, glm::vec2 position, int pointerId) {
    events.push_back({frame, Kind::Press, pointerId, position});
}

void ScriptedInput::Move(int frame, glm::vec2 position, int pointerId) {
    events.push_back({frame, Kind::Move, pointerId, position});
}

void ScriptedInput::Release(int frame, glm::vec2 position, int pointerId) {
    events.push_back({frame, Kind::Release, pointerId, position});
}

void ScriptedInput::Drag(int frame, glm::vec2 from, glm::vec2 to, int frames, int pointerId) {
    // At least one step keeps the division below away from zero.
    frames = std::max(frames, 1);
    Press(frame, from, pointerId);
    // With frame 10 and frames 4 the moves fall on 11 to 14, at 1/4 to 4/4 of the way, and the
    // release follows the last one on 14.
    for (int i = 1; i <= frames; ++i) Move(frame + i, glm::mix(from, to, static_cast<float>(i) / frames), pointerId);
    Release(frame + frames, to, pointerId);
}

void ScriptedInput::Deliver(int frame, PointerInput& input) const {
    for (const Event& e : events) {
        if (e.frame != frame) continue;
        switch (e.kind) {
            case Kind::Press: input.Press(e.pointerId, e.position); break;
            case Kind::Move: input.Move(e.pointerId, e.position); break;
            case Kind::Release: input.Release(e.pointerId, e.position); break;
        }
    }
}

int ScriptedInput::LastFrame() const {
    int last = 0;
    for (const Event& e : events) last = std::max(last, e.frame);
    return last;
}

}  // namespace Engine
