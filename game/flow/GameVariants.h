#pragma once

#include <array>
#include <string_view>

namespace Game {

/// The names of the game's variants. A variant selects the level table
/// "LevelTables/LevelTable_" + name and the interstitial policy
/// "InterstitialPolicies/InterstitialPolicy_" + name.
struct GameVariants {
    /// The variants the "LevelTable" test assigns; the first is the default group.
    static constexpr std::array<std::string_view, 2> levelTableVariants{"13_a", "13_a_failoff"};
    /// Played when the assigned variant has no table.
    static constexpr std::string_view fallbackVariant = "trigger_fix_cam";
};

}  // namespace Game
