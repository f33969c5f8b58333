#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace Engine {

/// Asset types by the name content files declare in their top-level "$type" key, so a tool can
/// load a file without knowing its type in advance. Record types register with
/// `ENGINE_ASSET(Type)` in their source file; "Template" is registered by the engine.
class AssetTypes {
public:
    struct Entry {
        std::string name;
        std::type_index type;
        /// Loads the resource at `path` as this type; false when it did not load or had problems,
        /// which are appended to `errors` ("file: place: message").
        std::function<bool(const std::string& path, std::vector<std::string>& errors)> check;
    };

    static bool Register(Entry entry);
    static const Entry* Find(std::string_view name);
    static const Entry* Find(std::type_index type);
    /// Every registered type, sorted by name.
    static std::vector<const Entry*> All();

    template <class T>
    static bool Add(const char* name);
};

}  // namespace Engine

#include "engine/resources/Resources.h"

template <class T>
bool Engine::AssetTypes::Add(const char* name) {
    return Register({name, std::type_index(typeid(T)), [](const std::string& path, std::vector<std::string>& errors) {
                         std::size_t before = errors.size();
                         auto asset = Resources::TryLoad<T>(path, errors);
                         return asset && errors.size() == before;
                     }});
}

/// Registers a record type under its unqualified name for "$type"; use once, in the type's namespace.
#define ENGINE_ASSET(Type) \
    [[maybe_unused]] static const bool engineAssetRegistered_##Type = ::Engine::AssetTypes::Add<Type>(#Type)
