#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Enum.h"
#include "services/AbTestsBase.h"

namespace Game {

/// The game's four A/B tests. The level-table test names the variant (level table and
/// interstitial policy); the others switch the camera-locked bow, the level number label and the
/// reticle. The hub draws the groups; `FetchAssigned` reads them back.
class AbTests final : public Norvik::HyperCasual::AbTestsBase {
public:
    /// Each test's slot in the hub's list of assigned groups.
    enum class TestGroups : std::int32_t { LevelTable = 0, CameraBowMode = 1, LevelNumberMode = 2, ReticleMode = 3 };

    const std::string& LevelTableName() const { return levelTableName; }
    std::int32_t CameraBowMode() const { return cameraBowMode; }
    std::int32_t LevelNumberMode() const { return levelNumberMode; }
    std::int32_t ReticleMode() const { return reticleMode; }

    void FetchAssigned(const Norvik::HyperCasual::AbTestValueList& values) override;

protected:
    void OnCreateEntries() override;

private:
    std::string levelTableName;
    std::int32_t cameraBowMode = 0;
    std::int32_t levelNumberMode = 0;
    std::int32_t reticleMode = 0;
};

}  // namespace Game

ENGINE_ENUM(Game::AbTests::TestGroups, {Game::AbTests::TestGroups::LevelTable, "LevelTable"},
            {Game::AbTests::TestGroups::CameraBowMode, "CameraBowMode"},
            {Game::AbTests::TestGroups::LevelNumberMode, "LevelNumberMode"},
            {Game::AbTests::TestGroups::ReticleMode, "ReticleMode"});
