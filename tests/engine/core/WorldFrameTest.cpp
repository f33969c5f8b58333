// The frame: time, fixed steps from an accumulator, time scale, the stage order, and the systems'
// hooks at their stages.

#include "CoreTestSupport.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"

namespace {

using namespace Engine;
using CoreTest::Journal;
using CoreTest::Lines;
using CoreTest::Probe;
using CoreTest::WorldTest;

using WorldFrameTest = WorldTest;

/// Counts physics steps by its FixedUpdate and records what Time says inside each tick.
class Clocked : public Component {
public:
    // A running total, so tests subtract an earlier reading to get the steps of a stretch of
    // frames.
    int fixedUpdates = 0;
    // One entry per call in call order, so the same index in the fixed lists describes one tick,
    // and likewise in the update lists.
    std::vector<float> fixedDeltas, updateDeltas;
    std::vector<bool> fixedFlags, updateFlags;
    std::vector<double> fixedTimes, updateTimes;
    std::vector<int> frameCounts;
    void FixedUpdate() override {
        ++fixedUpdates;
        fixedDeltas.push_back(Time::deltaTime());
        fixedFlags.push_back(Time::inFixedTimeStep());
        fixedTimes.push_back(Time::time());
    }
    void Update() override {
        updateDeltas.push_back(Time::deltaTime());
        updateFlags.push_back(Time::inFixedTimeStep());
        updateTimes.push_back(Time::time());
        frameCounts.push_back(Time::frameCount());
    }
};

/// A system that writes each of its stages into a journal.
class StageSystem : public WorldSystem {
public:
    // The journal is held by reference and must outlive the system; the label tells two systems
    // apart in one shared journal.
    StageSystem(Journal& journal, std::string label) : journal(journal), label(std::move(label)) {}
    Journal& journal;
    std::string label;
    std::vector<float> simulated, animatedScaled, animatedUnscaled;
    void Simulate(float dt) override {
        simulated.push_back(dt);
        journal.Add(label + ":Simulate");
    }
    void ProcessInput() override { journal.Add(label + ":ProcessInput"); }
    void Animate(float dt, float unscaled) override {
        animatedScaled.push_back(dt);
        animatedUnscaled.push_back(unscaled);
        journal.Add(label + ":Animate");
    }
    void Render() override { journal.Add(label + ":Render"); }
};

TEST_F(WorldFrameTest, FixedStepsComeFromAnAccumulator) {
    struct Case {
        const char* name;
        float frame;
        int frames;
        int expectedSteps;
    };
    // The steps are the total time divided by 0.02, rounded down: 0.03 twice is 0.06 and gives 3,
    // a single 0.01 gives none. The 1 s frame counts as 1/3 s, and 0.3333 / 0.02 = 16.67 gives 16.
    // The frame rates must reach a full 50 although 1/60, 1/30 and 1/144 are not exact in binary.
    const Case cases[] = {
        {"60 fps for a second", 1.0f / 60.0f, 60, 50},
        {"30 fps for a second", 1.0f / 30.0f, 30, 50},
        {"144 fps for a second", 1.0f / 144.0f, 144, 50},
        {"one 0.04 s frame", 0.04f, 1, 2},
        {"one 0.02 s frame", 0.02f, 1, 1},
        {"0.02 s frames for a second", 0.02f, 50, 50},
        {"two half steps", 0.01f, 2, 1},
        {"one half step", 0.01f, 1, 0},
        {"0.03 s twice", 0.03f, 2, 3},
        {"a long frame is cut to 1/3 s", 1.0f, 1, 16},
        {"no time", 0.0f, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh world per case starts with an empty accumulator; in a shared one the 0.01 s left
        // by the single half step would count towards the next case.
        World local;
        Clocked* clocked = local.CreateObject("clocked")->AddComponent<Clocked>();
        for (int i = 0; i < c.frames; ++i) local.Frame(c.frame);
        EXPECT_EQ(clocked->fixedUpdates, c.expectedSteps);
    }
}

TEST_F(WorldFrameTest, TheAccumulatorCarriesTheRemainderToLaterFrames) {
    Clocked* clocked = Make("clocked")->AddComponent<Clocked>();
    std::vector<int> stepsPerFrame;
    for (int i = 0; i < 6; ++i) {
        int before = clocked->fixedUpdates;
        Step(1, 0.015f);
        stepsPerFrame.push_back(clocked->fixedUpdates - before);
    }
    // 0.015, 0.030, 0.045, 0.060, 0.075, 0.090 accumulated: steps at 0.02, 0.04, 0.06, 0.08.
    EXPECT_EQ(stepsPerFrame, (std::vector<int>{0, 1, 1, 1, 0, 1}));
}

TEST_F(WorldFrameTest, DeltaTimeIsCappedAndScaled) {
    struct Case {
        float elapsed;
        float timeScale;
        float expectedDelta;
        float expectedUnscaled;
    };
    // The cap comes before the scale and touches only scaled time: 1 s at half scale is cut to 1/3
    // and halved to 1/6, while the unscaled delta stays 1. A negative elapsed time counts as zero
    // on both clocks.
    for (Case c : {Case{0.02f, 1.0f, 0.02f, 0.02f}, {1.0f, 1.0f, 1.0f / 3.0f, 1.0f}, {0.1f, 0.5f, 0.05f, 0.1f},
                   {1.0f, 0.5f, 1.0f / 6.0f, 1.0f}, {0.1f, 0.0f, 0.0f, 0.1f}, {-1.0f, 1.0f, 0.0f, 0.0f}}) {
        SCOPED_TRACE("elapsed " + std::to_string(c.elapsed) + " scale " + std::to_string(c.timeScale));
        world.clock.timeScale = c.timeScale;
        world.Frame(c.elapsed);
        EXPECT_FLOAT_EQ(world.clock.deltaTime, c.expectedDelta);
        EXPECT_FLOAT_EQ(world.clock.unscaledDeltaTime, c.expectedUnscaled);
        EXPECT_FLOAT_EQ(Time::deltaTime(), c.expectedDelta);
        EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), c.expectedUnscaled);
    }
}

