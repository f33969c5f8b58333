#pragma once

#include <glm/glm.hpp>

namespace Engine {

/// An axis-aligned rectangle: `position` is its lower-left corner, `size` its extent (y up).
struct Rect {
    glm::vec2 position{0.0f};
    glm::vec2 size{0.0f};

    constexpr Rect() = default;
    constexpr Rect(glm::vec2 position, glm::vec2 size) : position(position), size(size) {}
    constexpr Rect(float x, float y, float width, float height) : position(x, y), size(width, height) {}

    constexpr float x() const { return position.x; }
    constexpr float y() const { return position.y; }
    constexpr float width() const { return size.x; }
    constexpr float height() const { return size.y; }
    constexpr glm::vec2 min() const { return position; }
    constexpr glm::vec2 max() const { return position + size; }
    constexpr glm::vec2 center() const { return position + size * 0.5f; }
    /// Edges included, so a point on the border of a widget counts as over it.
    constexpr bool Contains(glm::vec2 p) const {
        return p.x >= position.x && p.y >= position.y && p.x <= position.x + size.x && p.y <= position.y + size.y;
    }
    constexpr bool operator==(const Rect&) const = default;
};

}  // namespace Engine
