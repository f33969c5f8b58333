#pragma once

#include <glm/glm.hpp>

namespace Engine {

class Camera;
class RectTransform;

/// Conversions between screen pixels (origin bottom-left) and UI rectangles of overlay canvases.
namespace RectTransformUtility {

/// The point of `rect`'s plane under `screenPoint`, in `rect`'s local space (canvas units,
/// origin at the pivot). False when `rect` is missing or its plane is seen edge-on. Overlay
/// canvases are drawn without a camera, so `camera` is not used.
bool ScreenPointToLocalPointInRectangle(const RectTransform* rect, glm::vec2 screenPoint, const Camera* camera,
                                        glm::vec2& localPoint);
/// Whether `screenPoint` lies inside `rect` (edges included).
bool RectangleContainsScreenPoint(const RectTransform* rect, glm::vec2 screenPoint, const Camera* camera = nullptr);

/// The same conversion for a known local-to-screen matrix.
bool ScreenPointToLocalPoint(const glm::mat4& localToScreen, glm::vec2 screenPoint, glm::vec2& localPoint);

}  // namespace RectTransformUtility

}  // namespace Engine
