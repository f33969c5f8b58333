#pragma once

#include <cstdint>

#include "engine/resources/Fields.h"

namespace Game {

/// The player's progress, kept as JSON text inside the service hub's record. The index counts
/// levels played through since install and is never wrapped; the level table loops over it.
/// Fields added later read as their defaults from older records.
class UserData {
public:
    std::int32_t LevelIndex() const { return levelIndex; }
    void SetLevelIndex(std::int32_t value) { levelIndex = value; }

    /// The player has shot once, so the first-level drag hint never shows again.
    bool ShotHintDone() const { return shotHintDone; }
    void SetShotHintDone(bool value) { shotHintDone = value; }

    void Describe(Engine::Fields& f) {
        f("levelIndex", levelIndex);
        f("shotHintDone", shotHintDone);
    }

private:
    std::int32_t levelIndex = 0;
    bool shotHintDone = false;
};

}  // namespace Game
