#pragma once

#include <string>

namespace Showcase {

class Stage;

/// A picture of the game itself: the shipped game scene on a fresh data folder whose save record
/// already holds the A/B groups and the progress, played to the level at `levelIndex` and, with
/// `drawn`, a scripted finger holding the bow drawn.
struct GameView {
    int levelIndex = 0;
    int cameraBowMode = 0;
    int reticleMode = 1;
    bool drawn = true;
    float pull = 1.0f;   ///< of a full draw
    float aim = -0.06f;  ///< sideways drag, normalised screen units (negative turns the bow right)
    float afterRelease = -1.0f;  ///< 0 or more: the finger lets go and the frame is this many seconds later
    /// The world camera's view narrowed this many times about the picture's centre, for the
    /// captured frames only: play and aim run on the game's own field of view.
    float zoom = 1.0f;
};

/// Plays `view` on a started stage up to the frame to capture; false with `error` when the game
/// scene or the level does not come up.
bool PlayGame(Stage& stage, const GameView& view, std::string& error);

}  // namespace Showcase
