#pragma once

#include <cstdint>

#include "engine/resources/Fields.h"

namespace Game {

/// The player's progress, kept as JSON text inside the service hub's record. The index counts
/// levels played through since install and is never wrapped; the level table loops over it.
class UserData {
public:
    std::int32_t LevelIndex() const { return levelIndex; }
    void SetLevelIndex(std::int32_t value) { levelIndex = value; }

    void Describe(Engine::Fields& f) { f("levelIndex", levelIndex); }

private:
    std::int32_t levelIndex = 0;
};

}  // namespace Game
