#pragma once

#include <memory>
#include <vector>

#include "engine/core/World.h"
#include "engine/tween/Tween.h"

namespace Engine {

/// Advances every tween of one world in the frame's tween stage (after routines resume), each by
/// the scaled or the unscaled frame time. Installed on the current world the first time a tween
/// is made. Tweens made while the stage runs (in a callback) take their first step in the next
/// frame's stage; tweens ended during the stage are dropped at its end.
class TweenManager final : public WorldSystem {
public:
    /// The manager of the current world, added to it on first use.
    static TweenManager& Current();
    /// The current world's manager, or null when it has none (or there is no current world).
    static TweenManager* Find();

    void Animate(float deltaTime, float unscaledDeltaTime) override;

    /// Hands a new tween to the manager; the returned handle names it.
    Tween Add(std::shared_ptr<detail::TweenCore> tween);

    /// Kills every tween linked to `object` or animating it (or a component of it); returns how many.
    int Kill(const Object* object, bool complete = false);
    void KillAll(bool complete = false);
    /// Tweens that are alive and not inside a sequence.
    int ActiveCount() const;

private:
    void Sweep(std::vector<std::shared_ptr<detail::TweenCore>>& list);

    std::vector<std::shared_ptr<detail::TweenCore>> tweens;
    std::vector<std::shared_ptr<detail::TweenCore>> added;  ///< made during the stage
    bool animating = false;
};

}  // namespace Engine
