/*
 * Implements a scene object's layer, its active state and the attaching of its components. An
 * object is active in the hierarchy when its own flag and its parent's effective flag are both
 * set; the result is cached in `activeInTree` and recomputed for the subtree on a change.
 * Structural changes are reported to the owning world, which is told about activation only after
 * the flags are settled.
 */
#include "engine/core/GameObject.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace Engine {

GameObject::GameObject(World& world, std::string objectName) : name(std::move(objectName)), ownerWorld(&world) {}

GameObject* GameObject::Create(std::string name, Transform* parent) {
    return World::Current().CreateObject(std::move(name), parent);
}

void GameObject::SetLayer(int value) {
    if (value < 0 || value > 31) {
        Log::Error("layer " + std::to_string(value) + " is outside 0..31", this);
        return;
    }
    if (value == layerIndex) return;
    layerIndex = value;
    // Only components hold on to a layer they saw; a bare object (debris just made, its
    // components still to come) changes no layer anyone holds.
    if (components.size() > 1) ++ownerWorld->layerChanges;
}

unsigned GameObject::ComponentHooks() const {
    unsigned hooks = 0;
    for (const auto& c : components) hooks |= c->hooks;
    return hooks;
}

void GameObject::SetActive(bool value) {
    if (active == value) return;
    active = value;
    RefreshActiveInHierarchy();
}

void GameObject::RefreshActiveInHierarchy() {
    GameObject* parent = ParentObject();
    // An active child under an inactive parent gets false here, so switching that child on changes
    // just its own flag and stops at the next check.
    bool inTree = active && (!parent || parent->activeInTree);
    if (inTree == activeInTree) return;
    ownerWorld->NoteHierarchyChange();
    // Update the whole subtree's flags first, then deliver the hooks once.
    VisitHierarchy([](GameObject* o) {
        // The walk visits parents before children, so the parent's flag read here is already up to
        // date.
        GameObject* p = o->ParentObject();
        o->activeInTree = o->active && (!p || p->activeInTree);
        return true;
    });
    ownerWorld->OnActiveChanged(this);
}

GameObject* GameObject::ParentObject() const {
    // Without a transform the object counts as a root; `ChildCount` and `ChildAt` make no such
    // check and need one.
    Transform* parent = transformComponent ? transformComponent->parent() : nullptr;
    return parent ? parent->gameObject() : nullptr;
}

int GameObject::ChildCount() const { return transformComponent->childCount(); }

GameObject* GameObject::ChildAt(int index) const { return transformComponent->GetChild(index)->gameObject(); }

Component* GameObject::AddComponent(std::string_view typeName) {
    const ComponentRegistry::Entry* entry = ComponentRegistry::Find(typeName);
    if (!entry) {
        Log::Error("unknown component type '" + std::string(typeName) + "'", this);
        return nullptr;
    }
    Component* component = entry->create();
    // The component keeps a pointer to the entry's name, so the registry entry must outlive it.
    AttachComponent(component, &entry->name);
    return component;
}

void GameObject::AttachComponent(Component* component, const std::string* typeName) {
    // Owner and type name are set before the world hears of the component; the list then takes
    // ownership of it.
    component->owner = this;
    component->typeName = typeName;
    components.emplace_back(component);
    ownerWorld->NoteHierarchyChange();
    if (component == transformComponent) return;  // no hooks of its own
    ownerWorld->Register(component);
    if (activeInTree) ownerWorld->UpdateEnabledState(component);
}

}  // namespace Engine
