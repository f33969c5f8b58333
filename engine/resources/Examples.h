#pragma once

#include <memory>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/resources/Fields.h"

namespace Engine {

// Small working types that the example content (content/Templates/Examples/) is made of, so the
// bake, the validator and docs/content-format.md have something real to show.

/// How fast and about what a `Spinner` turns; a record shared by several templates.
struct SpinnerPreset {
    float degreesPerSecond = 90.0f;     ///< turn rate, degrees per second of scaled time
    glm::vec3 axis{0.0f, 1.0f, 0.0f};   ///< local axis of rotation

    void Describe(Fields& f);
};

/// Turns its object about a local axis every frame; a preset, when set, replaces its own values.
class Spinner final : public Component {
public:
    float degreesPerSecond = 45.0f;         ///< turn rate, degrees per second of scaled time
    glm::vec3 axis{0.0f, 1.0f, 0.0f};       ///< local axis of rotation
    std::shared_ptr<const SpinnerPreset> preset;
    Ref<Transform> target;                  ///< object turned; none turns this one

    void Update() override;
    void Describe(Fields& f) override;
};

}  // namespace Engine
