#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "services/AbTestEntry.h"

namespace Norvik::HyperCasual {

/// A tester's way to play a chosen A/B group on one install. The settings-store entry under
/// `storeKey` lists groups in their stored form ("CameraBowMode_2"), separated by commas or line
/// feeds. The hub reads it at start; each listed group of a declared test is then read in place
/// of the drawn one (`AbTestValueList`). The value need not be one the draw can give: the level
/// table test can be pointed at the fallback table ("LevelTable_trigger_fix_cam"). The drawn
/// groups, the save record and the reported user properties stay as drawn, so deleting the entry
/// restores the install.
struct ForcedTestGroups {
    static constexpr const char* storeKey = "Norvik.HyperCasual.SystemService.ForcedTestGroups";

    /// The forced groups by test index ("" where none) named by `text`. A group that names no
    /// active test is logged as a warning and ignored, a value that the draw cannot give is
    /// logged as a warning and kept; of two groups for one test the later wins.
    static std::vector<std::string> Parse(std::string_view text, const AbTestEntries& entries);
};

}  // namespace Norvik::HyperCasual
