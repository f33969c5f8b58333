#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace Norvik::HyperCasual {

/// Plays one effect, picked at random from `clipNames`, through the sound manager whenever it is
/// enabled (unless `manual`), with a random level, pitch and delay.
class SoundPlayer final : public Engine::Component {
public:
    // Settings
    std::vector<std::string> clipNames;  ///< candidates, picked uniformly
    float volumeMin = 0.0f;              ///< dB
    float volumeMax = 0.0f;              ///< dB
    float pitchMin = 1.0f;
    float pitchMax = 1.0f;
    float delayMin = 0.0f;               ///< seconds
    float delayMax = 0.0f;               ///< seconds
    bool manual = false;                 ///< true: plays only when `Play` is called

    /// Plays one pick; the effect channel index, or `SoundManager::NoChannel` when nothing played.
    int Play();

    void OnEnable() override;
    void Describe(Engine::Fields& f) override;
};

}  // namespace Norvik::HyperCasual
