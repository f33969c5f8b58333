#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

namespace Engine {

/// Names of an enumeration's members, which C++ cannot list by itself. A type gets one with
/// `ENGINE_ENUM(Type, {Type::A, "A"}, ...)` at namespace scope next to the enumeration; records,
/// templates and the A/B tests read and write members by these names.
template <class E>
struct EnumTable {
    static constexpr bool defined = false;
};

template <class E>
constexpr bool HasEnumTable = EnumTable<E>::defined;

template <class E>
std::optional<E> EnumFromName(std::string_view name) {
    for (const auto& [value, entryName] : EnumTable<E>::Entries())
        if (name == entryName) return value;
    return std::nullopt;
}

/// The member's name, or "" for a value without one.
template <class E>
std::string_view EnumName(E value) {
    for (const auto& [entryValue, entryName] : EnumTable<E>::Entries())
        if (entryValue == value) return entryName;
    return {};
}

}  // namespace Engine

#define ENGINE_ENUM(Type, ...)                                                            \
    template <>                                                                           \
    struct Engine::EnumTable<Type> {                                                      \
        static constexpr bool defined = true;                                             \
        static std::span<const std::pair<Type, const char*>> Entries() {                  \
            static const std::pair<Type, const char*> entries[] = {__VA_ARGS__};          \
            return entries;                                                               \
        }                                                                                 \
    }
