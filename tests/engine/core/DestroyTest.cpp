// Destroy: deferred to the flush points, delayed in scaled time, DestroyImmediate, children with
// their parent, and Ref<T> reading as empty only once the target is really gone.

#include "CoreTestSupport.h"

namespace {

using namespace Engine;
using CoreTest::Journal;
using CoreTest::Lines;
using CoreTest::LogCapture;
using CoreTest::Probe;
using CoreTest::WorldTest;

using DestroyTest = WorldTest;

/// Records, at each stage of the frame, whether a watched reference is still alive.
class Watcher : public Component {
public:
    // A Ref and not a plain pointer, because the hooks go on reading it after the target has been
    // destroyed.
    Ref<Object> watched;
    std::vector<std::string> seen;
    void FixedUpdate() override { seen.push_back(std::string("FixedUpdate:") + (watched ? "alive" : "gone")); }
    void Update() override { seen.push_back(std::string("Update:") + (watched ? "alive" : "gone")); }
    void LateUpdate() override { seen.push_back(std::string("LateUpdate:") + (watched ? "alive" : "gone")); }
};

/// A physics stand-in: its step's reports run in Simulate, before that step's flush.
class StepReporter : public WorldSystem {
public:
    // May be left empty; Simulate tests it first, since calling an empty std::function throws.
    std::function<void()> onSimulate;
    void Simulate(float) override {
        if (onSimulate) onSimulate();
    }
};

// Frames of 0.01 s are half a fixed step, so the first has no FixedUpdate and the second has one.
// That puts the whole first frame between the request and the flush in view.
TEST_F(DestroyTest, DestroyInUpdateTakesEffectAfterLateUpdate) {
    GameObject* target = Make("target");
    Probe* killer = AddProbe(Make("killer"), journal, "killer");
    Watcher* watcher = Make("watcher")->AddComponent<Watcher>();
    watcher->watched = target;
    Ref<GameObject> ref(target);
    killer->onUpdate = [&](Probe& self) {
        // Cleared so that the second frame does not ask again with a pointer to an object that is
        // gone by then.
        self.onUpdate = nullptr;
        world.Destroy(target);
        EXPECT_TRUE(ref) << "still usable until the flush";
        EXPECT_TRUE(target->IsMarkedForDestroy());
    };
    Step(1, 0.01f);
    EXPECT_EQ(watcher->seen, (Lines{"Update:alive", "LateUpdate:alive"}));
    EXPECT_FALSE(ref);
    Step(1, 0.01f);
    EXPECT_EQ(watcher->seen, (Lines{"Update:alive", "LateUpdate:alive", "FixedUpdate:gone", "Update:gone",
                                    "LateUpdate:gone"}));
}

TEST_F(DestroyTest, DestroyInAPhysicsStepTakesEffectAfterThatStepsReports) {
    GameObject* target = Make("target");
    Ref<GameObject> ref(target);
    Probe* killer = AddProbe(Make("killer"), journal, "killer");
    auto& physics = world.AddSystem<StepReporter>();
    std::vector<std::string> reports;
    int step = 0;
    killer->onFixedUpdate = [&](Probe&) {
        // The count keeps the second physics step from passing on `target`, which the flush after
        // the first step has already destroyed.
        if (++step == 1) world.Destroy(target);
    };
    physics.onSimulate = [&] { reports.push_back(ref ? "alive" : "gone"); };
    // Created after the killer, so it ticks after it: its first \"FixedUpdate:alive\" is recorded
    // when the destroy has already been asked for.
    Watcher* watcher = Make("watcher")->AddComponent<Watcher>();
    watcher->watched = target;
    Step(1, 0.04f);  // two physics steps
    // The first step's report still finds the target and the second step's does not, so a flush
    // lies between the two steps of one frame.
    EXPECT_EQ(reports, (Lines{"alive", "gone"}));
    EXPECT_EQ(watcher->seen, (Lines{"FixedUpdate:alive", "FixedUpdate:gone", "Update:gone", "LateUpdate:gone"}));
}

TEST_F(DestroyTest, ADelayedDestroyWaitsForScaledTime) {
    struct Case {
        float delay;
        float frame;
        int expectedFrame;  ///< the frame after which it is gone
    };
    // The destroy falls in the first frame whose scaled time reaches the delay: 0.5 / 0.125 is 4
    // frames, and 0.25 at 0.1 a frame needs 3, since two reach only 0.2. No delay still takes one
    // frame, for the flush.
    for (Case c : {Case{0.5f, 0.125f, 4}, {1.0f, 0.02f, 50}, {0.25f, 0.1f, 3}, {0.0f, 0.1f, 1}}) {
        SCOPED_TRACE("delay " + std::to_string(c.delay) + " frame " + std::to_string(c.frame));
        // A world for each case, so its time starts from zero and nothing pending from another
        // case can interfere.
        World local;
        GameObject* target = local.CreateObject("target");
        Ref<GameObject> ref(target);
        local.Destroy(target, c.delay);
        EXPECT_EQ(target->IsMarkedForDestroy(), c.delay <= 0.0f) << "only an undelayed destroy marks at once";
        int frame = 0;
        // The limit turns a destroy that does not come into a failed comparison instead of an
        // endless loop.
        while (ref && frame < 1000) {
            local.Frame(c.frame);
            ++frame;
        }
        EXPECT_EQ(frame, c.expectedFrame);
    }
}

TEST_F(DestroyTest, ADelayedDestroyCountsScaledTimeAndStallsWhileTimeIsStopped) {
    world.clock.timeScale = 0.5f;
    Step(10, 0.1f);  // scaled time 0.5 s, real time 1 s
    GameObject* target = Make("target");
    Ref<GameObject> ref(target);
    // Asked for at 0.5 s of scaled time, so due at 1.0 s. The real time that has passed is already
    // 1 s, so comparing the due time with the wrong clock would destroy the target too early.
    world.Destroy(target, 0.5f);
    world.clock.timeScale = 0.0f;
    Step(20, 0.1f);
    EXPECT_TRUE(ref) << "no scaled time has passed";
    world.clock.timeScale = 0.5f;
    Step(3, 0.25f);  // 0.375 s of scaled time
    EXPECT_TRUE(ref);
    Step(1, 0.25f);  // 0.5 s
    EXPECT_FALSE(ref);
}

TEST_F(DestroyTest, DestroysDueTogetherGoInTheOrderTheyWereAskedFor) {
    // Makes an object whose probe carries the same name, so the OnDestroy lines in the journal
    // show which object went when.
    auto target = [&](const char* name) {
        GameObject* object = Make(name);
        object->AddComponent<Probe>(&journal, name);
        return object;
    };
    // Created first but asked for third, so that order of creation and order of request cannot be
    // mistaken for each other.
    GameObject* late = target("late");
    world.Destroy(target("third"), 0.3f);
    world.Destroy(late, 0.9f);
    world.Destroy(target("first"), 0.2f);
    world.Destroy(target("now"), 0.0f);
    world.Destroy(target("second"), 0.1f);
    Step(1, 0.05f);
    EXPECT_EQ(journal.Only("OnDestroy"), Lines({"now:OnDestroy"}));
    journal.Take();
    // Time is now 0.35 s, past the delays 0.3, 0.2 and 0.1 at once. They go in the order of the
    // calls, not by the shorter delay.
    Step(1, 0.3f);
    EXPECT_EQ(journal.Only("OnDestroy"), Lines({"third:OnDestroy", "first:OnDestroy", "second:OnDestroy"}));
    journal.Take();
    // Two more frames reach 0.95 s, which passes the 0.9 s delay of the last one.
    Step(2, 0.3f);
    EXPECT_EQ(journal.Only("OnDestroy"), Lines({"late:OnDestroy"}));
}

TEST_F(DestroyTest, DestroyImmediateRemovesAtOnce) {
    GameObject* target = Make("target");
    AddProbe(target, journal, "target");
    Ref<GameObject> ref(target);
    // The transform is a component of the object and must go with it, so a reference to it has to
    // read as empty too.
    Ref<Transform> transformRef(target->transform());
    // Drops the Awake and OnEnable lines from adding the probe, leaving only what the destroy
    // delivers.
    journal.Take();
    world.DestroyImmediate(target);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(transformRef);
    EXPECT_EQ(journal.Take(), (Lines{"target:OnDisable", "target:OnDestroy"}));
    EXPECT_EQ(world.ObjectCount(), 0);
    EXPECT_TRUE(world.Roots().empty());
}

TEST_F(DestroyTest, ChildrenAreDestroyedWithTheirParent) {
    GameObject* keep = Make("keep");
    GameObject* parent = Make("parent", keep);
    GameObject* child = Make("child", parent);
    GameObject* grandchild = Make("grandchild", child);
    AddProbe(parent, journal, "parent");
    AddProbe(child, journal, "child");
    AddProbe(grandchild, journal, "grandchild");
    Ref<GameObject> childRef(child), grandchildRef(grandchild);
    journal.Take();

    world.Destroy(parent);
    // Only the parent was named in the call, and its subtree stays alive with it until the flush.
    EXPECT_TRUE(childRef);
    Step(1, 0.01f);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(grandchildRef);
    EXPECT_EQ(keep->transform()->childCount(), 0);
    EXPECT_EQ(world.ObjectCount(), 1);
    EXPECT_EQ(journal.Count("parent:OnDestroy"), 1);
    EXPECT_EQ(journal.Count("child:OnDestroy"), 1);
    EXPECT_EQ(journal.Count("grandchild:OnDestroy"), 1);
    // Every OnDisable comes before the first OnDestroy.
    Lines lines = journal.Take();
    auto firstDestroy = std::find_if(lines.begin(), lines.end(),
                                     [](const std::string& l) { return l.find("OnDestroy") != std::string::npos; });
    // The subtree is switched off as a whole before any part of it is destroyed, so an OnDisable
    // hook can still reach the other objects that are going.
    for (auto it = firstDestroy; it != lines.end(); ++it) EXPECT_EQ(it->find("OnDisable"), std::string::npos) << *it;
}

TEST_F(DestroyTest, DestroyingAComponentLeavesItsObject) {
    GameObject* object = Make("object");
    Probe* probe = AddProbe(object, journal, "probe");
    Ref<Probe> ref(probe);
    world.Destroy(probe);
    EXPECT_TRUE(ref);
    // The reference and the look-up part ways while the destroy is pending: the Ref still reads as
    // alive, but GetComponent already passes the component by.
    EXPECT_EQ(object->GetComponent<Probe>(), nullptr) << "a component marked for destroy is not found";
    Step(1, 0.01f);
    EXPECT_FALSE(ref);
    EXPECT_EQ(object->Components().size(), 1u);  // the Transform
    EXPECT_EQ(world.ObjectCount(), 1);
    EXPECT_EQ(journal.Count("probe:Update"), 0);
}

TEST_F(DestroyTest, DestroyingATransformIsRefused) {
    GameObject* object = Make("object");
    LogCapture log;
    // An object cannot lose its transform alone. The request is logged as one error and dropped,
    // and the frame after it shows that nothing was left queued.
    world.Destroy(object->transform());
    Step(1);
    EXPECT_EQ(log.Count(LogType::Error), 1);
    EXPECT_EQ(world.ObjectCount(), 1);
}

TEST_F(DestroyTest, DestroyingTwiceOrNothingIsHarmless) {
    GameObject* object = Make("object");
    world.Destroy(nullptr);
    world.DestroyImmediate(nullptr);
    world.Destroy(object);
    world.Destroy(object);
    // A delayed request for an object that is already marked. The object goes in the next frame,
    // well before this delay has passed.
    world.Destroy(object, 1.0f);
    Step(1);
    EXPECT_EQ(world.ObjectCount(), 0);
    // Sixty frames of 0.02 s are 1.2 s, past the 1 s delay above, so a request left over for the
    // dead object would come due here.
    Step(60);
}

// The free functions take no world. They must find the fixture's, which the world() check confirms
// before anything is destroyed.
TEST_F(DestroyTest, FreeFunctionsActOnTheCurrentWorld) {
    GameObject* object = GameObject::Create("object");
    EXPECT_EQ(object->world(), &world);
    Ref<GameObject> ref(object);
    Destroy(object);
    Step(1);
    EXPECT_FALSE(ref);
    GameObject* other = GameObject::Create("other");
    Ref<GameObject> otherRef(other);
    DestroyImmediate(other);
    EXPECT_FALSE(otherRef);
}

TEST_F(DestroyTest, AfterFlushRunsAfterEachFlushThatDestroyed) {
    int flushes = 0;
    world.afterFlush.push_back([&] { ++flushes; });
    // Two frames with nothing to destroy must not run the callback; the one frame with a destroy
    // runs it once.
    Step(2);
    EXPECT_EQ(flushes, 0);
    world.Destroy(Make("a"));
    Step(1);
    EXPECT_EQ(flushes, 1);
}

TEST_F(DestroyTest, TheWorldDestroysEverythingWhenItEnds) {
    // Declared outside the block so that it outlives the world: reading it afterwards must give
    // empty although the world it pointed into has ended.
    Ref<GameObject> ref;
    {
        World local;
        GameObject* parent = local.CreateObject("parent");
        GameObject* child = local.CreateObject("child", parent->transform());
        parent->AddComponent<Probe>(&journal, "parent");
        child->AddComponent<Probe>(&journal, "child");
        ref = child;
        journal.Take();
    }
    EXPECT_FALSE(ref);
    EXPECT_EQ(journal.Count("parent:OnDestroy"), 1);
    EXPECT_EQ(journal.Count("child:OnDestroy"), 1);
}

// --- Ref<T> -----------------------------------------------------------------------------------

struct IDamageable {
    virtual ~IDamageable() = default;
    virtual void Hit() = 0;
};

// The interface has no link to Object, which makes this the case where a Ref<T> cannot learn from
// T alone whether its target still lives.
class Target final : public Component, public IDamageable {
public:
    int hits = 0;
    void Hit() override { ++hits; }
};

TEST_F(DestroyTest, RefToAnInterfaceReadsAsEmptyOnceItsComponentIsGone) {
    Target* target = Make("target")->AddComponent<Target>();
    IDamageable* found = target->gameObject()->GetComponent<IDamageable>();
    ASSERT_EQ(found, static_cast<IDamageable*>(target));

    Ref<IDamageable> fromComponent(target);
    // The second argument names the component that the interface pointer belongs to. Both ways of
    // building the reference must then compare equal and turn empty together.
    Ref<IDamageable> fromInterface(found, target);
    fromComponent->Hit();
    fromInterface->Hit();
    EXPECT_EQ(target->hits, 2);
    EXPECT_TRUE(fromComponent == fromInterface);

    world.Destroy(target);
    EXPECT_TRUE(fromComponent);
    Step(1);
    EXPECT_FALSE(fromComponent);
    EXPECT_FALSE(fromInterface);
    EXPECT_EQ(fromComponent.get(), nullptr);
    EXPECT_TRUE(fromComponent == nullptr);
}

TEST_F(DestroyTest, RefsConvertCompareAndReset) {
    Target* target = Make("target")->AddComponent<Target>();
    Ref<Target> typed(target);
    // Conversions to base types make references of their own to the same target, so resetting
    // `typed` further down leaves `base` set.
    Ref<Component> base = typed;
    Ref<Object> object = typed;
    EXPECT_TRUE(base == typed);
    EXPECT_TRUE(base == static_cast<Component*>(target));
    EXPECT_EQ(object.get(), static_cast<Object*>(target));
    EXPECT_EQ(typed.Identity(), static_cast<const void*>(target));

    Ref<Target> empty;
    EXPECT_FALSE(empty);
    EXPECT_TRUE(empty == nullptr);
    EXPECT_FALSE(empty == typed);
    typed.reset();
    EXPECT_FALSE(typed);
    EXPECT_TRUE(base);

    // A null pointer of the right type is accepted and gives an empty reference, the same as the
    // default constructor.
    Ref<Target> null(static_cast<Target*>(nullptr));
    EXPECT_FALSE(null);
}

TEST_F(DestroyTest, InstanceIdsAreUniqueAndNeverReused) {
    std::vector<int> ids;
    for (int i = 0; i < 5; ++i) {
        GameObject* o = Make("o");
        ids.push_back(o->GetInstanceID());
        ids.push_back(o->transform()->GetInstanceID());
        // Destroying each object before making the next lets its memory be used again, so ids tied
        // to an address or a slot could repeat here.
        world.DestroyImmediate(o);
    }
    // Sorting brings equal ids side by side, where adjacent_find sees them.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
}

}  // namespace
