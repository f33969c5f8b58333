/*
 * Looks up a level table asset by variant name, with one fixed fallback, and turns a level index
 * into a level name or template. An index may lie outside the table or below zero: PositionOf
 * reduces it modulo the level count at lookup, so play loops. Files are probed before they are
 * loaded, and failure reaches the caller as a null pointer, an empty name or -1.
 */
#include "game/flow/LevelTable.h"

#include <cstdint>
#include <limits>

#include "engine/core/Log.h"
#include "engine/resources/AssetTypes.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"

namespace Game {

ENGINE_ASSET(LevelTable);

namespace {

// Resources::Load logs a missing file as an error of its own; the callers here report a missing
// file with their own message, so existence is checked first.
template <class T>
bool Exists(const std::string& path) {
    Engine::ResourceFile file;
    std::string error;
    return Engine::Resources::Resolve(path, Engine::LoaderInfoOf<T>().extensions, file, error);
}

std::shared_ptr<const LevelTable> LoadIfPresent(const std::string& path) {
    if (!Exists<LevelTable>(path)) return nullptr;
    return Engine::Resources::Load<LevelTable>(path);
}

}  // namespace

std::shared_ptr<const LevelTable> LevelTable::Load(std::string_view name) {
    const std::string prefix = std::string(Folder) + std::string(AssetNamePrefix);
    if (auto table = LoadIfPresent(prefix + std::string(name))) return table;

    Engine::Log::Warning("LevelTableが見つからなかったのでLevelTable_trigger_fix_camを使います");
    if (auto fallback = LoadIfPresent(prefix + std::string(FallbackTableName))) return fallback;

    Engine::Log::Error("LevelTable_trigger_fix_camすら見つからない");
    return nullptr;
}

std::string LevelTable::VariantName() const {
    // The folder has to go first, because the prefix is tested at the start of the string:
    // "LevelTables/LevelTable_a" becomes "LevelTable_a", then "a".
    std::string name = Engine::Resources::PathOf(static_cast<const void*>(this));
    if (std::size_t slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
    if (name.starts_with(AssetNamePrefix)) name.erase(0, AssetNamePrefix.size());
    return name;
}

int LevelTable::Advance(int index, int step, int count) {
    // Summed in 64 bits, since overflow of an int sum is undefined.
    const std::int64_t moved = std::int64_t{index} + step;
    if (moved >= std::numeric_limits<int>::min() && moved <= std::numeric_limits<int>::max())
        return static_cast<int>(moved);
    if (count <= 0) return index;
    // With count 10, index 2147483647 and step 1, Wrap gives 7 and the result is 8, the position
    // the true sum 2147483648 would have.
    return static_cast<int>(std::int64_t{Wrap(index, count)} + step);
}

int LevelTable::PositionOf(int index) const {
    const int count = static_cast<int>(levelNames.size());
    return count == 0 ? -1 : Wrap(index, count);
}

std::string LevelTable::LevelNameAt(int index) const {
    const int position = PositionOf(index);
    return position < 0 ? std::string() : levelNames[static_cast<std::size_t>(position)];
}

std::shared_ptr<const Engine::Template> LevelTable::LoadLevelTemplate(int index) const {
    const std::string path = std::string(LevelFolder) + LevelNameAt(index);
    // An empty table leaves path as the bare folder, so it is ruled out before the probe.
    if (levelNames.empty() || !Exists<Engine::Template>(path)) {
        Engine::Log::Exception(FileNotFoundException("レベルがないよ!! ファイル名=" + path));
        return nullptr;
    }
    return Engine::Resources::Load<Engine::Template>(path);  // a broken template logs its own problems
}

void LevelTable::Describe(Engine::Fields& f) { f("levelNames", levelNames); }

}  // namespace Game
