/*
 * Registers a component that rotates a transform on each update, plus a preset record that can
 * supply its rate and axis.
 */
#include "engine/resources/Examples.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Math.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/resources/AssetTypes.h"

namespace Engine {

ENGINE_COMPONENT(Spinner);
ENGINE_ASSET(SpinnerPreset);

void SpinnerPreset::Describe(Fields& f) {
    f("degreesPerSecond", degreesPerSecond);
    f("axis", axis);
}

void Spinner::Update() {
    float rate = preset ? preset->degreesPerSecond : degreesPerSecond;
    glm::vec3 about = preset ? preset->axis : axis;
    Transform* turned = target ? target.get() : transform();
    // Multiplying on the right turns about the object's own axis; at 90 degrees per second, a 0.5
    // second frame adds 45 degrees.
    turned->SetLocalRotation(turned->localRotation() * Math::AngleAxis(rate * Time::deltaTime(), about));
}

void Spinner::Describe(Fields& f) {
    f("degreesPerSecond", degreesPerSecond);
    f("axis", axis);
    f("preset", preset);
    f("target", target);
}

}  // namespace Engine
