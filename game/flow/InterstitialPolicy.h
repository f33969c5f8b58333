#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/resources/Fields.h"

namespace Game {

/// Per level of a table, whether to attempt an interstitial after a clear or a fail. Loaded from
/// "InterstitialPolicies/InterstitialPolicy_" + variant; positions are the level's place in the
/// table, so an entry applies to the same level on every loop.
struct InterstitialPolicy {
    static constexpr std::string_view AssetPathPrefix = "InterstitialPolicies/InterstitialPolicy_";

    struct Entry {
        std::string note;         ///< free text for authors; not read by the game
        bool showOnClear = true;
        bool showOnFail = true;

        void Describe(Engine::Fields& f);
    };

    bool defaultShowOnClear = true;
    bool defaultShowOnFail = true;
    /// By position in the table; a null entry is not set and gives the defaults.
    std::vector<std::optional<Entry>> perLevel;
    /// Levels an install clears before its first interstitial is attempted, counted over the
    /// install (the level index), not per loop; 0 lets the entries decide from the first level.
    std::int32_t firstInterstitialAfterClears = 0;

    /// The policy of variant `levelTableName`, or none when there is none (not logged).
    static std::shared_ptr<const InterstitialPolicy> Load(std::string_view levelTableName);

    bool ShowOnClear(int levelIndexInLoop) const;
    bool ShowOnFail(int levelIndexInLoop) const;
    /// Whether an install that has cleared `clearedLevels` levels may see an interstitial at all.
    bool AllowsInterstitialAfter(int clearedLevels) const { return clearedLevels >= firstInterstitialAfterClears; }

    void Describe(Engine::Fields& f);

private:
    const Entry* EntryAt(int levelIndexInLoop) const;
};

}  // namespace Game

/// An entry of `perLevel` is an object of its fields, or null for an entry that is not set.
template <>
struct Engine::FieldCodec<std::optional<Game::InterstitialPolicy::Entry>> {
    using Entry = Game::InterstitialPolicy::Entry;
    static bool Read(const Json& j, std::optional<Entry>& v, std::vector<FieldError>& e, FieldContext& c,
                     const std::string& p) {
        if (j.is_null()) {
            v.reset();
            return true;
        }
        Entry entry;
        bool ok = FieldCodec<Entry>::Read(j, entry, e, c, p);
        v = entry;
        return ok;
    }
    static Json Write(const std::optional<Entry>& v, FieldContext& c) {
        return v ? FieldCodec<Entry>::Write(*v, c) : Json(nullptr);
    }
};