TEST_F(WorldFrameTest, TimeScaleZeroStopsPhysicsAndScaledTimeButNotUnscaledTime) {
    Clocked* clocked = Make("clocked")->AddComponent<Clocked>();
    Step(10, 0.02f);
    double timeBefore = Time::time(), fixedBefore = Time::fixedTime();
    double unscaledBefore = Time::unscaledTime(), realBefore = Time::realtimeSinceStartup();
    int stepsBefore = clocked->fixedUpdates;

    Time::SetTimeScale(0.0f);
    EXPECT_EQ(Time::timeScale(), 0.0f);
    // 25 frames of 0.02 s are 0.5 s of unscaled time, and with the ten before them make the 35
    // frames counted below.
    Step(25, 0.02f);
    EXPECT_EQ(clocked->fixedUpdates, stepsBefore);
    EXPECT_EQ(Time::time(), timeBefore);
    EXPECT_EQ(Time::fixedTime(), fixedBefore);
    EXPECT_NEAR(Time::unscaledTime() - unscaledBefore, 0.5, 1e-5);
    EXPECT_NEAR(Time::realtimeSinceStartup() - realBefore, 0.5, 1e-5);
    EXPECT_EQ(Time::frameCount(), 35);
    EXPECT_EQ(clocked->updateDeltas.back(), 0.0f);  // Update still runs, with no time passing

    Time::SetTimeScale(0.5f);
    Step(10, 0.04f);  // 0.02 s of scaled time per frame
    // Ten frames of 0.02 s scaled give ten steps: the halt banked no time to be caught up
    // afterwards.
    EXPECT_EQ(clocked->fixedUpdates, stepsBefore + 10);
    EXPECT_NEAR(Time::time() - timeBefore, 0.2, 1e-5);
}

