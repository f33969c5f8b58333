#pragma once

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Enum.h"

namespace Engine {

enum class LightType { Directional, Point };
enum class LightShadows { None, Hard, Soft };

/// A light; the renderer lights with the brightest enabled directional light (the main light),
/// which also casts the shadow map. Light travels along the transform's +Z.
class Light final : public Component {
public:
    // Settings
    LightType lightType = LightType::Directional;  ///< (not `type`: templates use that key for the component's type)
    Color color = Color::White();
    float intensity = 1.0f;
    LightShadows shadows = LightShadows::Soft;
    float shadowStrength = 1.0f;   ///< 0 no darkening .. 1 full
    float shadowBias = 0.05f;      ///< depth bias, world units at the shadow map's texel scale
    float shadowNormalBias = 0.4f; ///< receiver offset along its normal, in shadow-map texels

    /// The light the renderer uses this frame in the current world, or nullptr.
    static Light* MainLight();

    void Describe(Fields& fields) override;
};

/// Scene-wide lighting values.
struct RenderSettings {
    static Color& ambientLight();
};

}  // namespace Engine

ENGINE_ENUM(Engine::LightType, {Engine::LightType::Directional, "Directional"}, {Engine::LightType::Point, "Point"});
ENGINE_ENUM(Engine::LightShadows, {Engine::LightShadows::None, "None"}, {Engine::LightShadows::Hard, "Hard"},
            {Engine::LightShadows::Soft, "Soft"});
