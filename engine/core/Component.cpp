/*
 * Reaches the transform and world through the owning game object; without an owner both are null
 * and the component counts as inactive.
 */
#include "engine/core/Component.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/World.h"

namespace Engine {

Component::~Component() = default;

Transform* Component::transform() const { return owner ? owner->transform() : nullptr; }

World* Component::world() const { return owner ? owner->world() : nullptr; }

void Component::SetEnabled(bool value) {
    if (enabledSelf == value) return;
    enabledSelf = value;
    if (owner) owner->world()->UpdateEnabledState(this);
}

bool Component::isActiveAndEnabled() const { return enabledSelf && owner && owner->activeInHierarchy(); }

const std::string& Component::TypeName() const {
    static const std::string unnamed;
    // Looked up on demand, as `typeid(*this)` gives the derived type only once construction is
    // over. A miss is not remembered, so the next call searches again.
    if (!typeName)
        if (const auto* entry = ComponentRegistry::Find(std::type_index(typeid(*this)))) typeName = &entry->name;
    return typeName ? *typeName : unnamed;
}

void Component::Describe(Fields&) {}

}  // namespace Engine
