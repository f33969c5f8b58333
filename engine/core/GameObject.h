#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Ref.h"

namespace Engine {

class Component;
class Transform;
class World;

/// A node of the scene: a name, a layer, an active flag, one `Transform` and an ordered list of
/// components. Created and destroyed through its `World`.
class GameObject final : public Object {
public:
    std::string name;
    /// Resource path of the template this object is the root of an instance of ("" when no
    /// template from the resource tree built it); a build refuses to place a template inside an
    /// instance of itself.
    std::string templatePath;

    int layer() const { return layerIndex; }
    void SetLayer(int value);

    Transform* transform() const { return transformComponent; }
    World* world() const { return ownerWorld; }

    bool activeSelf() const { return active; }
    bool activeInHierarchy() const { return activeInTree; }
    void SetActive(bool value);

    /// Creates an object in the current world.
    static GameObject* Create(std::string name = "GameObject", Transform* parent = nullptr);

    template <class T, class... Args>
    T* AddComponent(Args&&... args);
    /// By registered type name; nullptr (with an error) for an unknown name.
    Component* AddComponent(std::string_view typeName);

    const std::vector<std::unique_ptr<Component>>& Components() const { return components; }
    /// The hooks some component here may still take (`Component::MayOverride`, all bits at once).
    /// Bits only ever clear, so a mask read earlier claims at least what is true now, until a
    /// component is added (which moves `World::HierarchyChangeCount`).
    unsigned ComponentHooks() const;

    template <class T>
    T* GetComponent() const;
    template <class T>
    void GetComponents(std::vector<T*>& out) const;
    /// Self first, then each parent in turn.
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const;
    /// Self first, then the subtree in hierarchy order (depth-first pre-order).
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInParent(bool includeInactive = false) const;

    /// Depth-first pre-order walk of this object and its descendants; `visit` returns false to
    /// skip a subtree.
    template <class F>
    void VisitHierarchy(F&& visit, bool includeInactive = true) const;

private:
    friend class World;
    friend class Transform;
    friend class Component;

    GameObject(World& world, std::string name);
    void AttachComponent(Component* component, const std::string* typeName);
    void RefreshActiveInHierarchy();
    GameObject* ParentObject() const;
    int ChildCount() const;
    GameObject* ChildAt(int index) const;

    World* ownerWorld;
    Transform* transformComponent = nullptr;
    std::vector<std::unique_ptr<Component>> components;
    int layerIndex = 0;
    bool active = true;
    bool activeInTree = true;
};

}  // namespace Engine

#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace Engine {

template <class T, class... Args>
T* GameObject::AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a Component type");
    T* component = new T(std::forward<Args>(args)...);
    AttachComponent(component, nullptr);
    return component;
}

template <class T>
T* GameObject::GetComponent() const {
    for (const auto& c : components)
        if (auto* match = dynamic_cast<T*>(c.get()); match && !c->IsMarkedForDestroy()) return match;
    return nullptr;
}

template <class T>
void GameObject::GetComponents(std::vector<T*>& out) const {
    for (const auto& c : components)
        if (auto* match = dynamic_cast<T*>(c.get()); match && !c->IsMarkedForDestroy()) out.push_back(match);
}

template <class T>
T* GameObject::GetComponentInParent(bool includeInactive) const {
    for (const GameObject* o = this; o; o = o->ParentObject())
        if (includeInactive || o->activeInHierarchy())
            if (T* match = o->GetComponent<T>()) return match;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInParent(bool includeInactive) const {
    std::vector<T*> out;
    for (const GameObject* o = this; o; o = o->ParentObject())
        if (includeInactive || o->activeInHierarchy()) o->GetComponents(out);
    return out;
}

template <class F>
void GameObject::VisitHierarchy(F&& visit, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return;
    if (!visit(const_cast<GameObject*>(this))) return;
    for (int i = 0, n = ChildCount(); i < n; ++i) ChildAt(i)->VisitHierarchy(visit, includeInactive);
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    T* found = nullptr;
    VisitHierarchy([&](GameObject* o) {
        if (found) return false;
        found = o->GetComponent<T>();
        return !found;
    }, includeInactive);
    return found;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    VisitHierarchy([&](GameObject* o) { o->GetComponents(out); return true; }, includeInactive);
    return out;
}

}  // namespace Engine
