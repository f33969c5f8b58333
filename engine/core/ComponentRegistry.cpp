/*
 * Keeps component types in two indexes, by name and by C++ type. The name table owns the entries
 * and the type table points at the same ones; entries are never removed, so the pointers handed
 * out last as long as the tables.
 */
#include "engine/core/ComponentRegistry.h"

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace Engine {

namespace {
struct Tables {
    std::map<std::string, std::unique_ptr<ComponentRegistry::Entry>, std::less<>> byName;
    std::unordered_map<std::type_index, ComponentRegistry::Entry*> byType;
};

// Built on first use, because types register during static initialisation, whose order across
// source files is not fixed.
Tables& GetTables() {
    static Tables tables;
    return tables;
}
}  // namespace

bool ComponentRegistry::Register(std::string name, std::type_index type, std::function<Component*()> create) {
    Tables& tables = GetTables();
    if (tables.byName.count(name)) throw std::logic_error("component type registered twice: " + name);
    auto entry = std::make_unique<Entry>(Entry{name, type, std::move(create)});
    // Moving the `unique_ptr` below leaves the entry at its address. A type registered under a
    // second name is then found by type as the later entry.
    tables.byType[type] = entry.get();
    tables.byName.emplace(std::move(name), std::move(entry));
    return true;
}

const ComponentRegistry::Entry* ComponentRegistry::Find(std::string_view name) {
    auto& byName = GetTables().byName;
    auto it = byName.find(name);
    return it == byName.end() ? nullptr : it->second.get();
}

const ComponentRegistry::Entry* ComponentRegistry::Find(std::type_index type) {
    auto& byType = GetTables().byType;
    auto it = byType.find(type);
    return it == byType.end() ? nullptr : it->second;
}

std::vector<const ComponentRegistry::Entry*> ComponentRegistry::All() {
    std::vector<const Entry*> out;
    for (auto& [name, entry] : GetTables().byName) out.push_back(entry.get());
    return out;
}

}  // namespace Engine
