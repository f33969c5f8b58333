#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Engine {
class Fields;
}

namespace Norvik::HyperCasual {

/// The service hub's persistent record, stored as one JSON object (field names as keys, in this
/// order). The game's own progress record is JSON text held in `userData`.
struct SaveData {
    double totalPlayTime = 0.0;              ///< seconds of play over all runs, ads not counted
    bool vibrationEnabled = true;            ///< the user's vibration switch
    bool soundEnabled = true;                ///< the player's sound switch (every sound)
    bool musicEnabled = true;                ///< the player's music switch; records without it load as on
    bool testGroupAssigned = false;          ///< the A/B groups have been drawn
    bool reviewRequested = false;            ///< the store review has been requested
    std::vector<std::string> testGroupValues;  ///< drawn A/B values, position = test index
    float urpDpi = 0.0f;                     ///< render dpi; 0 until set from the resolution default
    std::int32_t msaa = 1;                   ///< MSAA sample count
    bool shadowCascadeEnabled = false;
    std::string firstOpenTime;               ///< UTC date and time of the first start
    std::string userData;                    ///< the game's record as JSON text
    float prevFps = 0.0f;                    ///< frame rate at the previous resolution decision
    float prevUrpDpi = 0.0f;
    std::int32_t prevMsaa = 0;
    bool prevShadowCascadeEnabled = false;
    float dFpsPerReso = 0.0f;                ///< smoothed slope of frame rate over resolution score

    SaveData() = default;
    /// A new record with the defaults, `urpDpi` and the cascade setting.
    SaveData(float urpDpi, bool shadowCascadeEnabled);

    /// Repairs a loaded record: `msaa` 0 becomes 1, `urpDpi` 0 becomes `defaultUrpDpi`.
    void Verify(float defaultUrpDpi);

    void Describe(Engine::Fields& f);
};

}  // namespace Norvik::HyperCasual
