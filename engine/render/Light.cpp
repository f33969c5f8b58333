/*
 * Finds the light the renderer should use by scanning the current world, lists a light's settings
 * as named fields, and holds one ambient colour shared by the whole process.
 */
#include "engine/render/Light.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/World.h"
#include "engine/resources/Fields.h"

namespace Engine {

ENGINE_COMPONENT(Light);

Light* Light::MainLight() {
    if (!World::HasCurrent()) return nullptr;
    Light* best = nullptr;
    // The comparison is strict, so of two equally intense directional lights the first one found
    // wins.
    for (Light* light : World::Current().FindObjectsOfType<Light>())
        if (light->enabled() && light->lightType == LightType::Directional && (!best || light->intensity > best->intensity))
            best = light;
    return best;
}

void Light::Describe(Fields& f) {
    f("lightType", lightType)("color", color)("intensity", intensity)("shadows", shadows)("shadowStrength", shadowStrength)(
        "shadowBias", shadowBias)("shadowNormalBias", shadowNormalBias);
}

Color& RenderSettings::ambientLight() {
    // Built on the first call; callers change the ambient light by writing through the returned
    // reference.
    static Color ambient{0.35f, 0.38f, 0.45f, 1.0f};
    return ambient;
}

}  // namespace Engine
