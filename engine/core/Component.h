#pragma once

#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Ref.h"

namespace Engine {

class Collider;
class Collision;
class Fields;
class GameObject;
class Transform;
class World;

/// Behaviour attached to a game object. The world calls the lifecycle hooks; components that
/// their owner ticks by hand simply leave `Update`/`FixedUpdate`/`LateUpdate` alone.
///
/// Order of hooks: `Awake` once, when the object is first active; `OnEnable` each time the
/// component becomes active and enabled; `Start` once, before its first `FixedUpdate` or
/// `Update`; `OnDisable` when it stops being active and enabled; `OnDestroy` last.
class Component : public Object {
public:
    ~Component() override;

    GameObject* gameObject() const { return owner; }
    Transform* transform() const;
    World* world() const;

    bool enabled() const { return enabledSelf; }
    void SetEnabled(bool value);
    /// Enabled and on an object that is active in the hierarchy.
    bool isActiveAndEnabled() const;

    /// The registered type name ("" for types that were never registered).
    const std::string& TypeName() const;

    /// Serialised fields, in declaration order; see `Fields`.
    virtual void Describe(Fields& fields);

    template <class T>
    T* GetComponent() const;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void Update() { hooks &= ~kUpdateHook; }
    virtual void FixedUpdate() { hooks &= ~kFixedUpdateHook; }
    virtual void LateUpdate() { hooks &= ~kLateUpdateHook; }
    virtual void OnCollisionEnter(const Collision&) { hooks &= ~kCollisionEnterHook; }
    virtual void OnCollisionStay(const Collision&) { hooks &= ~kCollisionStayHook; }
    virtual void OnCollisionExit(const Collision&) { hooks &= ~kCollisionExitHook; }
    virtual void OnTriggerEnter(Collider*) { hooks &= ~kTriggerEnterHook; }
    virtual void OnTriggerExit(Collider*) { hooks &= ~kTriggerExitHook; }

    /// Physics report hooks, for `MayOverride`.
    static constexpr unsigned kCollisionEnterHook = 8, kCollisionStayHook = 16, kCollisionExitHook = 32,
                              kTriggerEnterHook = 64, kTriggerExitHook = 128;
    /// False once the base version of that hook has run: the type does not override it, so the
    /// physics need not build reports for it.
    bool MayOverride(unsigned hook) const { return (hooks & hook) != 0; }

protected:
    Component() = default;

private:
    friend class GameObject;
    friend class World;

    // The base hooks clear their bit when first called, so the world stops calling hooks that a
    // type never overrode (most components are ticked by their owner).
    static constexpr unsigned kUpdateHook = 1, kFixedUpdateHook = 2, kLateUpdateHook = 4;
    unsigned hooks = kUpdateHook | kFixedUpdateHook | kLateUpdateHook | kCollisionEnterHook | kCollisionStayHook |
                     kCollisionExitHook | kTriggerEnterHook | kTriggerExitHook;

    GameObject* owner = nullptr;
    mutable const std::string* typeName = nullptr;
    std::size_t worldSlot = 0;
    bool enabledSelf = true;
    bool awoken = false;
    bool started = false;
    bool enableNotified = false;  ///< OnEnable delivered and OnDisable not yet
};

}  // namespace Engine

#include "engine/core/GameObject.h"

template <class T>
T* Engine::Component::GetComponent() const {
    return owner->GetComponent<T>();
}
