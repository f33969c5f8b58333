#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/tween/Tween.h"

namespace Engine {

namespace detail {

/// A timeline of tweens and callbacks placed at fixed times. It is itself a tween: one loop of it
/// plays its timeline once, the sequence's ease (Linear unless set) maps its clock onto the
/// timeline, and restarting a loop puts every child back to its start.
class SequenceCore final : public TweenCore {
public:
    struct Entry {
        double time = 0.0;                  ///< seconds into the timeline
        std::shared_ptr<TweenCore> tween;   ///< null for a callback
        std::function<void()> callback;
        bool fired = false;                 ///< callback delivered in the current loop
    };

    std::vector<Entry> entries;
    double lastTweenTime = 0.0;  ///< where `Join` places its tween

protected:
    void Startup() override;
    void Render(double loopTime) override;
    void Rewind() override;
    void OnKilled(bool notify) override;

private:
    /// Brings every child up to `time`, stopping at the entry `stopAt` when one is given.
    void RenderChildren(double time, const Entry* stopAt = nullptr);
};

}  // namespace detail

/// A handle to a sequence: built with `Append`, `Join`, `Insert` and the callback and interval
/// variants before it starts (the frame after it was created, or after its delay), then played
/// like any tween. Tweens added to it leave the manager and follow the sequence's clock, so
/// their own delay shifts them within the timeline and their time source and pause are ignored.
///
/// `Tweens::CreateSequence().Append(grow).AppendInterval(0.3f).AppendCallback(depart).Append(fly)`
class Sequence : public Tween {
public:
    Sequence() = default;

    /// Adds the tween at the current end of the timeline.
    Sequence& Append(const Tween& tween);
    /// Adds the tween at the start time of the tween added last, so both run together.
    Sequence& Join(const Tween& tween);
    /// Adds the tween at `atTime` seconds; the timeline grows when it ends later.
    Sequence& Insert(float atTime, const Tween& tween);
    /// Adds `seconds` of nothing at the end.
    Sequence& AppendInterval(float seconds);
    /// Calls `callback` at the current end of the timeline.
    Sequence& AppendCallback(std::function<void()> callback);
    /// Calls `callback` when the timeline reaches `atTime` seconds.
    Sequence& InsertCallback(float atTime, std::function<void()> callback);

    // The tween settings, returning the sequence for chaining.
    Sequence& SetDelay(float seconds) { Tween::SetDelay(seconds); return *this; }
    Sequence& SetEase(Ease ease) { Tween::SetEase(ease); return *this; }
    Sequence& SetEase(Ease ease, float overshootOrAmplitude) { Tween::SetEase(ease, overshootOrAmplitude); return *this; }
    Sequence& SetEase(Ease ease, float amplitude, float period) { Tween::SetEase(ease, amplitude, period); return *this; }
    Sequence& SetLoops(int count) { Tween::SetLoops(count); return *this; }
    Sequence& SetUpdate(bool unscaledTime) { Tween::SetUpdate(unscaledTime); return *this; }
    Sequence& SetLink(GameObject* object) { Tween::SetLink(object); return *this; }
    Sequence& SetTarget(Object* object) { Tween::SetTarget(object); return *this; }
    Sequence& OnStart(std::function<void()> callback) { Tween::OnStart(std::move(callback)); return *this; }
    Sequence& OnUpdate(std::function<void()> callback) { Tween::OnUpdate(std::move(callback)); return *this; }
    Sequence& OnStepComplete(std::function<void()> callback) { Tween::OnStepComplete(std::move(callback)); return *this; }
    Sequence& OnComplete(std::function<void()> callback) { Tween::OnComplete(std::move(callback)); return *this; }
    Sequence& OnKill(std::function<void()> callback) { Tween::OnKill(std::move(callback)); return *this; }

private:
    friend struct Tweens;
    explicit Sequence(std::weak_ptr<detail::TweenCore> core) : Tween(std::move(core)) {}
    /// The sequence while it may still be built, else null (with an error logged).
    detail::SequenceCore* Editable(const char* operation) const;
    void Add(double time, const Tween& tween, const char* operation);
    void AddCallback(double time, std::function<void()> callback, const char* operation);
};

}  // namespace Engine
