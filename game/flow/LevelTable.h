#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/resources/Fields.h"

namespace Engine {
class Template;
}

namespace Game {

/// A level template that a level table names is not among the resources.
class FileNotFoundException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The ordered list of level templates of one game variant, loaded from
/// "LevelTables/LevelTable_" + variant. The play order loops when the list is exhausted.
struct LevelTable {
    static constexpr std::string_view AssetNamePrefix = "LevelTable_";
    static constexpr std::string_view FallbackTableName = "trigger_fix_cam";
    static constexpr std::string_view Folder = "LevelTables/";
    static constexpr std::string_view LevelFolder = "Levels/";

    std::vector<std::string> levelNames;  ///< level template names in play order

    const std::vector<std::string>& LevelNames() const { return levelNames; }

    /// The table of variant `name`; the "trigger_fix_cam" table (with a warning) when that one is
    /// missing; none (with an error) when the fallback is missing too.
    static std::shared_ptr<const LevelTable> Load(std::string_view name);

    /// The asset's name without its leading "LevelTable_", so a table loaded through the fallback
    /// reports "trigger_fix_cam". Empty for a table that did not come from the resources.
    std::string VariantName() const;

    /// `index` modulo `count` (> 0), in 0 .. count - 1 for negative indices too.
    static int Wrap(int index, int count) {
        const int position = index % count;
        return position < 0 ? position + count : position;
    }
    /// `index` moved by `step` levels. Where the sum would leave the 32-bit range, the index first
    /// drops its whole loops through the table (`count` > 0; without a table it stays put), so
    /// the move still lands on the level `step` positions away.
    static int Advance(int index, int step, int count);
    /// The position in the table that `index` plays: `index` modulo the level count, wrapped into
    /// the table for negative indices (-1 is the last level). -1 for an empty table.
    int PositionOf(int index) const;
    /// The level name at `index` (looping as `PositionOf`), or "" for an empty table.
    std::string LevelNameAt(int index) const;
    /// The template of the level at `index`, or none (logged) when it is missing or the table
    /// is empty.
    std::shared_ptr<const Engine::Template> LoadLevelTemplate(int index) const;

    void Describe(Engine::Fields& f);
};

}  // namespace Game
