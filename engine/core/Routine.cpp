#include "engine/core/Routine.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace Engine {

void Routine::promise_type::FinalAwaiter::await_suspend(Handle self) noexcept {
    promise_type& promise = self.promise();
    detail::RoutineTask* task = promise.task;
    if (promise.parent && task && !task->finished) {
        task->current = promise.parent;
        task->transfer = true;
        return;
    }
    if (task) task->finished = true;
}

void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Exception(e, task && task->hasOwner ? task->owner.get() : nullptr);
    } catch (...) {
        Log::Exception("unknown exception in a routine", "", nullptr);
    }
    // An exception ends the whole routine, callers included.
    if (task) task->finished = true;
}

std::suspend_always Routine::promise_type::await_transform(NextFrame wait) {
    task->scheduler->BeginWait(*task, wait);
    return {};
}
std::suspend_always Routine::promise_type::await_transform(WaitSeconds wait) {
    task->scheduler->BeginWait(*task, wait);
    return {};
}
std::suspend_always Routine::promise_type::await_transform(WaitSecondsRealtime wait) {
    task->scheduler->BeginWait(*task, wait);
    return {};
}
std::suspend_always Routine::promise_type::await_transform(WaitUntil wait) {
    task->scheduler->BeginWait(*task, std::move(wait));
    return {};
}
std::suspend_always Routine::promise_type::await_transform(WaitWhile wait) {
    task->scheduler->BeginWait(*task, std::move(wait));
    return {};
}

Routine::~Routine() {
    if (handle) handle.destroy();
}

void Routine::await_suspend(Handle caller) noexcept {
    promise_type& child = handle.promise();
    child.parent = caller;
    child.task = caller.promise().task;
    child.task->current = handle;
    child.task->transfer = true;
}

bool RoutineHandle::IsRunning() const {
    auto locked = task.lock();
    return locked && !locked->finished;
}

RoutineScheduler::~RoutineScheduler() { KillAll(); }

void RoutineScheduler::KillAll() {
    // Taken out first: the locals' destructors may start or stop routines while this runs.
    auto all = std::move(tasks);
    tasks.clear();
    for (auto& task : all) Kill(*task);
}

void RoutineScheduler::DropOrphans() {
    if (!resuming) {
        Sweep();
        return;
    }
    // Inside a routine step nothing may be destroyed yet; the end of the step sweeps them.
    for (auto& task : tasks)
        if (!task->finished && !OwnerAlive(*task)) task->finished = true;
}

RoutineHandle RoutineScheduler::Start(Object* owner, Routine routine) {
    RoutineHandle result;
    if (!routine.handle) return result;
    const GameObject* object = dynamic_cast<GameObject*>(owner);
    if (auto* component = dynamic_cast<Component*>(owner)) object = component->gameObject();
    if (object && !object->activeInHierarchy()) {
        Log::Error("Routine couldn't be started because the game object '" + object->name + "' is inactive", owner);
        return result;
    }
    auto task = std::make_shared<detail::RoutineTask>();
    task->owner = Ref<Object>(owner);
    task->hasOwner = owner != nullptr;
    task->scheduler = this;
    task->top = routine.handle;
    task->current = routine.handle;
    routine.handle.promise().task = task.get();
    routine.handle = {};  // the task owns the frame now
    tasks.push_back(task);
    result.task = task;
    Resume(*task);
    return result;
}

void RoutineScheduler::Stop(const RoutineHandle& handle) {
    if (auto task = handle.task.lock()) task->finished = true;
    if (!resuming) Sweep();
}

void RoutineScheduler::StopAll(const Object* owner) {
    for (auto& task : tasks)
        if (task->hasOwner && task->owner.get() == owner) task->finished = true;
    if (!resuming) Sweep();
}

int RoutineScheduler::RunningCount() const {
    return static_cast<int>(std::count_if(tasks.begin(), tasks.end(), [](const auto& t) { return !t->finished; }));
}

bool RoutineScheduler::OwnerAlive(const detail::RoutineTask& task) const {
    if (!task.hasOwner) return true;
    Object* owner = task.owner.get();
    if (!owner) return false;
    if (auto* component = dynamic_cast<Component*>(owner)) return component->gameObject()->activeInHierarchy();
    if (auto* object = dynamic_cast<GameObject*>(owner)) return object->activeInHierarchy();
    return true;
}

