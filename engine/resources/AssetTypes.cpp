/*
 * Keeps one process-wide registry of asset types that can be looked up by declared name or by C++
 * type.
 */
#include "engine/resources/AssetTypes.h"

#include <map>
#include <memory>
#include <stdexcept>
#include <unordered_map>

namespace Engine {

namespace {
struct Tables {
    // Owns the entries; byType borrows pointers to them, which stay valid because each entry has
    // its own heap allocation.
    std::map<std::string, std::unique_ptr<AssetTypes::Entry>, std::less<>> byName;
    std::unordered_map<std::type_index, AssetTypes::Entry*> byType;
};

Tables& GetTables() {
    // Created on the first call, so registrations run by static initialisers in other source files
    // find it ready.
    static Tables tables;
    return tables;
}
}  // namespace

bool AssetTypes::Register(Entry entry) {
    Tables& tables = GetTables();
    if (tables.byName.count(entry.name)) throw std::logic_error("asset type registered twice: " + entry.name);
    auto owned = std::make_unique<Entry>(std::move(entry));
    tables.byType[owned->type] = owned.get();
    // Copied, not moved, so the stored entry keeps its name alongside the map key.
    std::string name = owned->name;
    tables.byName.emplace(std::move(name), std::move(owned));
    return true;
}

const AssetTypes::Entry* AssetTypes::Find(std::string_view name) {
    auto& byName = GetTables().byName;
    auto it = byName.find(name);
    return it == byName.end() ? nullptr : it->second.get();
}

const AssetTypes::Entry* AssetTypes::Find(std::type_index type) {
    auto& byType = GetTables().byType;
    auto it = byType.find(type);
    return it == byType.end() ? nullptr : it->second;
}

std::vector<const AssetTypes::Entry*> AssetTypes::All() {
    std::vector<const Entry*> out;
    for (auto& [name, entry] : GetTables().byName) out.push_back(entry.get());
    return out;
}

}  // namespace Engine
