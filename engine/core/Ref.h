#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>

#include "engine/core/Object.h"

namespace Engine {

/// A non-owning reference to a scene object, a component, or an interface a component
/// implements. Reads as empty once the target has been destroyed, so every holder can test it
/// before use instead of keeping a dangling pointer across frames.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}

    /// From anything that is itself an `Object` (a component or game object). The life token is
    /// read through `Object`, so a target type's own member named `Life` does not hide it.
    template <class U, std::enable_if_t<std::is_convertible_v<U*, T*> && std::is_base_of_v<Object, U>, int> = 0>
    Ref(U* target) : pointer(target), token(target ? static_cast<const Object*>(target)->Life() : nullptr) {}

    /// From an interface pointer and the object that carries it.
    Ref(T* target, const Object* owner) : pointer(target), token(target && owner ? owner->Life() : nullptr) {}

    template <class U, std::enable_if_t<std::is_convertible_v<U*, T*>, int> = 0>
    Ref(const Ref<U>& other) : pointer(other.pointer), token(other.token) {}

    T* get() const { return token && token->object ? pointer : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }

    /// The raw target for containers keyed by identity; may dangle, never dereference it.
    const void* Identity() const { return pointer; }
    /// Starts fetching the life token `get` reads into the cache and changes nothing: code that
    /// reads many references in a row asks for all their tokens first, so that they arrive
    /// together instead of one wait each.
    void Prefetch() const {
        if (token) __builtin_prefetch(token.get());
    }
    /// The object whose life the reference follows (the component that carries an interface),
    /// or null once it is gone.
    Object* Owner() const { return token ? token->object : nullptr; }

    template <class U>
    bool operator==(const Ref<U>& other) const { return get() == other.get(); }
    bool operator==(const T* other) const { return get() == other; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }

    void reset() { pointer = nullptr; token.reset(); }

private:
    template <class U>
    friend class Ref;
    T* pointer = nullptr;
    std::shared_ptr<Object::LifeToken> token;
};

template <class T>
Ref(T*) -> Ref<T>;

}  // namespace Engine
