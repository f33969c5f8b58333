/*
 * Derives matrices and point conversions from a camera's transform, lens settings and viewport.
 * Nothing is cached: pixelRect follows the screen size, aspect follows pixelRect, and the
 * effective field of view follows aspect, which then feeds both the projection and the way back
 * from screen to world. Enabled cameras of all worlds share one static list, which allCameras
 * filters for the current world.
 */
#include "engine/render/Camera.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/platform/Screen.h"
#include "engine/resources/Fields.h"

namespace Engine {

ENGINE_COMPONENT(Camera);

namespace {
// Ordered by enabling: a camera disabled and enabled again moves to the end, which can change what
// main() picks.
std::vector<Camera*>& Enabled() {
    static std::vector<Camera*> cameras;
    return cameras;
}
}  // namespace

void Camera::OnEnable() {
    // A repeated enable must not list the camera twice, or allCameras would return it twice.
    if (std::find(Enabled().begin(), Enabled().end(), this) == Enabled().end()) Enabled().push_back(this);
}

void Camera::OnDisable() { std::erase(Enabled(), this); }

std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> out;
    if (!World::HasCurrent()) return out;
    World* current = &World::Current();
    for (Camera* c : Enabled())
        if (c->world() == current && !c->IsMarkedForDestroy()) out.push_back(c);
    return out;
}

Camera* Camera::main() {
    for (Camera* c : allCameras())
        if (c->isMainCamera) return c;
    return nullptr;
}

glm::ivec4 Camera::pixelRect() const {
    float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    glm::vec4 r = glm::clamp(rect, glm::vec4(0.0f), glm::vec4(1.0f));
    int x = static_cast<int>(r.x * w), y = static_cast<int>(r.y * h);
    // The width is cut at the screen's right edge: x = 0.75 with width 0.5 on 1000 pixels gives
    // min(0.5, 0.25) * 1000 = 250. At least one pixel remains, so aspect() never divides by zero.
    int width = std::max(1, static_cast<int>(std::min(r.z, 1.0f - r.x) * w));
    int height = std::max(1, static_cast<int>(std::min(r.w, 1.0f - r.y) * h));
    return {x, y, width, height};
}

int Camera::pixelWidth() const { return pixelRect().z; }
int Camera::pixelHeight() const { return pixelRect().w; }
float Camera::aspect() const { return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight()); }

float Camera::EffectiveFieldOfView() const {
    const float current = aspect();
    if (minFitAspect <= 0.0f || current >= minFitAspect || current <= 0.0f) return fieldOfView;
    // Keeps the horizontal half-tangent, tan(vertical / 2) * aspect, at its minFitAspect value.
    // For 60 degrees, minFitAspect 1 and aspect 0.5 the tangent doubles from 0.577 to 1.155, which
    // gives about 98 degrees.
    const float tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f) * minFitAspect / current;
    return glm::degrees(2.0f * std::atan(tanHalf));
}

glm::mat4 Camera::worldToCameraMatrix() const {
    // Rotation and position only: a scaled camera object does not distort the view.
    glm::mat4 world = glm::mat4_cast(transform()->rotation());
    world[3] = glm::vec4(transform()->position(), 1.0f);
    return glm::inverse(world);
}

glm::mat4 Camera::projectionMatrix() const {
    // The projection needs a positive near plane and a far plane beyond it; these bounds hold that
    // for bad settings without changing the fields.
    float nearPlane = std::max(nearClipPlane, 1e-4f);
    float farPlane = std::max(farClipPlane, nearPlane + 1e-3f);
    return glm::perspectiveLH_NO(glm::radians(std::clamp(EffectiveFieldOfView(), 1e-3f, 179.0f)), aspect(), nearPlane,
                                 farPlane);
}

glm::vec3 Camera::WorldToViewportPoint(const glm::vec3& position) const {
    glm::vec4 view = worldToCameraMatrix() * glm::vec4(position, 1.0f);
    glm::vec4 clip = projectionMatrix() * view;
    // Dividing by |w| keeps points behind the camera on the side they are on, mirrored.
    float w = std::abs(clip.w) > 1e-12f ? clip.w : 1e-12f;
    glm::vec2 ndc = glm::vec2(clip) / w;
    // Maps -1..1 to 0..1 from the bottom-left corner. The z is the distance along the view axis,
    // not the clip depth, so ScreenToWorldPoint can take it back.
    return {ndc.x * 0.5f + 0.5f, ndc.y * 0.5f + 0.5f, view.z};
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& position) const {
    glm::vec3 viewport = WorldToViewportPoint(position);
    glm::ivec4 r = pixelRect();
    return {r.x + viewport.x * r.z, r.y + viewport.y * r.w, viewport.z};
}

glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& position) const {
    glm::ivec4 r = pixelRect();
    glm::vec2 ndc((position.x - r.x) / r.z * 2.0f - 1.0f, (position.y - r.y) / r.w * 2.0f - 1.0f);
    float tanHalf = std::tan(glm::radians(EffectiveFieldOfView()) * 0.5f);
    // Scales the point on the plane at distance 1 by the depth. In a 1000x500 view at 90 degrees,
    // pixel (750, 250) with z = 10 has ndc (0.5, 0) and gives x = 0.5 * 1 * 2 * 10 = 10, y = 0.
    glm::vec3 view(ndc.x * tanHalf * aspect() * position.z, ndc.y * tanHalf * position.z, position.z);
    return transform()->position() + transform()->rotation() * view;
}

Ray Camera::ScreenPointToRay(const glm::vec3& position) const {
    // The given z is ignored; the point at nearClipPlane serves as the origin and sets the
    // direction.
    glm::vec3 onNear = ScreenToWorldPoint({position.x, position.y, nearClipPlane});
    glm::vec3 direction = glm::normalize(onNear - transform()->position());
    return {onNear, direction};
}

void Camera::Describe(Fields& f) {
    f("fieldOfView", fieldOfView)("minFitAspect", minFitAspect)("nearClipPlane", nearClipPlane)("farClipPlane", farClipPlane)("depth", depth)(
        "clearFlags", clearFlags)("backgroundColor", backgroundColor)("cullingMask", cullingMask)("rect", rect)(
        "isMainCamera", isMainCamera);
}

}  // namespace Engine
