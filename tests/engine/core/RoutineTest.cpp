// Routines: when each wait resumes, nesting, ownership, stopping, and failures.

#include <memory>
#include <stdexcept>

#include "CoreTestSupport.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"

namespace {

using namespace Engine;
using CoreTest::Journal;
using CoreTest::Lines;
using CoreTest::LogCapture;
using CoreTest::Probe;
using CoreTest::WorldTest;

/// Sets a flag when destroyed, to see a routine's locals go.
struct Sentinel {
    explicit Sentinel(bool& destroyed) : destroyed(destroyed) {}
    ~Sentinel() { destroyed = true; }
    // Held by reference, so the flag must outlive the routine whose locals include this object.
    bool& destroyed;
};

/// "label:N" lines with N the frame count at the time.
void Mark(Journal& journal, const std::string& label) { journal.Add(label + ":" + std::to_string(Time::frameCount())); }

// The label is taken by value so that the coroutine keeps its own copy. A reference would dangle
// after the first wait, since the temporary string made from a literal is gone once the starting
// statement ends. With frames at 0 the body never waits.
Routine CoNextFrames(Journal& journal, std::string label, int frames) {
    Mark(journal, label + " begin");
    for (int i = 0; i < frames; ++i) {
        co_await NextFrame{};
        Mark(journal, label);
    }
    Mark(journal, label + " end");
}

// The loop has no exit, so the flag can only be set when the suspended routine is destroyed from
// outside.
Routine CoForever(bool& localsDestroyed) {
    Sentinel sentinel(localsDestroyed);
    for (;;) co_await NextFrame{};
}

class RoutineTest : public WorldTest {
protected:
    // Gives the tests the scheduler of the fixture's world, mainly to count the routines still
    // running. Tests that build a local world ask that one instead.
    RoutineScheduler& Routines() { return world.Routines(); }
};

// The body up to its first wait runs before StartRoutine returns, so the journal already has a
// line although no frame has passed.
TEST_F(RoutineTest, TheFirstStepRunsInsideStartRoutine) {
    RoutineHandle handle = StartRoutine(nullptr, CoNextFrames(journal, "r", 1));
    EXPECT_EQ(journal.Take(), (Lines{"r begin:0"}));
    EXPECT_TRUE(handle.IsRunning());
    EXPECT_EQ(Routines().RunningCount(), 1);
}

TEST_F(RoutineTest, ARoutineWithoutWaitsEndsInsideStartRoutine) {
    RoutineHandle handle = StartRoutine(nullptr, CoNextFrames(journal, "r", 0));
    EXPECT_EQ(journal.Take(), (Lines{"r begin:0", "r end:0"}));
    EXPECT_FALSE(handle.IsRunning());
    // A handle whose routine has ended also tests as false, the same as one that was never
    // attached.
    EXPECT_FALSE(handle);
    EXPECT_EQ(Routines().RunningCount(), 0);
}

// Routines resume between Update and LateUpdate. The routine begins during Update of frame 2, just
// before that frame's routine stage, and must still wait for frame 3.
TEST_F(RoutineTest, NextFrameResumesAfterTheNextFramesUpdateNotInTheFrameItWasStarted) {
    Probe* probe = AddProbe(Make("starter"), journal, "probe");
    Step(1);
    // Drops the probe's lines from its first frame so that the expected list starts at frame 2.
    journal.Take();
    probe->onUpdate = [&](Probe& self) {
        self.onUpdate = nullptr;
        StartRoutine(&self, CoNextFrames(journal, "r", 2));
    };
    Step(3);
    EXPECT_EQ(journal.Take(), (Lines{"probe:FixedUpdate", "probe:Update", "r begin:2", "probe:LateUpdate",
                                     "probe:FixedUpdate", "probe:Update", "r:3", "probe:LateUpdate",
                                     "probe:FixedUpdate", "probe:Update", "r:4", "r end:4", "probe:LateUpdate"}));
}

// By LateUpdate the routine stage of frame 1 is already over, so the next chance to resume is in
// frame 2. With frames of 0.01 s the first fixed step falls due in frame 2, so frame 1 has no
// FixedUpdate line.
TEST_F(RoutineTest, ARoutineStartedInLateUpdateResumesInTheNextFrame) {
    Probe* probe = AddProbe(Make("starter"), journal, "probe");
    journal.Take();
    probe->onLateUpdate = [&](Probe& self) {
        self.onLateUpdate = nullptr;
        StartRoutine(&self, CoNextFrames(journal, "r", 1));
    };
    Step(2, 0.01f);
    EXPECT_EQ(journal.Take(), (Lines{"probe:Start", "probe:Update", "probe:LateUpdate", "r begin:1",
                                     "probe:FixedUpdate", "probe:Update", "r:2", "r end:2", "probe:LateUpdate"}));
}

// All four routines end in the same pass. If the scheduler removed a finished one while stepping
// through its list, the next would slip into its place and be skipped, and b or d would resume a
// frame late.
TEST_F(RoutineTest, RoutinesThatEndInAFrameDoNotMakeOthersMissIt) {
    for (const char* label : {"a", "b", "c", "d"}) StartRoutine(nullptr, CoNextFrames(journal, label, 1));
    journal.Take();
    Step(1);
    EXPECT_EQ(journal.Take(), (Lines{"a:1", "a end:1", "b:1", "b end:1", "c:1", "c end:1", "d:1", "d end:1"}));
    EXPECT_EQ(Routines().RunningCount(), 0);
}

Routine CoChild(Journal& journal, int frames) {
    Mark(journal, "child begin");
    for (int i = 0; i < frames; ++i) co_await NextFrame{};
    Mark(journal, "child end");
}

// Waiting on another routine runs it as part of this one. The parent holds no separate handle for
// the child and needs no extra frame to continue after it.
Routine CoParent(Journal& journal, int childFrames) {
    Mark(journal, "parent begin");
    co_await CoChild(journal, childFrames);
    Mark(journal, "parent after child");
    co_await NextFrame{};
    Mark(journal, "parent end");
}

// With n child frames, the parent goes on in frame n, as soon as the child ends, and finishes in
// frame n + 1 after its own wait. For n = 0 the child never waits, so the parent reaches its own
// wait inside StartRoutine.
TEST_F(RoutineTest, ANestedRoutineRunsAtOnceAndItsCallerResumesWhenItEnds) {
    struct Case {
        int childFrames;
        Lines expected;
    };
    const Case cases[] = {
        {0, {"parent begin:0", "child begin:0", "child end:0", "parent after child:0", "parent end:1"}},
        {1, {"parent begin:0", "child begin:0", "child end:1", "parent after child:1", "parent end:2"}},
        {3, {"parent begin:0", "child begin:0", "child end:3", "parent after child:3", "parent end:4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("child waits " + std::to_string(c.childFrames) + " frames");
        Journal journal;  // outlives the world
        // Each case gets a fresh world, so its frame count starts at 0. The routine has no owner
        // and runs in this world, as the frames stepped below show.
        World local;
        RoutineHandle handle = StartRoutine(nullptr, CoParent(journal, c.childFrames));
        // Six frames are more than the longest case needs, which ends in frame 4.
        for (int i = 0; i < 6; ++i) local.Frame(0.02f);
        EXPECT_EQ(journal.lines, c.expected);
        EXPECT_FALSE(handle.IsRunning());
        EXPECT_EQ(local.Routines().RunningCount(), 0);
    }
}

Routine CoLevel(Journal& journal, int depth) {
    Mark(journal, "enter " + std::to_string(depth));
    // The recursion stops at depth 3, which holds the only wait on a frame. The outer levels wait
    // only for the level below.
    if (depth < 3) co_await CoLevel(journal, depth + 1);
    else co_await NextFrame{};
    Mark(journal, "leave " + std::to_string(depth));
}

// One resume at the innermost level must carry through to the outermost. If each caller were
// resumed a frame after its child ended, the leave lines would read 1, 2 and 3.
TEST_F(RoutineTest, NestingSeveralLevelsDeepUnwindsInOneFrame) {
    StartRoutine(nullptr, CoLevel(journal, 1));
    Step(1);
    EXPECT_EQ(journal.Take(), (Lines{"enter 1:0", "enter 2:0", "enter 3:0", "leave 3:1", "leave 2:1", "leave 1:1"}));
}

Routine CoWaitSeconds(Journal& journal, float seconds) {
    co_await WaitSeconds{seconds};
    Mark(journal, "scaled");
}

Routine CoWaitRealtime(Journal& journal, float seconds) {
    co_await WaitSecondsRealtime{seconds};
    Mark(journal, "realtime");
}

// The wait starts in frame 0, so 1 s at 0.02 s a frame ends in frame 50. In the last case each
// frame counts for only 1/3 s, so 2 s take six frames. A wait of 0 s still lasts until frame 1.
TEST_F(RoutineTest, WaitSecondsResumesOnTheFrameItsScaledTimeIsReached) {
    struct Case {
        float seconds;
        float frame;
        int expectedFrame;
    };
    // Cases such as 0.3 s in frames of 0.1 s have no exact float sums, yet they must end in frame
    // 3. Rounding in the added-up time may not cost an extra frame.
    for (Case c : {Case{1.0f, 0.02f, 50}, {1.0f, 1.0f / 60.0f, 60}, {0.5f, 0.125f, 4}, {0.3f, 0.1f, 3},
                   {0.0f, 0.1f, 1}, {2.0f, 1.0f, 6}}) {  // a 1 s frame is cut to 1/3 s
        SCOPED_TRACE("wait " + std::to_string(c.seconds) + " at frames of " + std::to_string(c.frame));
        Journal journal;  // outlives the world
        World local;
        StartRoutine(nullptr, CoWaitSeconds(journal, c.seconds));
        // The limit of 200 frames turns a wait that never ends into a failed comparison instead of
        // a hang.
        for (int i = 0; i < 200 && journal.lines.empty(); ++i) local.Frame(c.frame);
        EXPECT_EQ(journal.lines, (Lines{"scaled:" + std::to_string(c.expectedFrame)}));
    }
}

// Real time passes during the 100 frames at scale zero, so that wait of 0.5 s ends in frame 25.
// Scaled time starts to move only after frame 100 and needs another 25 frames, hence 125.
TEST_F(RoutineTest, WaitSecondsStallsAtTimeScaleZeroButWaitSecondsRealtimeDoesNot) {
    world.clock.timeScale = 0.0f;
    StartRoutine(nullptr, CoWaitSeconds(journal, 0.5f));
    StartRoutine(nullptr, CoWaitRealtime(journal, 0.5f));
    Step(100, 0.02f);
    EXPECT_EQ(journal.Take(), (Lines{"realtime:25"}));
    world.clock.timeScale = 1.0f;
    Step(25, 0.02f);
    EXPECT_EQ(journal.Take(), (Lines{"scaled:125"}));
}

TEST_F(RoutineTest, WaitSecondsRealtimeIgnoresTheTimeScale) {
    world.clock.timeScale = 4.0f;
    StartRoutine(nullptr, CoWaitSeconds(journal, 1.0f));
    StartRoutine(nullptr, CoWaitRealtime(journal, 1.0f));
    Step(60, 0.02f);
    // At scale 4 each frame adds 0.08 s of scaled time. Twelve frames give 0.96 s and the
    // thirteenth passes 1 s, while the realtime wait still needs 50 frames of 0.02 s.
    EXPECT_EQ(journal.Take(), (Lines{"scaled:13", "realtime:50"}));
}

// Taking the predicate by value and moving it into the wait keeps the function alive while the
// routine is suspended. Whatever it captures by reference must still outlive the routine.
Routine CoWaitUntil(Journal& journal, std::function<bool()> predicate) {
    co_await WaitUntil{std::move(predicate)};
    Mark(journal, "until");
}

Routine CoWaitWhile(Journal& journal, std::function<bool()> predicate) {
    co_await WaitWhile{std::move(predicate)};
    Mark(journal, "while");
}

TEST_F(RoutineTest, WaitUntilAndWaitWhileCheckInTheRoutineStageFromTheNextFrame) {
    bool flag = false;
    int checks = 0;
    StartRoutine(nullptr, CoWaitUntil(journal, [&] { ++checks; return flag; }));
    StartRoutine(nullptr, CoWaitWhile(journal, [&] { return !flag; }));
    EXPECT_EQ(checks, 0) << "not checked in the frame it began";
    Step(3);
    // One check for each of frames 1 to 3, and none from the start.
    EXPECT_EQ(checks, 3);
    EXPECT_TRUE(journal.lines.empty());
    Probe* probe = AddProbe(Make("switch"), journal, "switch");
    probe->onUpdate = [&](Probe& self) {
        // The flag changes during Update of frame 5. The routine stage comes later in that frame,
        // so both waits see the change at once and end in frame 5, not 6.
        if (Time::frameCount() == 5) {
            flag = true;
            self.onUpdate = nullptr;
        }
    };
    Step(3);
    EXPECT_EQ(journal.Only("5"), (Lines{"until:5", "while:5"}));
    EXPECT_EQ(Routines().RunningCount(), 0);
}

// A condition that already holds does not let the routine run on at once. The first check still
// comes in frame 1.
TEST_F(RoutineTest, WaitUntilAlreadyTrueStillWaitsForTheNextFrame) {
    StartRoutine(nullptr, CoWaitUntil(journal, [] { return true; }));
    EXPECT_TRUE(journal.lines.empty());
    Step(1);
    EXPECT_EQ(journal.Take(), (Lines{"until:1"}));
}

// Either an object or a component can own a routine, and either can be destroyed at once or
// through the deferred Destroy. In all four cases the routine and its locals must be gone after
// the next frame.
TEST_F(RoutineTest, ARoutineDiesWithItsDestroyedOwnerAndItsLocalsAreDestroyed) {
    struct Case {
        const char* name;
        bool ownerIsObject;
        bool immediate;
    };
    for (Case c : {Case{"component destroyed", false, false}, {"component destroyed at once", false, true},
                   {"object destroyed", true, false}, {"object destroyed at once", true, true}}) {
        SCOPED_TRACE(c.name);
        GameObject* object = Make("owner");
        Probe* probe = AddProbe(object, journal, "owner");
        bool localsDestroyed = false;
        // The cast gives both branches a common type, since GameObject* and Probe* do not convert
        // to each other.
        Object* owner = c.ownerIsObject ? static_cast<Object*>(object) : probe;
        RoutineHandle handle = StartRoutine(owner, CoForever(localsDestroyed));
        Step(2);
        ASSERT_TRUE(handle.IsRunning());
        Object* target = c.ownerIsObject ? static_cast<Object*>(object) : probe;
        if (c.immediate) world.DestroyImmediate(target);
        else world.Destroy(target);
        // Immediate destruction must end the routine before the call returns. For the deferred
        // kind nothing is asserted until a frame has run.
        if (c.immediate) {
            EXPECT_FALSE(handle.IsRunning());
            EXPECT_TRUE(localsDestroyed);
        }
        Step(1);
        EXPECT_FALSE(handle.IsRunning());
        EXPECT_TRUE(localsDestroyed);
        EXPECT_EQ(Routines().RunningCount(), 0);
        // In the component cases the object itself survives, so it is removed here before the next
        // case creates its own.
        if (!c.ownerIsObject) world.DestroyImmediate(object);
    }
}

// Deactivation ends the routine during the SetActive call itself, whether the owner's own object
// or its parent is switched off. Activating it again does not bring the routine back.
TEST_F(RoutineTest, ARoutineDiesWhenItsOwnersObjectIsDeactivated) {
    struct Case {
        const char* name;
        bool deactivateParent;
        bool reactivateInTheSameFrame;
    };
    for (Case c : {Case{"object deactivated", false, false}, {"parent deactivated", true, false},
                   {"deactivated and reactivated before the routine stage", false, true}}) {
        SCOPED_TRACE(c.name);
        GameObject* parent = Make("parent");
        GameObject* object = Make("object", parent);
        Probe* probe = AddProbe(object, journal, "owner");
        bool localsDestroyed = false;
        RoutineHandle handle = StartRoutine(probe, CoForever(localsDestroyed));
        Step(1);
        GameObject* switched = c.deactivateParent ? parent : object;
        switched->SetActive(false);
        EXPECT_FALSE(handle.IsRunning());
        EXPECT_TRUE(localsDestroyed);
        // If owners were checked only in the routine stage, the object would look active again by
        // then and the routine would wrongly survive.
        if (c.reactivateInTheSameFrame) switched->SetActive(true);
        Step(1);
        EXPECT_FALSE(handle.IsRunning());
        switched->SetActive(true);
        Step(1);
        EXPECT_FALSE(handle.IsRunning()) << "a stopped routine does not come back";
        world.DestroyImmediate(parent);
    }
}

// Unlike deactivating the object, disabling the component leaves its routine alone. The probe is
// disabled before the first frame and gets neither Start nor Update, yet the routine still resumes
// in frames 1 to 3.
TEST_F(RoutineTest, DisablingTheOwningComponentDoesNotStopItsRoutine) {
    Probe* probe = AddProbe(Make("owner"), journal, "owner");
    RoutineHandle handle = StartRoutine(probe, CoNextFrames(journal, "r", 3));
    probe->SetEnabled(false);
    Step(4);
    EXPECT_EQ(journal.Take(), (Lines{"owner:Awake", "owner:OnEnable", "r begin:0", "owner:OnDisable", "r:1", "r:2",
                                     "r:3", "r end:3"}));
    EXPECT_FALSE(handle.IsRunning());
}

// The owner counts as inactive both when its own object is switched off and when a parent is, and
// the component and its object are each tried as owner.
TEST_F(RoutineTest, StartingARoutineOnAnInactiveObjectLogsAnErrorAndStartsNothing) {
    struct Case {
        const char* name;
        bool ownerIsObject;
        bool parentInactive;
    };
    for (Case c : {Case{"component on an inactive object", false, false}, {"inactive object", true, false},
                   {"component under an inactive parent", false, true},
                   {"object under an inactive parent", true, true}}) {
        SCOPED_TRACE(c.name);
        GameObject* parent = Make("parent");
        GameObject* object = Make("object", parent);
        Probe* probe = AddProbe(object, journal, "owner");
        (c.parentInactive ? parent : object)->SetActive(false);
        // The capture begins after the setup, so the single expected error belongs to the
        // StartRoutine call.
        LogCapture log;
        Object* owner = c.ownerIsObject ? static_cast<Object*>(object) : probe;
        RoutineHandle handle = StartRoutine(owner, CoNextFrames(journal, "r", 1));
        EXPECT_EQ(log.Count(LogType::Error), 1);
        EXPECT_TRUE(log.Contains(LogType::Error, "inactive"));
        EXPECT_FALSE(handle.IsRunning());
        // Calling the coroutine function only creates the routine. Its body waits for
        // StartRoutine, which is why a refused start can leave no trace in the journal.
        EXPECT_EQ(journal.Count("r begin:0"), 0) << "not even its first step";
        EXPECT_EQ(Routines().RunningCount(), 0);
        world.DestroyImmediate(parent);
    }
}

// Writes the new handle through a reference, which must therefore outlive this routine. The
// assignment happens after StartRoutine returns, when the spawned routine has already run up to
// its first wait.
Routine CoSpawner(Journal& journal, RoutineHandle& spawned) {
    Mark(journal, "spawner begin");
    spawned = StartRoutine(nullptr, CoNextFrames(journal, "spawned", 1));
    Mark(journal, "spawner after start");
    co_await NextFrame{};
    Mark(journal, "spawner end");
}

// The inner start runs like a nested call, so its line falls between the two lines of the spawner.
// In the next frame the two resume in the order in which they were started.
TEST_F(RoutineTest, ARoutineStartedFromARoutineRunsItsFirstStepAtOnce) {
    RoutineHandle spawned;
    Step(1);
    StartRoutine(nullptr, CoSpawner(journal, spawned));
    EXPECT_EQ(journal.Take(), (Lines{"spawner begin:1", "spawned begin:1", "spawner after start:1"}));
    EXPECT_TRUE(spawned.IsRunning());
    Step(1);
    EXPECT_EQ(journal.Take(), (Lines{"spawner end:2", "spawned:2", "spawned end:2"}));
}

Routine CoSpawnDuringResume(Journal& journal, RoutineHandle& spawned) {
    co_await NextFrame{};
    spawned = StartRoutine(nullptr, CoNextFrames(journal, "spawned", 1));
    Mark(journal, "spawner end");
}

// Here the new routine joins while the scheduler is resuming others. It must not be picked up by
// the same pass, otherwise its line would read spawned:1 instead of spawned:2.
TEST_F(RoutineTest, ARoutineStartedDuringTheRoutineStageWaitsForTheNextFrame) {
    RoutineHandle spawned;
    StartRoutine(nullptr, CoSpawnDuringResume(journal, spawned));
    Step(1);
    EXPECT_EQ(journal.Take(), (Lines{"spawned begin:1", "spawner end:1"}));
    Step(1);
    EXPECT_EQ(journal.Take(), (Lines{"spawned:2", "spawned end:2"}));
}

// The routine is suspended when it is stopped, so its locals are destroyed before StopRoutine
// returns and no further frame is needed.
TEST_F(RoutineTest, StopRoutineEndsItAndDestroysItsLocals) {
    bool localsDestroyed = false;
    RoutineHandle handle = StartRoutine(nullptr, CoForever(localsDestroyed));
    Step(2);
    StopRoutine(handle);
    EXPECT_FALSE(handle.IsRunning());
    EXPECT_TRUE(localsDestroyed);
    EXPECT_EQ(Routines().RunningCount(), 0);
    StopRoutine(handle);  // twice is harmless
    // A handle that was never attached to a routine is accepted too and does nothing.
    StopRoutine(RoutineHandle{});
    Step(1);
}

// The routine receives its own handle by reference because that handle does not exist until
// StartRoutine returns.
Routine CoStopsItself(Journal& journal, RoutineHandle& self, bool& localsDestroyed) {
    Sentinel sentinel(localsDestroyed);
    // This wait is needed before the stop. The first step runs inside StartRoutine, when the
    // caller has not yet assigned the handle, so stopping there would act on an empty one.
    co_await NextFrame{};
    Mark(journal, "before stop");
    // A coroutine cannot be destroyed while its own body is executing, so the stop takes effect at
    // the next wait.
    StopRoutine(self);
    Mark(journal, "after stop");  // runs on to its next wait
    co_await NextFrame{};
    Mark(journal, "never");
}

// The code after the stop still runs, so the journal shows both lines in frame 1. The locals go at
// the wait that follows, and the last line of the body is never reached.
TEST_F(RoutineTest, ARoutineThatStopsItselfEndsAtItsNextWait) {
    RoutineHandle handle;
    bool localsDestroyed = false;
    handle = StartRoutine(nullptr, CoStopsItself(journal, handle, localsDestroyed));
    Step(3);
    EXPECT_EQ(journal.Take(), (Lines{"before stop:1", "after stop:1"}));
    EXPECT_FALSE(handle.IsRunning());
    EXPECT_TRUE(localsDestroyed);
}

// The match is on the exact owner. Routines owned by the game object that holds the component are
// not the component's own, so one of those and the one of b remain, which gives a count of 2.
TEST_F(RoutineTest, StopAllRoutinesStopsOnlyThatOwners) {
    Probe* a = AddProbe(Make("a"), journal, "a");
    Probe* b = AddProbe(Make("b"), journal, "b");
    RoutineHandle a1 = StartRoutine(a, CoNextFrames(journal, "a1", 10));
    RoutineHandle a2 = StartRoutine(a, CoNextFrames(journal, "a2", 10));
    RoutineHandle onObject = StartRoutine(a->gameObject(), CoNextFrames(journal, "object", 10));
    RoutineHandle b1 = StartRoutine(b, CoNextFrames(journal, "b1", 10));
    Step(1);
    StopAllRoutines(a);
    EXPECT_FALSE(a1.IsRunning());
    EXPECT_FALSE(a2.IsRunning());
    EXPECT_TRUE(onObject.IsRunning());
    EXPECT_TRUE(b1.IsRunning());
    EXPECT_EQ(Routines().RunningCount(), 2);
}

TEST_F(RoutineTest, StoppingAnotherRoutineFromARoutine) {
    bool victimLocals = false;
    RoutineHandle victim = StartRoutine(nullptr, CoForever(victimLocals));
    // The lambda captures nothing and takes the handle as a parameter. The closure is a temporary
    // that is gone when this statement ends, and captures would go with it, while parameters are
    // kept in the coroutine's own state.
    StartRoutine(nullptr, [](RoutineHandle& target) -> Routine {
        co_await NextFrame{};
        StopRoutine(target);
    }(victim));
    // In this frame the victim is suspended when the other routine stops it, and that routine then
    // ends as well. Both must be gone after one pass, leaving a count of 0.
    Step(1);
    EXPECT_FALSE(victim.IsRunning());
    EXPECT_TRUE(victimLocals);
    EXPECT_EQ(Routines().RunningCount(), 0);
}

// With frames at 0 the exception is thrown in the first step, inside StartRoutine. Otherwise it
// comes from the scheduler's resume in a later frame.
Routine CoThrowAfter(int frames, bool& localsDestroyed) {
    Sentinel sentinel(localsDestroyed);
    for (int i = 0; i < frames; ++i) co_await NextFrame{};
    throw std::runtime_error("routine failed on purpose");
}

// The last line must never run. A failure in the nested routine ends the whole chain instead of
// returning control to the caller.
Routine CoCallsThrower(Journal& journal, bool& localsDestroyed) {
    co_await CoThrowAfter(1, localsDestroyed);
    Mark(journal, "caller resumed");
}

// Wherever the exception starts, it is logged exactly once, does not reach the caller of
// StartRoutine or Frame, and still destroys the routine's locals. An unrelated routine goes on.
TEST_F(RoutineTest, AnExceptionIsLoggedAndEndsOnlyThatRoutine) {
    struct Case {
        const char* name;
        int throwAfterFrames;
        bool nested;
    };
    for (Case c : {Case{"thrown in the first step", 0, false}, {"thrown on a later frame", 2, false},
                   {"thrown in a nested routine", 1, true}}) {
        SCOPED_TRACE(c.name);
        Journal journal;  // these outlive the world
        bool localsDestroyed = false;
        World local;
        LogCapture log;
        GameObject* owner = local.CreateObject("owner");
        RoutineHandle other = StartRoutine(nullptr, CoNextFrames(journal, "other", 5));
        RoutineHandle failing = c.nested ? StartRoutine(owner, CoCallsThrower(journal, localsDestroyed))
                                         : StartRoutine(owner, CoThrowAfter(c.throwAfterFrames, localsDestroyed));
        // Three frames cover the latest throw, which comes in frame 2, and leave the other
        // routine, with its five waits, still running.
        for (int i = 0; i < 3; ++i) local.Frame(0.02f);
        EXPECT_EQ(log.Count(LogType::Exception), 1);
        EXPECT_TRUE(log.Contains(LogType::Exception, "routine failed on purpose"));
        EXPECT_FALSE(failing.IsRunning());
        EXPECT_TRUE(localsDestroyed);
        // The nested throw happens in frame 1, so a wrongly resumed caller would have written
        // exactly this line.
        EXPECT_EQ(journal.Count("caller resumed:1"), 0) << "the caller ends with it";
        EXPECT_TRUE(other.IsRunning());
        EXPECT_EQ(journal.Count("other:3"), 1);
    }
}

// The predicate is first called in the routine stage of frame 1, so the failure arises during a
// frame and not during the start. The other routine must still resume in frame 2.
TEST_F(RoutineTest, AThrowingWaitUntilPredicateEndsThatRoutineOnly) {
    LogCapture log;
    RoutineHandle other = StartRoutine(nullptr, CoNextFrames(journal, "other", 5));
    RoutineHandle failing = StartRoutine(nullptr, CoWaitUntil(journal, []() -> bool {
        throw std::runtime_error("predicate failed");
    }));
    Step(2);
    EXPECT_TRUE(log.Contains(LogType::Exception, "predicate failed"));
    EXPECT_FALSE(failing.IsRunning());
    EXPECT_TRUE(other.IsRunning());
    EXPECT_EQ(journal.Count("other:2"), 1);
}

TEST_F(RoutineTest, EndingTheWorldDestroysTheLocalsOfRunningRoutines) {
    bool worldOwned = false, objectOwned = false;
    {
        // The inner scope ends the world while both flags are still alive, so the sentinels can
        // write to them and the test can read them afterwards.
        World local;
        GameObject* owner = local.CreateObject("owner");
        StartRoutine(nullptr, CoForever(worldOwned));
        StartRoutine(owner, CoForever(objectOwned));
        local.Frame(0.02f);
    }
    EXPECT_TRUE(worldOwned);
    EXPECT_TRUE(objectOwned);
}

// A member coroutine keeps the this pointer, not a copy of the component. Passing the component as
// owner ties the two together, so the routine ends when its component is destroyed and does not
// resume on a dead object.
TEST_F(RoutineTest, ARoutineOwnedByAComponentMayUseItsOwner) {
    class Counter : public Component {
    public:
        int count = 0;
        Routine CoCount(int frames) {
            for (int i = 0; i < frames; ++i) {
                co_await NextFrame{};
                ++count;
            }
        }
    };
    Counter* counter = Make("counter")->AddComponent<Counter>();
    StartRoutine(counter, counter->CoCount(3));
    // Two frames more than needed show that the count stays at 3 once the routine has ended.
    Step(5);
    EXPECT_EQ(counter->count, 3);
}

}  // namespace
