#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Enum.h"
#include "engine/core/Ray.h"

namespace Engine {

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

/// A perspective camera looking along its transform's +Z with +Y up. Screen points are pixels
/// of the screen with the origin at the bottom-left corner; their z is the distance in front of
/// the camera along its forward axis (negative behind it).
class Camera final : public Component {
public:
    // Settings
    float fieldOfView = 60.0f;        ///< vertical, degrees
    /// Narrowest aspect (width / height) that `fieldOfView` is meant for: a narrower picture
    /// widens the vertical field so that it sees as far to the sides as this aspect would.
    /// 0 or less: the vertical field is fixed.
    float minFitAspect = 0.0f;
    float nearClipPlane = 0.3f;       ///< world units
    float farClipPlane = 1000.0f;     ///< world units
    float depth = 0.0f;               ///< cameras draw in increasing depth
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
    std::uint32_t cullingMask = 0xFFFFFFFFu;  ///< layers drawn
    glm::vec4 rect{0.0f, 0.0f, 1.0f, 1.0f};  ///< normalised viewport: x, y, width, height
    bool isMainCamera = true;         ///< a candidate for Camera::main

    /// The first enabled camera marked `isMainCamera` in the current world (creation order).
    static Camera* main();
    /// Enabled cameras of the current world, in creation order.
    static std::vector<Camera*> allCameras();

    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;
    /// The vertical field of view the picture uses, degrees: `fieldOfView`, widened on a
    /// picture narrower than `minFitAspect`.
    float EffectiveFieldOfView() const;
    /// The viewport in screen pixels: x, y, width, height.
    glm::ivec4 pixelRect() const;

    glm::mat4 worldToCameraMatrix() const;
    /// Left-handed perspective into OpenGL clip space (depth -1..1).
    glm::mat4 projectionMatrix() const;

    glm::vec3 WorldToScreenPoint(const glm::vec3& position) const;
    /// (x, y) screen pixels and z distance in front of the camera to a world point.
    glm::vec3 ScreenToWorldPoint(const glm::vec3& position) const;
    glm::vec3 WorldToViewportPoint(const glm::vec3& position) const;
    /// From the near plane through the screen pixel, direction of unit length.
    Ray ScreenPointToRay(const glm::vec3& position) const;
    Ray ScreenPointToRay(const glm::vec2& position) const { return ScreenPointToRay(glm::vec3(position, 0.0f)); }

    void OnEnable() override;
    void OnDisable() override;
    void Describe(Fields& fields) override;
};

}  // namespace Engine

ENGINE_ENUM(Engine::CameraClearFlags, {Engine::CameraClearFlags::Skybox, "Skybox"},
            {Engine::CameraClearFlags::SolidColor, "SolidColor"}, {Engine::CameraClearFlags::Depth, "Depth"},
            {Engine::CameraClearFlags::Nothing, "Nothing"});
