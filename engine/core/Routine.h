#pragma once

#include <functional>
#include <memory>
#include <variant>
#include <vector>

#include "engine/core/Coroutine.h"
#include "engine/core/Ref.h"

namespace Engine {

struct Clock;
class RoutineScheduler;

/// Waits a routine can `co_await`. Each is checked in the frame's routine stage, from the frame
/// after the wait began.
struct NextFrame {};
/// Scaled time.
struct WaitSeconds {
    float seconds;
};
/// Real time, unaffected by timeScale.
struct WaitSecondsRealtime {
    float seconds;
};
struct WaitUntil {
    std::function<bool()> predicate;
};
struct WaitWhile {
    std::function<bool()> predicate;
};

namespace detail {
struct RoutineTask;
}

/// A C++20 coroutine that runs across frames: a function returning `Routine` that co_awaits the
/// waits above or another `Routine` (which runs at once; the caller resumes when it ends).
/// Started with `StartRoutine`; it dies with its owner or as soon as the owner's object is
/// deactivated, and its locals are destroyed then. An exception thrown inside it (or by a
/// WaitUntil / WaitWhile predicate) is logged as an exception and ends that routine only.
class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct promise_type {
        detail::RoutineTask* task = nullptr;
        std::coroutine_handle<> parent;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            void await_suspend(Handle self) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();

        std::suspend_always await_transform(NextFrame);
        std::suspend_always await_transform(WaitSeconds wait);
        std::suspend_always await_transform(WaitSecondsRealtime wait);
        std::suspend_always await_transform(WaitUntil wait);
        std::suspend_always await_transform(WaitWhile wait);
        Routine&& await_transform(Routine&& nested) { return std::move(nested); }
    };

    Routine(Routine&& other) noexcept : handle(other.handle) { other.handle = {}; }
    Routine& operator=(Routine&&) = delete;
    ~Routine();

    // Awaiting a nested routine: it starts now, inside the caller's task.
    bool await_ready() const noexcept { return !handle || handle.done(); }
    void await_suspend(Handle caller) noexcept;
    void await_resume() const noexcept {}

private:
    friend class RoutineScheduler;
    explicit Routine(Handle h) : handle(h) {}
    Handle handle;
};

/// Names a started routine so it can be stopped or asked about.
class RoutineHandle {
public:
    RoutineHandle() = default;
    bool IsRunning() const;
    explicit operator bool() const { return IsRunning(); }

private:
    friend class RoutineScheduler;
    std::weak_ptr<detail::RoutineTask> task;
};

namespace detail {
struct RoutineTask {
    using Wait = std::variant<std::monostate, NextFrame, WaitSeconds, WaitSecondsRealtime, WaitUntil, WaitWhile>;
    Ref<Object> owner;
    bool hasOwner = false;
    Routine::Handle top;
    std::coroutine_handle<> current;
    /// Set by a frame that hands control to `current` (a nested routine starting, or ending
    /// into its caller): the scheduler resumes `current` at once, in the same step.
    bool transfer = false;
    Wait wait;
    int waitFrame = 0;
    double waitStart = 0.0;
    bool finished = false;
    RoutineScheduler* scheduler = nullptr;
};
}  // namespace detail

/// Runs the routines of one world. Owned by the world; reached through the free functions.
class RoutineScheduler {
public:
    explicit RoutineScheduler(const Clock& clock) : clock(clock) {}
    ~RoutineScheduler();

    /// Runs the routine's first step at once. An owner (object or component) whose object is not
    /// active in the hierarchy gets an error and no routine; a null owner ties it to the world.
    RoutineHandle Start(Object* owner, Routine routine);
    void Stop(const RoutineHandle& handle);
    void StopAll(const Object* owner);
    /// The frame's routine stage: resumes every routine whose wait has ended.
    void ResumeReady();
    int RunningCount() const;

private:
    friend struct Routine::promise_type;
    friend class World;
    /// Ends every routine whose owner is gone or inactive (the world calls it on deactivation).
    void DropOrphans();
    /// Ends every routine (the world calls it as it ends).
    void KillAll();
    bool OwnerAlive(const detail::RoutineTask& task) const;
    bool WaitOver(detail::RoutineTask& task) const;
    void Resume(detail::RoutineTask& task);
    void BeginWait(detail::RoutineTask& task, detail::RoutineTask::Wait wait);
    void Kill(detail::RoutineTask& task);
    void Sweep();

    const Clock& clock;
    std::vector<std::shared_ptr<detail::RoutineTask>> tasks;
    bool resuming = false;
};

RoutineHandle StartRoutine(Object* owner, Routine routine);
void StopRoutine(const RoutineHandle& handle);
void StopAllRoutines(const Object* owner);

}  // namespace Engine
