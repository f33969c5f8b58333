/*
 * Moves a tween along its timeline and gives users a weak handle to it. Frame time enters at
 * `Advance`, which uses up the delay and hands the rest to `GotoPosition`; that starts the tween
 * if needed, closes the loops passed on the way, shows the current moment and, at the end,
 * completes the tween. User callbacks run in between and may kill the tween, so `killed` is tested
 * again before work goes on. The handle's methods lock the core first and have no effect, or
 * return a neutral value, once it is gone or killed.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Component.h"
#include "engine/core/Log.h"

namespace Engine {

namespace detail {

namespace {
// Frame times summed over many frames drift by rounding; a tween whose clock is this close to its
// end counts as ended, so a 1 s tween stepped ten times by 0.1 s ends on the tenth frame.
constexpr double kTimeEpsilon = 1e-6;
// A very short loop inside a long frame could otherwise spin through millions of loops.
constexpr int kMaxLoopsPerStep = 1000;
}  // namespace

void TweenCore::SetLink(GameObject* object) {
    link = Ref<GameObject>(object);
    hasLink = object != nullptr;
}

void TweenCore::SetTarget(Object* object) {
    target = Ref<Object>(object);
    hasTarget = object != nullptr;
}

// The two flags tell "never set" from "set and since destroyed", as the reference reads false in
// both cases. A tween with neither link nor target counts as alive.
bool TweenCore::Alive() const { return (!hasLink || link) && (!hasTarget || target); }

bool TweenCore::Concerns(const Object* object) const {
    if (!object) return false;
    if (hasLink && link.get() == object) return true;
    if (!hasTarget || !target) return false;
    if (target.get() == object) return true;
    // A tween that animates a component also answers to the game object holding it, so killing by
    // game object reaches it.
    auto* component = dynamic_cast<const Component*>(target.get());
    return component && component->gameObject() == object;
}

double TweenCore::FullDuration() const {
    // A loop count of -1 would make the product negative. Three loops of 0.5 s give 1.5.
    if (Infinite()) return std::numeric_limits<double>::infinity();
    return static_cast<double>(duration) * loops;
}

float TweenCore::Progress(double loopTime) const {
    // A zero duration cannot be divided by and counts as progress 1, the end of the curve.
    float t = duration > 0.0f ? static_cast<float>(loopTime / duration) : 1.0f;
    return EaseEvaluate(ease, t, shape);
}

void TweenCore::Fire(const std::function<void()>& callback) {
    if (!callback) return;
    // A copy, so a callback may replace itself (or free its tween) while it runs.
    std::function<void()> call = callback;
    try {
        call();
    } catch (const std::exception& e) {
        Log::Exception(e);
    }
}

void TweenCore::Start() {
    // Set before `onStart` runs, so that callback can no longer change the delay, ease or loops.
    // `Startup` comes first so the start values are in place by then.
    started = true;
    Startup();
    Fire(onStart);
}

void TweenCore::Advance(double dt) {
    if (killed || paused) return;
    if (!started && delayElapsed + kTimeEpsilon < delay) {
        // With a delay of 0.5 and steps of 0.2, the third step brings `delayElapsed` to 0.6 and
        // 0.1 is played.
        delayElapsed += dt;
        if (delayElapsed + kTimeEpsilon < delay) return;
        // The part of this frame left after the delay already counts as play time.
        dt = std::max(0.0, delayElapsed - delay);
    }
    GotoPosition(position + dt);
}

void TweenCore::FinishLoops(int targetLoop) {
    int steps = 0;
    // Each pass shows the end of a loop, counts it, reports it and goes back to the start.
    // Counting comes before `onStepComplete`, so the callback reads the finished loop as done.
    while (completedLoops < targetLoop && !killed) {
        if (++steps > kMaxLoopsPerStep) {
            // Past the cap the remaining loops are counted in one go, without rendering or
            // callbacks: a jump over 5000 loops plays 1000 of them and then sets the count.
            completedLoops = targetLoop;
            return;
        }
        Render(duration);
        if (killed) return;
        ++completedLoops;
        Fire(onStepComplete);
        if (killed) return;
        Rewind();
    }
}

void TweenCore::GotoPosition(double newPosition) {
    if (killed) return;
    if (!started) {
        Start();
        if (killed) return;
    }
    newPosition = std::max(0.0, newPosition);

    bool reachesEnd;
    if (duration <= 0.0f) {
        // A loop without length is over as soon as it is shown.
        reachesEnd = !Infinite();
        // This branch bypasses `FinishLoops`, so the rewind between loops is done here, from the
        // second loop on.
        if (completedLoops > 0) Rewind();
        Render(0.0);
    } else {
        reachesEnd = !Infinite() && newPosition + kTimeEpsilon >= FullDuration();
        int targetLoop;
        double loopTime;
        if (reachesEnd) {
            // `FinishLoops` rewinds whatever it closes, so the last loop is kept out of it and
            // shown at its full duration; the end value then stays in place.
            targetLoop = loops - 1;
            loopTime = duration;
        } else {
            // With 1 s loops, position 2.3 gives index 2 and a loop time of 0.3 once two loops are
            // closed. The cap keeps the cast within the range of an int.
            double index = std::min(std::floor(newPosition / duration), 1e9);
            targetLoop = static_cast<int>(index);
            loopTime = std::clamp(newPosition - index * duration, 0.0, static_cast<double>(duration));
        }
        FinishLoops(targetLoop);
        if (killed) return;
        Render(loopTime);
    }
    // Stored before `onUpdate`, so `Elapsed` is current there; an `onStepComplete` fired from
    // `FinishLoops` still reads the previous position.
    position = newPosition;
    if (killed) return;
    Fire(onUpdate);
    if (killed) return;
    // An endless tween without length finishes one loop per step, however long the step is.
    if (duration <= 0.0f && !reachesEnd) {
        ++completedLoops;
        Fire(onStepComplete);
        return;
    }
    if (!reachesEnd) return;

    completedLoops = loops;
    // Set before the callbacks, so a `Kill(true)` made from one of them does not complete the
    // tween a second time.
    completed = true;
    Fire(onStepComplete);
    if (killed) return;
    Complete();
}

void TweenCore::Complete() {
    Fire(onComplete);
    // A sequence keeps its finished children: it may rewind them for its next loop.
    if (nested || killed) return;
    MarkKilled(true);
}

void TweenCore::MarkKilled(bool notify) {
    if (killed) return;
    // Set before the hook and the callback, so a call made from inside them returns at once and
    // `onKill` runs at most once.
    killed = true;
    OnKilled(notify);
    if (notify) Fire(onKill);
}

void TweenCore::Kill(bool complete) {
    // Re-entered from a callback of the completion in progress: that completion ends the tween.
    if (killed || completing) return;
    if (complete && !completed) {
        // Jumping to the end would write to something that no longer exists.
        if (!Alive()) {
            KillSilently();
            return;
        }
        completing = true;
        if (!Infinite()) {
            // This normally ends in `MarkKilled` through `Complete`. A nested tween comes back
            // unkilled and is killed at the bottom instead.
            GotoPosition(FullDuration());
        } else {
            // There is no last position to jump to, so the end of a loop is shown directly;
            // `position` and `completedLoops` keep their values.
            if (!started) Start();
            if (!killed) Render(duration);
            if (!killed) Fire(onUpdate);
            completed = true;
            if (!killed) Fire(onComplete);
        }
        completing = false;
        if (killed) return;
    }
    MarkKilled(true);
}

}  // namespace detail

// --- the handle ------------------------------------------------------------------------------

std::shared_ptr<detail::TweenCore> Tween::Live() const {
    // The caller's shared pointer keeps the core in existence during its call, even if a callback
    // makes the manager drop its own.
    auto live = core.lock();
    return live && !live->killed ? live : nullptr;
}

bool Tween::IsActive() const { return Live() != nullptr; }

bool Tween::IsPlaying() const {
    auto live = Live();
    return live && !live->paused;
}

void Tween::Pause() {
    if (auto live = Live()) live->paused = true;
}

void Tween::Play() {
    if (auto live = Live()) live->paused = false;
}

void Tween::Kill(bool complete) {
    if (auto live = Live()) live->Kill(complete);
}

void Tween::Complete() { Kill(true); }

float Tween::Elapsed(bool includeLoops) const {
    auto live = Live();
    if (!live) return 0.0f;
    if (includeLoops || live->duration <= 0.0f) return static_cast<float>(live->position);
    // At position 1.0 of a 1 s tween `fmod` gives 0, so a completed tween reports the full loop
    // instead.
    if (live->completed) return live->duration;
    return static_cast<float>(std::fmod(live->position, static_cast<double>(live->duration)));
}

float Tween::Duration(bool includeLoops) const {
    auto live = Live();
    if (!live) return 0.0f;
    return includeLoops ? static_cast<float>(live->FullDuration()) : live->duration;
}

int Tween::CompletedLoops() const {
    auto live = Live();
    return live ? live->completedLoops : 0;
}

Tween& Tween::SetDelay(float seconds) {
    // A sequence placed the tween by its delay and loops when it was added; they stay as they were.
    if (auto live = Live(); live && !live->started && !live->nested) live->delay = std::max(0.0f, seconds);
    return *this;
}

Tween& Tween::SetEase(Ease ease) {
    if (auto live = Live(); live && !live->started) live->ease = ease;
    return *this;
}

Tween& Tween::SetEase(Ease ease, float overshootOrAmplitude) {
    if (auto live = Live(); live && !live->started) {
        live->ease = ease;
        // One number fills both fields, so the call serves either curve family.
        live->shape.overshoot = overshootOrAmplitude;
        live->shape.amplitude = overshootOrAmplitude;
    }
    return *this;
}

Tween& Tween::SetEase(Ease ease, float amplitude, float period) {
    if (auto live = Live(); live && !live->started) {
        live->ease = ease;
        live->shape.overshoot = amplitude;
        live->shape.amplitude = amplitude;
        live->shape.period = period;
    }
    return *this;
}

Tween& Tween::SetLoops(int count) {
    // Any negative count becomes -1 and 0 becomes 1.
    if (auto live = Live(); live && !live->started && !live->nested) live->loops = count < 0 ? -1 : std::max(1, count);
    return *this;
}

Tween& Tween::SetUpdate(bool unscaledTime) {
    if (auto live = Live()) live->unscaledTime = unscaledTime;
    return *this;
}

Tween& Tween::SetLink(GameObject* object) {
    // This also works after the start. Null removes the link, and `Alive` then ignores it.
    if (auto live = Live()) live->SetLink(object);
    return *this;
}

Tween& Tween::SetTarget(Object* object) {
    if (auto live = Live()) live->SetTarget(object);
    return *this;
}

Tween& Tween::OnStart(std::function<void()> callback) {
    // `Start` delivers this once, so a callback set later is stored but not called.
    if (auto live = Live()) live->onStart = std::move(callback);
    return *this;
}

Tween& Tween::OnUpdate(std::function<void()> callback) {
    if (auto live = Live()) live->onUpdate = std::move(callback);
    return *this;
}

Tween& Tween::OnStepComplete(std::function<void()> callback) {
    if (auto live = Live()) live->onStepComplete = std::move(callback);
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
    if (auto live = Live()) live->onComplete = std::move(callback);
    return *this;
}

Tween& Tween::OnKill(std::function<void()> callback) {
    if (auto live = Live()) live->onKill = std::move(callback);
    return *this;
}

}  // namespace Engine