TEST_F(WorldFrameTest, APauseHoldsScaledTimeStillWhateverTheScaleAndKeepsTheScaleForAfter) {
    Clocked* clocked = Make("clocked")->AddComponent<Clocked>();
    for (float scale : {1.0f, 0.25f, 2.0f}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        Time::SetTimeScale(scale);
        Time::SetPaused(true);
        const double timeBefore = Time::time(), unscaledBefore = Time::unscaledTime();
        const int stepsBefore = clocked->fixedUpdates;
        Step(10, 0.02f);
        EXPECT_EQ(clocked->fixedUpdates, stepsBefore);
        EXPECT_EQ(Time::time(), timeBefore);
        EXPECT_EQ(clocked->updateDeltas.back(), 0.0f);
        EXPECT_NEAR(Time::unscaledTime() - unscaledBefore, 0.2, 1e-5);
        EXPECT_EQ(Time::timeScale(), scale) << "a slow motion running under the pause keeps its scale";

        Time::SetPaused(false);
        EXPECT_FALSE(Time::paused());
        // The first frame after the pause uses the kept scale at once: 0.02, 0.005 and 0.04 s for
        // the three scales.
        Step(1, 0.02f);
        EXPECT_FLOAT_EQ(clocked->updateDeltas.back(), 0.02f * scale);
    }
}

TEST_F(WorldFrameTest, NegativeTimeScaleReadsAsZero) {
    Time::SetTimeScale(-2.0f);
    EXPECT_EQ(Time::timeScale(), 0.0f);
}

TEST_F(WorldFrameTest, FrameCountTimeAndRealtimeAdvance) {
    Clocked* clocked = Make("clocked")->AddComponent<Clocked>();
    EXPECT_EQ(Time::frameCount(), 0);
    // 0.25 is exact in binary and lies under the 1/3 s cap, so the sums and the recorded times can
    // be compared without a tolerance.
    Step(3, 0.25f);
    EXPECT_EQ(Time::frameCount(), 3);
    // The count goes up before Update runs, so the first Update reads 1, not 0.
    EXPECT_EQ(clocked->frameCounts, (std::vector<int>{1, 2, 3}));
    EXPECT_DOUBLE_EQ(Time::time(), 0.75);
    EXPECT_DOUBLE_EQ(Time::unscaledTime(), 0.75);
    EXPECT_DOUBLE_EQ(Time::realtimeSinceStartup(), 0.75);
    EXPECT_EQ(clocked->updateTimes, (std::vector<double>{0.25, 0.5, 0.75}));  // at the start of each frame
    EXPECT_NEAR(Time::fixedTime(), 0.74, 1e-6);  // 37 whole steps
}

TEST_F(WorldFrameTest, InsideAFixedStepDeltaTimeReadsTheFixedStep) {
    Clocked* clocked = Make("clocked")->AddComponent<Clocked>();
    Step(1, 0.25f);  // 12 steps
    ASSERT_EQ(clocked->fixedUpdates, 12);
    for (float dt : clocked->fixedDeltas) EXPECT_FLOAT_EQ(dt, 0.02f);
    for (bool flag : clocked->fixedFlags) EXPECT_TRUE(flag);
    // Time moves on before the tick is called: the first tick reads 0.02 and the twelfth 0.24,
    // though the frame itself is 0.25 s long.
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(clocked->fixedTimes[static_cast<std::size_t>(i)], 0.02 * (i + 1), 1e-6);
    ASSERT_EQ(clocked->updateDeltas.size(), 1u);
    EXPECT_FLOAT_EQ(clocked->updateDeltas[0], 0.25f);
    EXPECT_FALSE(clocked->updateFlags[0]);
    EXPECT_FALSE(Time::inFixedTimeStep());
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.02f);
}

TEST_F(WorldFrameTest, StagesRunInArchitectureOrder) {
    // The fixture's world is headless, which would leave Render out of the order.
    world.headless = false;
    AddProbe(Make("component"), journal, "component");
    world.AddSystem<StageSystem>(journal, "system");
    // The journal is passed as an argument, not captured: the lambda object dies at the end of
    // this statement, while the coroutine keeps its parameters and goes on using them at later
    // resumes.
    StartRoutine(nullptr, [](Journal& j) -> Routine {
        for (;;) {
            co_await NextFrame{};
            j.Add("routine:Resume");
        }
    }(journal));
    // One frame runs first and its lines are dropped, so that one-time work such as Start does not
    // mix with the recurring stages checked below.
    Step(1);
    journal.Take();

    // 0.04 s holds two steps, which shows that components and systems alternate within each step
    // instead of one group running all its steps first.
    Step(1, 0.04f);
    EXPECT_EQ(journal.Take(), (Lines{"component:FixedUpdate", "system:Simulate", "component:FixedUpdate",
                                     "system:Simulate", "system:ProcessInput", "component:Update", "routine:Resume",
                                     "system:Animate", "component:LateUpdate", "system:Render"}));
}

