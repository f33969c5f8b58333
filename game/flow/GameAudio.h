#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace Norvik::HyperCasual {
class SystemService;
}

namespace Game {

class BodyPartHp;
class Level;

/// The game's own voice through the sound manager: the music loop while a level plays (ducked
/// under the result screens), the stingers of a level's moments (a part knocked off, an enemy
/// killed, the clear and the fail), and one click for every button and switch. It applies the
/// player's sound and music switches: sound off silences the listener, so nothing starts at
/// all; music off stops the loop. Ticked by the game driver.
class GameAudio final : public Engine::Component {
public:
    // Settings (serialised; defaults are the values a new component starts with). Clip names are
    // the sound manager's, below its asset root.
    float masterGain = 1.0f;          ///< 0..1, the listener's gain with the sound on: the mix's headroom
    std::string musicClip = "MusicLoop";
    float musicVolume = -8.0f;        ///< dB while a level plays
    float duckDepth = -12.0f;         ///< dB added to the music under a result screen
    float duckDuration = 0.4f;        ///< seconds to duck or come back
    std::string knockOffClip = "KnockOff";
    float knockOffVolume = -6.0f;     ///< dB
    std::string killClip = "Kill";
    float killVolume = -4.0f;         ///< dB
    std::string clearClip = "Clear";
    float clearVolume = -2.0f;        ///< dB
    std::string failClip = "Fail";
    float failVolume = -2.0f;         ///< dB
    std::string clickClip = "UiClick";
    float clickVolume = -6.0f;        ///< dB

    /// Takes the player's switches from the hub and installs the click for every widget.
    void ManualStart(Norvik::HyperCasual::SystemService* hub);
    /// Applies the hub's sound and music switches now.
    void ApplySettings();
    /// Once per frame: stingers for parts and enemies lost since the last frame, the duck.
    void ManualUpdate(float unscaledDeltaTime);

    /// A level began: the music plays at full level, its enemies are watched.
    void OnLevelStart(Level* level);
    void OnLevelCleared();
    void OnLevelFailed();
    void PlayClick();

    bool SoundOn() const;
    bool MusicOn() const;
    /// The music's current duck, dB (0 = none).
    float Duck() const { return duck; }

    void Describe(Engine::Fields& f) override;
    void OnDestroy() override;

private:
    void PlayStinger(const std::string& clip, float volume);
    void StartMusic();
    void SetDucked(bool ducked);

    Engine::Ref<Norvik::HyperCasual::SystemService> hub;
    Engine::Ref<Level> level;
    std::vector<Engine::Ref<BodyPartHp>> parts;
    int aliveParts = 0;
    int aliveEnemies = 0;
    bool ducked = false;
    float duck = 0.0f;
    bool musicWasPlaying = false;  ///< the music played at the last tick
};

}  // namespace Game