void RoutineScheduler::BeginWait(detail::RoutineTask& task, detail::RoutineTask::Wait wait) {
    task.wait = std::move(wait);
    task.waitFrame = clock.frameCount;
    task.waitStart = std::holds_alternative<WaitSecondsRealtime>(task.wait) ? clock.realtimeSinceStartup : clock.time;
}

bool RoutineScheduler::WaitOver(detail::RoutineTask& task) const {
    if (clock.frameCount <= task.waitFrame) return false;
    // Sums of a fixed frame time drift by a few ulps; without the slack a 1 s wait at 0.02 s
    // frames would end one frame late half of the time.
    constexpr double kSlack = 1e-6;
    return std::visit(
        [&](auto& wait) -> bool {
            using W = std::decay_t<decltype(wait)>;
            if constexpr (std::is_same_v<W, WaitSeconds>) return clock.time + kSlack >= task.waitStart + wait.seconds;
            else if constexpr (std::is_same_v<W, WaitSecondsRealtime>)
                return clock.realtimeSinceStartup + kSlack >= task.waitStart + wait.seconds;
            else if constexpr (std::is_same_v<W, WaitUntil>) return wait.predicate();
            else if constexpr (std::is_same_v<W, WaitWhile>) return !wait.predicate();
            else return true;
        },
        task.wait);
}

void RoutineScheduler::Resume(detail::RoutineTask& task) {
    task.wait = std::monostate{};
    bool outer = !resuming;
    resuming = true;
    // A trampoline rather than symmetric transfer: a frame that passes control on suspends back
    // here and the next one runs from this loop, so no target needs guaranteed tail calls.
    do {
        task.transfer = false;
        task.current.resume();
    } while (task.transfer);
    if (task.top.done()) task.finished = true;
    if (outer) {
        resuming = false;
        Sweep();
    }
}

void RoutineScheduler::ResumeReady() {
    // Routines started while this runs have had their first step and wait for a later frame.
    // Nothing is swept until the end, so the indices stay put while routines finish.
    bool outer = !resuming;
    resuming = true;
    std::size_t count = tasks.size();
    for (std::size_t i = 0; i < count; ++i) {
        auto task = tasks[i];
        if (task->finished) continue;
        if (!OwnerAlive(*task)) {
            task->finished = true;
            continue;
        }
        bool over = false;
        try {
            over = WaitOver(*task);
        } catch (const std::exception& e) {
            Log::Exception(e, task->hasOwner ? task->owner.get() : nullptr);
            task->finished = true;
        } catch (...) {
            Log::Exception("unknown exception in a routine's wait", "", task->hasOwner ? task->owner.get() : nullptr);
            task->finished = true;
        }
        if (over) Resume(*task);
    }
    if (outer) {
        resuming = false;
        Sweep();
    }
}

void RoutineScheduler::Kill(detail::RoutineTask& task) {
    task.finished = true;
    if (task.top) {
        // Destroying the outermost frame destroys the nested routines it holds.
        task.top.destroy();
        task.top = {};
    }
}

void RoutineScheduler::Sweep() {
    for (auto& task : tasks)
        if (!task->finished && !OwnerAlive(*task)) task->finished = true;
    auto dead = std::stable_partition(tasks.begin(), tasks.end(), [](const auto& t) { return !t->finished; });
    std::vector<std::shared_ptr<detail::RoutineTask>> finished(std::make_move_iterator(dead),
                                                               std::make_move_iterator(tasks.end()));
    tasks.erase(dead, tasks.end());
    // Killing runs destructors of the routines' locals, which may start or stop routines.
    for (auto& task : finished) Kill(*task);
}

RoutineHandle StartRoutine(Object* owner, Routine routine) {
    return World::Current().Routines().Start(owner, std::move(routine));
}

void StopRoutine(const RoutineHandle& handle) { World::Current().Routines().Stop(handle); }

void StopAllRoutines(const Object* owner) { World::Current().Routines().StopAll(owner); }

}  // namespace Engine