TEST_F(WorldFrameTest, AHeadlessWorldDoesNotRender) {
    EXPECT_TRUE(world.headless);
    world.AddSystem<StageSystem>(journal, "system");
    // Half a fixed step: Simulate is missing because no step is due, Render because the world is
    // headless.
    Step(1, 0.01f);
    EXPECT_EQ(journal.Take(), (Lines{"system:ProcessInput", "system:Animate"}));
}

TEST_F(WorldFrameTest, SystemsRunInRegistrationOrderAndGetTheirTimes) {
    auto& first = world.AddSystem<StageSystem>(journal, "first");
    auto& second = world.AddSystem<StageSystem>(journal, "second");
    world.clock.timeScale = 0.5f;
    // 0.04 s at half scale is 0.02 s, exactly one step. Halving a float is exact here, so the
    // recorded values can be compared with ==.
    Step(1, 0.04f);
    EXPECT_EQ(journal.Take(), (Lines{"first:Simulate", "second:Simulate", "first:ProcessInput", "second:ProcessInput",
                                     "first:Animate", "second:Animate"}));
    EXPECT_EQ(first.simulated, (std::vector<float>{0.02f}));
    EXPECT_EQ(second.animatedScaled, (std::vector<float>{0.02f}));
    EXPECT_EQ(second.animatedUnscaled, (std::vector<float>{0.04f}));
    EXPECT_EQ(world.GetSystem<StageSystem>(), &first);
    EXPECT_EQ(world.GetSystem<WorldSystem>(), nullptr);  // by exact type
}

TEST_F(WorldFrameTest, ComponentsThatNeverTickAreStillStarted) {
    // Overrides no tick, so a world that started only the components it has to tick would miss it.
    struct Quiet : Component {
        explicit Quiet(Journal& j) : journal(j) {}
        Journal& journal;
        void Start() override { journal.Add("quiet:Start"); }
    };
    Make("quiet")->AddComponent<Quiet>(journal);
    Step(3);
    EXPECT_EQ(journal.Take(), (Lines{"quiet:Start"}));
}

TEST_F(WorldFrameTest, ConstructingAWorldMakesItCurrentUntilItEnds) {
    EXPECT_TRUE(World::HasCurrent());
    EXPECT_EQ(&World::Current(), &world);
    {
        // The newest world takes over as current, and its end at the closing brace hands the place
        // back.
        World inner;
        EXPECT_EQ(&World::Current(), &inner);
        // Running a frame of another world makes that one current for the frame only.
        world.Frame(0.02f);
        EXPECT_EQ(&World::Current(), &inner);
    }
    EXPECT_EQ(&World::Current(), &world);
}

TEST_F(WorldFrameTest, WorldsThatEndOutOfOrderLeaveTheRightOneCurrent) {
    auto first = std::make_unique<World>();
    auto second = std::make_unique<World>();
    // The older world ends while a newer one is current, which must not disturb the newer. When
    // that one ends too, the place must fall to the fixture's world and not to the one already
    // gone.
    first.reset();
    EXPECT_EQ(&World::Current(), second.get());
    second.reset();
    EXPECT_EQ(&World::Current(), &world);
}

TEST_F(WorldFrameTest, DuringAFrameTheRunningWorldIsCurrent) {
    // Built after the fixture's world and therefore current until Frame switches; without it the
    // check inside Update would hold even if Frame switched nothing.
    World other;
    GameObject* object = world.CreateObject("object");
    Probe* probe = object->AddComponent<Probe>(&journal, "p");
    World* seen = nullptr;
    probe->onUpdate = [&](Probe&) { seen = &World::Current(); };
    world.Frame(0.02f);
    EXPECT_EQ(seen, &world);
    EXPECT_EQ(&World::Current(), &other);
}

}  // namespace
