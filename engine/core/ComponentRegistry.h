#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <typeindex>

namespace Engine {

class Component;

/// Component types by name, so templates can name the components they carry. Types register
/// themselves with `ENGINE_COMPONENT(Type)` in their source file.
class ComponentRegistry {
public:
    struct Entry {
        std::string name;
        std::type_index type;
        std::function<Component*()> create;
    };

    static bool Register(std::string name, std::type_index type, std::function<Component*()> create);
    static const Entry* Find(std::string_view name);
    static const Entry* Find(std::type_index type);
    /// Every registered type, sorted by name.
    static std::vector<const Entry*> All();

    template <class T>
    static bool Add(const char* name) {
        return Register(name, std::type_index(typeid(T)), [] { return static_cast<Component*>(new T()); });
    }
};

}  // namespace Engine

/// Registers a component type under its unqualified name; use once, in the type's namespace.
#define ENGINE_COMPONENT(Type) \
    [[maybe_unused]] static const bool engineComponentRegistered_##Type = ::Engine::ComponentRegistry::Add<Type>(#Type)
