#pragma once

#include "engine/core/Component.h"

namespace Engine {

/// The ears of the scene: sounds are placed relative to the first enabled listener's transform,
/// or to the main camera when no listener is enabled. Pause and volume are global.
class AudioListener final : public Component {
public:
    /// Holds every sound where it is (sources still report playing) until unpaused.
    static bool pause();
    static void SetPause(bool paused);
    /// Master gain on everything heard, 0..1.
    static float volume();
    static void SetVolume(float gain);

    void OnEnable() override;
    void OnDisable() override;
    void Describe(Fields& fields) override;
};

}  // namespace Engine
