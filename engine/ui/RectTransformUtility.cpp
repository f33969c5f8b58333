#include "engine/ui/RectTransformUtility.h"

#include <cmath>

#include "engine/ui/RectTransform.h"

namespace Engine::RectTransformUtility {

bool ScreenPointToLocalPoint(const glm::mat4& localToScreen, glm::vec2 screenPoint, glm::vec2& localPoint) {
    // Overlay UI is viewed straight along +Z: follow that ray into the element's space and meet
    // its plane (local z = 0), which also holds for elements tilted about X or Y.
    // A zero scale anywhere above (a widget popping in from scale 0) leaves no plane to hit.
    if (std::abs(glm::determinant(localToScreen)) < 1e-12f) return false;
    glm::mat4 toLocal = glm::inverse(localToScreen);
    glm::vec4 origin = toLocal * glm::vec4(screenPoint, 0.0f, 1.0f);
    glm::vec4 direction = toLocal * glm::vec4(0.0f, 0.0f, 1.0f, 0.0f);
    if (std::abs(direction.z) < 1e-6f || !std::isfinite(origin.x) || !std::isfinite(origin.y)) return false;
    float t = -origin.z / direction.z;
    localPoint = {origin.x + direction.x * t, origin.y + direction.y * t};
    return std::isfinite(localPoint.x) && std::isfinite(localPoint.y);
}

bool ScreenPointToLocalPointInRectangle(const RectTransform* rect, glm::vec2 screenPoint, const Camera*,
                                        glm::vec2& localPoint) {
    if (!rect) return false;
    return ScreenPointToLocalPoint(RectTransform::ComputeLayout(rect->transform()).localToScreen, screenPoint,
                                   localPoint);
}

bool RectangleContainsScreenPoint(const RectTransform* rect, glm::vec2 screenPoint, const Camera*) {
    if (!rect) return false;
    RectTransform::Layout layout = RectTransform::ComputeLayout(rect->transform());
    glm::vec2 local;
    return ScreenPointToLocalPoint(layout.localToScreen, screenPoint, local) && layout.rect.Contains(local);
}

}  // namespace Engine::RectTransformUtility
