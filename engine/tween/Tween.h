#pragma once

#include <functional>
#include <limits>
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/tween/Ease.h"

namespace Engine {

class Sequence;
class TweenManager;

namespace detail {

class SequenceCore;

/// The shared timeline of every tween: delay, loops, time source, callbacks, link and target,
/// and the walk from one position to the next. Kinds of tween (a value, a punch, a shake, a
/// sequence) say only how to start, how to show a moment of one loop and how to rewind.
///
/// Owned by the tween manager (or by the sequence it sits in); users hold a `Tween` handle.
class TweenCore {
public:
    virtual ~TweenCore() = default;
    TweenCore() = default;
    TweenCore(const TweenCore&) = delete;
    TweenCore& operator=(const TweenCore&) = delete;

    // Settings: fixed once the tween has started.
    float duration = 0.0f;       ///< seconds of one loop
    float delay = 0.0f;          ///< seconds before the first loop starts
    int loops = 1;               ///< loop count; -1 repeats forever; each loop restarts from the beginning
    Ease ease = Ease::OutQuad;
    EaseShape shape;
    bool unscaledTime = false;   ///< advances by real frame time, ignoring timeScale
    std::function<void()> onStart, onUpdate, onStepComplete, onComplete, onKill;

    // State
    double delayElapsed = 0.0;   ///< seconds of delay waited so far
    double position = 0.0;       ///< seconds since the first loop started, across loops
    int completedLoops = 0;
    bool started = false;        ///< start values captured, `onStart` delivered
    bool paused = false;
    bool completed = false;
    bool killed = false;
    bool nested = false;         ///< driven by a sequence instead of the manager

    /// Links the tween to `object`: once it is destroyed the tween dies with it, silently.
    void SetLink(GameObject* object);
    /// What the tween animates; a tween whose target has been destroyed dies silently too.
    void SetTarget(Object* object);
    /// True when the tween's link and target (when set) still exist.
    bool Alive() const;
    /// True when `object` is this tween's link or target, or the game object of its target.
    bool Concerns(const Object* object) const;

    bool Infinite() const { return loops < 0; }
    /// Seconds from the first loop's start to the end of the last loop; infinity when endless.
    double FullDuration() const;

    /// The manager's step: waits out the delay, then moves the timeline on by `dt` seconds.
    void Advance(double dt);
    /// Shows the timeline at `newPosition` (seconds since the first loop started), delivering the
    /// loop ends and the completion passed on the way. Starts the tween when it has not started.
    void GotoPosition(double newPosition);
    /// Stops the tween for good. With `complete` it first jumps to its end value (the end of the
    /// current loop for endless tweens) and delivers `onComplete`; `onKill` follows either way.
    void Kill(bool complete);
    /// Dies without any callback: what it animated or was bound to no longer exists.
    void KillSilently() { MarkKilled(false); }

protected:
    /// Captures start values, at the moment the first loop begins.
    virtual void Startup() {}
    /// Shows the moment `loopTime` (0..duration) of the current loop.
    virtual void Render(double loopTime) = 0;
    /// Back to the state at the start of a loop, without callbacks (a restarting loop).
    virtual void Rewind() {}
    /// The tween has just been marked killed; `notify` says whether callbacks may run.
    virtual void OnKilled(bool /*notify*/) {}
    /// The eased progress 0..1 at `loopTime`.
    float Progress(double loopTime) const;

    static void Fire(const std::function<void()>& callback);

private:
    friend class Engine::Sequence;
    friend class SequenceCore;
    void Start();
    void FinishLoops(int targetLoop);
    void Complete();
    void MarkKilled(bool notify);

    Ref<GameObject> link;
    Ref<Object> target;
    bool hasLink = false;
    bool hasTarget = false;
    bool completing = false;
};

/// Interpolates a value read by `getter` at the start towards `endValue`, writing it with `setter`.
template <class T>
class ValueTween final : public TweenCore {
public:
    std::function<T()> getter;
    std::function<void(const T&)> setter;
    T startValue{};
    T endValue{};

protected:
    void Startup() override { startValue = getter(); }
    void Render(double loopTime) override { setter(Blend(startValue, endValue, Progress(loopTime))); }
    void Rewind() override { setter(startValue); }
};

}  // namespace detail

/// A handle to a running tween or sequence. Copies name the same tween; a default handle, or one
/// whose tween has ended (completed or killed), reads as inactive and ignores every call, so
/// holders never touch a finished tween.
///
/// The setters return the handle for chaining and take effect only before the tween starts
/// (delay and loops also only before it joins a sequence), except the callbacks and the time
/// source, which may be changed at any time:
///   `Tweens::Scale(t, 1.0f, 0.25f).SetEase(Ease::OutBack).SetLink(gameObject()).OnKill(...)`.
class Tween {
public:
    Tween() = default;

    bool IsActive() const;
    /// Active and not paused (also while waiting out its delay).
    bool IsPlaying() const;
    explicit operator bool() const { return IsActive(); }

    void Pause();
    void Play();
    /// Ends the tween; `complete` first sets the end value and delivers `OnComplete`.
    void Kill(bool complete = false);
    /// Jumps to the end, delivers `OnComplete` and ends the tween (same as `Kill(true)`).
    void Complete();
    void MarkKilled(bool notify);
    /// Forgets the tween without touching it.
    void reset() { core.reset(); }

    /// Seconds played since the first loop started (excluding the delay); with `includeLoops`
    /// false, seconds into the current loop.
    float Elapsed(bool includeLoops = true) const;
    /// Seconds of one loop, or of all loops with `includeLoops` (infinity when endless).
    float Duration(bool includeLoops = true) const;
    int CompletedLoops() const;

    Tween& SetDelay(float seconds);
    Tween& SetEase(Ease ease);
    /// `overshootOrAmplitude`: the overshoot of the Back curves, the amplitude of the Elastic ones.
    Tween& SetEase(Ease ease, float overshootOrAmplitude);
    Tween& SetEase(Ease ease, float amplitude, float period);
    /// `count` loops (each restarts from the beginning); -1 repeats until killed.
    Tween& SetLoops(int count);
    /// `unscaledTime` true: advance by real frame time, so the tween runs at timeScale 0.
    Tween& SetUpdate(bool unscaledTime);
    /// Dies with `object` (silently: no callback runs once it is destroyed).
    Tween& SetLink(GameObject* object);
    Tween& SetTarget(Object* object);
    Tween& OnStart(std::function<void()> callback);
    Tween& OnUpdate(std::function<void()> callback);
    /// After each completed loop.
    Tween& OnStepComplete(std::function<void()> callback);
    Tween& OnComplete(std::function<void()> callback);
    /// When the tween ends for any reason except the death of its link or target.
    Tween& OnKill(std::function<void()> callback);

    bool operator==(const Tween& other) const { return Core() == other.Core(); }

protected:
    friend class Sequence;
    friend class TweenManager;
    friend struct Tweens;
    explicit Tween(std::weak_ptr<detail::TweenCore> core) : core(std::move(core)) {}
    /// The tween while it is alive and not killed, else null.
    std::shared_ptr<detail::TweenCore> Live() const;
    detail::TweenCore* Core() const { return core.lock().get(); }

    std::weak_ptr<detail::TweenCore> core;
};

}  // namespace Engine
