/*
 * Declares the four tests with their group names, then copies the assigned groups into the fields
 * the getters return.
 */
#include "game/flow/AbTests.h"

#include "game/flow/GameVariants.h"

namespace Game {

void AbTests::OnCreateEntries() {
    // The names are string_views, which do not convert to std::string implicitly, hence the
    // explicit copies.
    Set<TestGroups>("LevelTable", {std::string(GameVariants::levelTableVariants[0]),
                                   std::string(GameVariants::levelTableVariants[1])});
    Set<TestGroups>("CameraBowMode", {"0", "1", "2"});
    Set<TestGroups>("LevelNumberMode", {"0", "1"});
    Set<TestGroups>("ReticleMode", {"0", "1", "2", "3"});
}

void AbTests::FetchAssigned(const Norvik::HyperCasual::AbTestValueList& values) {
    for (const auto& entry : entries) {
        // A test without an entry keeps its field's earlier value, at first 0 or an empty name.
        if (entry->prefix == "LevelTable") levelTableName = values.GetTestGroupStringValue(*entry);
        else if (entry->prefix == "CameraBowMode") cameraBowMode = values.GetTestGroupIntValue(*entry);
        else if (entry->prefix == "LevelNumberMode") levelNumberMode = values.GetTestGroupIntValue(*entry);
        else if (entry->prefix == "ReticleMode") reticleMode = values.GetTestGroupIntValue(*entry);
    }
}

}  // namespace Game
