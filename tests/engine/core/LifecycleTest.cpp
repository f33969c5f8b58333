// Component lifecycle: Awake, OnEnable, Start, the three ticks, OnDisable and OnDestroy, and hooks
// that change the world while the world is iterating.

#include <functional>
#include <stdexcept>

#include "CoreTestSupport.h"

namespace {

using namespace Engine;
using CoreTest::Journal;
using CoreTest::Lines;
using CoreTest::LogCapture;
using CoreTest::Probe;
using CoreTest::WorldTest;

using LifecycleTest = WorldTest;

// No frame is stepped: both hooks must have run by the time AddComponent returns.
TEST_F(LifecycleTest, AddingToAnActiveObjectAwakesAndEnablesAtOnce) {
    AddProbe(Make("a"), journal, "a");
    EXPECT_EQ(journal.Take(), (Lines{"a:Awake", "a:OnEnable"}));
}

TEST_F(LifecycleTest, FirstFrameStartsBeforeFixedUpdateThenTicksInStageOrder) {
    AddProbe(Make("a"), journal, "a");
    journal.Take();
    // A frame of 0.02 s holds exactly one fixed step. Start comes ahead of it in the first frame
    // and is missing from the second.
    Step(1, 0.02f);
    EXPECT_EQ(journal.Take(), (Lines{"a:Start", "a:FixedUpdate", "a:Update", "a:LateUpdate"}));
    Step(1, 0.02f);
    EXPECT_EQ(journal.Take(), (Lines{"a:FixedUpdate", "a:Update", "a:LateUpdate"}));
}

TEST_F(LifecycleTest, StartRunsBeforeTheFirstUpdateWhenNoPhysicsStepRuns) {
    AddProbe(Make("a"), journal, "a");
    journal.Take();
    Step(1, 0.01f);  // half a fixed step: no FixedUpdate this frame
    EXPECT_EQ(journal.Take(), (Lines{"a:Start", "a:Update", "a:LateUpdate"}));
    // The two half steps add up to one, so FixedUpdate runs now. Start belongs to the first tick
    // of whatever kind and is not repeated for the first FixedUpdate.
    Step(1, 0.01f);
    EXPECT_EQ(journal.Take(), (Lines{"a:FixedUpdate", "a:Update", "a:LateUpdate"}));
}

TEST_F(LifecycleTest, AnObjectCreatedInactiveAwakesWhenFirstActivated) {
    GameObject* object = Make("a");
    object->SetActive(false);
    AddProbe(object, journal, "a");
    // Frames alone wake nothing: Awake waits for the object to become active, however many frames
    // go by.
    Step(3);
    EXPECT_EQ(journal.Take(), Lines{});

    object->SetActive(true);
    EXPECT_EQ(journal.Take(), (Lines{"a:Awake", "a:OnEnable"}));
    Step(1);
    EXPECT_EQ(journal.Take(), (Lines{"a:Start", "a:FixedUpdate", "a:Update", "a:LateUpdate"}));

    object->SetActive(false);
    object->SetActive(true);
    EXPECT_EQ(journal.Take(), (Lines{"a:OnDisable", "a:OnEnable"}));  // no second Awake
}

TEST_F(LifecycleTest, AChildOfAnInactiveParentAwakesWhenTheParentIsActivated) {
    GameObject* parent = Make("parent");
    parent->SetActive(false);
    // The child's own flag stays on while the parent's keeps it inactive in the hierarchy. It is
    // the second state that decides whether Awake runs.
    GameObject* child = Make("child", parent);
    AddProbe(child, journal, "child");
    EXPECT_TRUE(child->activeSelf());
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_EQ(journal.Take(), Lines{});

    parent->SetActive(true);
    EXPECT_TRUE(child->activeInHierarchy());
    EXPECT_EQ(journal.Take(), (Lines{"child:Awake", "child:OnEnable"}));
}

TEST_F(LifecycleTest, ADisabledComponentAwakesWhenItsObjectIsFirstActiveButIsNotEnabled) {
    GameObject* object = Make("a");
    object->SetActive(false);
    Probe* probe = AddProbe(object, journal, "a");
    probe->SetEnabled(false);
    object->SetActive(true);
    // Awake depends on the object being active, OnEnable also on the component being enabled.
    // Start waits for that second condition as well, so it comes only after SetEnabled(true).
    EXPECT_EQ(journal.Take(), (Lines{"a:Awake"}));
    Step(1);
    EXPECT_EQ(journal.Take(), Lines{});  // neither Start nor ticks while disabled
    probe->SetEnabled(true);
    EXPECT_EQ(journal.Take(), (Lines{"a:OnEnable"}));
    Step(1);
    EXPECT_EQ(journal.Take(), (Lines{"a:Start", "a:FixedUpdate", "a:Update", "a:LateUpdate"}));
}

TEST_F(LifecycleTest, SetEnabledDeliversOnDisableAndOnEnableOnlyOnChange) {
    Probe* probe = AddProbe(Make("a"), journal, "a");
    Step(1);
    journal.Take();

    probe->SetEnabled(false);
    // Setting the value it already has must deliver nothing, or code that pairs the two hooks
    // would undo its work twice.
    probe->SetEnabled(false);
    EXPECT_FALSE(probe->enabled());
    EXPECT_FALSE(probe->isActiveAndEnabled());
    EXPECT_EQ(journal.Take(), (Lines{"a:OnDisable"}));
    Step(2);
    EXPECT_EQ(journal.Take(), Lines{});

    probe->SetEnabled(true);
    probe->SetEnabled(true);
    EXPECT_EQ(journal.Take(), (Lines{"a:OnEnable"}));
    Step(1);
    EXPECT_EQ(journal.Take(), (Lines{"a:FixedUpdate", "a:Update", "a:LateUpdate"}));  // Start only once
}

TEST_F(LifecycleTest, DeactivatingAParentDisablesTheWholeSubtreeOnce) {
    GameObject* parent = Make("parent");
    GameObject* child = Make("child", parent);
    GameObject* grandchild = Make("grandchild", child);
    AddProbe(parent, journal, "parent");
    AddProbe(child, journal, "child");
    AddProbe(grandchild, journal, "grandchild");
    journal.Take();

    parent->SetActive(false);
    // Hooks go from the parent down. Each object gets one OnDisable, although the child and
    // grandchild have more than one ancestor that is now inactive.
    EXPECT_EQ(journal.Take(), (Lines{"parent:OnDisable", "child:OnDisable", "grandchild:OnDisable"}));
    EXPECT_TRUE(child->activeSelf());
    EXPECT_FALSE(grandchild->activeInHierarchy());

    child->SetActive(false);  // already inactive in the hierarchy: nothing to deliver
    EXPECT_EQ(journal.Take(), Lines{});
    parent->SetActive(true);  // the child stays off by itself, and so does its subtree
    EXPECT_EQ(journal.Take(), (Lines{"parent:OnEnable"}));
    EXPECT_FALSE(grandchild->activeInHierarchy());
    child->SetActive(true);
    EXPECT_EQ(journal.Take(), (Lines{"child:OnEnable", "grandchild:OnEnable"}));
}

TEST_F(LifecycleTest, ReparentingUnderAnInactiveObjectDisables) {
    GameObject* inactive = Make("inactive");
    inactive->SetActive(false);
    GameObject* object = Make("object");
    AddProbe(object, journal, "object");
    journal.Take();
    // A change of parent can change activity without any SetActive call, so it must deliver the
    // same hooks as one. Moving back to the root reverses it.
    object->transform()->SetParent(inactive->transform());
    EXPECT_FALSE(object->activeInHierarchy());
    EXPECT_EQ(journal.Take(), (Lines{"object:OnDisable"}));
    object->transform()->SetParent(nullptr);
    EXPECT_EQ(journal.Take(), (Lines{"object:OnEnable"}));
}

// The order is that in which the components were added. Object a is older than b, and b1 and b2
// share an object with others added between them, so sorting or grouping by object would give a
// different result.
TEST_F(LifecycleTest, TicksRunInCreationOrderNotHierarchyOrder) {
    GameObject* a = Make("a");
    GameObject* b = Make("b");
    AddProbe(b, journal, "b1");
    AddProbe(a, journal, "a1");
    GameObject* child = Make("child", a);
    AddProbe(child, journal, "child");
    AddProbe(b, journal, "b2");
    // Puts b ahead of a among the roots, which must not affect the ticks.
    b->transform()->SetAsFirstSibling();
    journal.Take();
    Step(1);
    for (const char* hook : {"FixedUpdate", "Update", "LateUpdate"}) {
        SCOPED_TRACE(hook);
        Lines expected;
        for (const char* label : {"b1", "a1", "child", "b2"}) expected.push_back(std::string(label) + ":" + hook);
        EXPECT_EQ(journal.Only(hook), expected);
    }
}

TEST_F(LifecycleTest, CreationOrderSurvivesTheCompactionOfDestroyedSlots) {
    std::vector<Probe*> probes;
    for (int i = 0; i < 10; ++i) probes.push_back(AddProbe(Make("o" + std::to_string(i)), journal, std::to_string(i)));
    // Four of ten slots freed, a frame, then three more: past half, so the frame compacts the list.
    for (int i = 0; i < 10; i += 3) world.DestroyImmediate(probes[static_cast<std::size_t>(i)]->gameObject());
    Step(1);
    // With 0, 3, 6 and 9 gone already, this removes 1, 4 and 7, so 2, 5 and 8 are left.
    for (int i = 1; i < 10; i += 3) world.DestroyImmediate(probes[static_cast<std::size_t>(i)]->gameObject());
    Step(1);
    // Added after the compaction, so it must take a place behind the survivors and not one of the
    // freed slots between them.
    AddProbe(Make("late"), journal, "late");
    journal.Take();
    Step(1, 0.01f);
    EXPECT_EQ(journal.Only("Update"), (Lines{"2:Update", "5:Update", "8:Update", "late:Update"}));
}

/// Ticks nothing: after its first frame the hook walks pass it by.
class Silent final : public Component {};

TEST_F(LifecycleTest, CompactionKeepsEachSlotsHooksWithItsComponent) {
    // Silent components between the probes, so that a slot's hooks moved to the wrong component
    // in the compaction would skip a probe or tick a silent one.
    std::vector<GameObject*> silent;
    std::vector<Probe*> probes;
    for (int i = 0; i < 6; ++i) {
        silent.push_back(Make("s" + std::to_string(i)));
        silent.back()->AddComponent<Silent>();
        probes.push_back(AddProbe(Make(std::to_string(i)), journal, std::to_string(i)));
    }
    Step(1);
    // Probes 0, 2 and 4 go, then silent components 0 to 4. What is left is 1, 3, silent 5 and 5,
    // with each survivor but the last pair moved by a different distance.
    for (int i = 0; i < 6; i += 2) world.DestroyImmediate(probes[static_cast<std::size_t>(i)]->gameObject());
    for (int i = 0; i < 5; ++i) world.DestroyImmediate(silent[static_cast<std::size_t>(i)]);
    Step(1);  // 8 of 12 slots freed: compacted
    AddProbe(Make("late"), journal, "late");
    journal.Take();
    // Two frames, so the order is checked on the late probe's first frame and again after its
    // hooks have been looked at once.
    Step(2);
    EXPECT_EQ(journal.Only("Update"), (Lines{"1:Update", "3:Update", "5:Update", "late:Update", "1:Update", "3:Update",
                                             "5:Update", "late:Update"}));
}

TEST_F(LifecycleTest, ComponentsSetAsideWhileOffTickAgainInCreationOrderOnceBackOn) {
    // The walks pass a disabled or inactive component untouched after the first look; every way
    // back on must bring it back into its own place in the order.
    struct Case {
        const char* name;
        // Each way of switching off is paired with its own way back, and both receive the probe
        // and its parent, of which a case uses what it needs.
        std::function<void(Probe*, GameObject* holder)> off, on;
    };
    const Case cases[] = {
        {"SetEnabled", [](Probe* p, GameObject*) { p->SetEnabled(false); },
         [](Probe* p, GameObject*) { p->SetEnabled(true); }},
        {"its object's activity", [](Probe* p, GameObject*) { p->gameObject()->SetActive(false); },
         [](Probe* p, GameObject*) { p->gameObject()->SetActive(true); }},
        {"a parent's activity", [](Probe*, GameObject* holder) { holder->SetActive(false); },
         [](Probe*, GameObject* holder) { holder->SetActive(true); }},
        {"out from under an inactive parent",
         [](Probe* p, GameObject* holder) {
             // Taken out before the holder is switched off, so that the holder's change does not
             // reach it. It is then the move back under the inactive holder that disables it.
             p->gameObject()->transform()->SetParent(nullptr);
             holder->SetActive(false);
             p->gameObject()->transform()->SetParent(holder->transform());
         },
         [](Probe* p, GameObject*) { p->gameObject()->transform()->SetParent(nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* holder = Make("holder");
        Probe* first = AddProbe(Make("first"), journal, "first");
        // Created between the other two, so a component that comes back at the end or at the front
        // of the order is noticed.
        Probe* middle = AddProbe(Make("middle", holder), journal, "middle");
        Probe* last = AddProbe(Make("last"), journal, "last");
        Step(1);
        c.off(middle, holder);
        // Gives the walks time to look at the disabled component and set it aside before the order
        // is recorded in the next frame.
        Step(2);
        journal.Take();
        Step(1);
        EXPECT_EQ(journal.Only("FixedUpdate"), (Lines{"first:FixedUpdate", "last:FixedUpdate"}));
        c.on(middle, holder);
        journal.Take();
        Step(1);
        for (const char* hook : {"FixedUpdate", "Update", "LateUpdate"}) {
            SCOPED_TRACE(hook);
            Lines expected;
            for (const char* label : {"first", "middle", "last"}) expected.push_back(std::string(label) + ":" + hook);
            EXPECT_EQ(journal.Only(hook), expected);
        }
        // Switched back on by an earlier component's tick, it still ticks in the same walk.
        middle->SetEnabled(false);
        // A frame with `middle` off sets it aside again. When `first` then enables it from its own
        // FixedUpdate, the walk already under way has to pick it up at its place.
        Step(1);
        first->onFixedUpdate = [middle](Probe&) { middle->SetEnabled(true); };
        journal.Take();
        Step(1);
        EXPECT_EQ(journal.Only("FixedUpdate"), (Lines{"first:FixedUpdate", "middle:FixedUpdate", "last:FixedUpdate"}));
        first->onFixedUpdate = nullptr;
        // The probes' objects go before the holder. Where `middle` is still its child, destroying
        // the holder first would take it along and leave this loop with a dead pointer.
        for (Probe* p : {first, middle, last}) world.DestroyImmediate(p->gameObject());
        world.DestroyImmediate(holder);
    }
}

TEST_F(LifecycleTest, DestroyDeliversOnDisableThenOnDestroy) {
    Probe* probe = AddProbe(Make("a"), journal, "a");
    Step(1);
    journal.Take();
    // Asked for between frames, so the first flush is the one after this frame's physics step.
    // That is why FixedUpdate still runs and Update does not.
    world.Destroy(probe->gameObject());
    Step(1);
    EXPECT_EQ(journal.Take(), (Lines{"a:FixedUpdate", "a:OnDisable", "a:OnDestroy"}));
}

TEST_F(LifecycleTest, DestroyingANeverAwokenComponentCallsNoHooks) {
    GameObject* object = Make("a");
    object->SetActive(false);
    AddProbe(object, journal, "a");
    // OnDestroy answers Awake: a component that was not awoken has nothing to undo and goes
    // silently.
    world.DestroyImmediate(object);
    EXPECT_EQ(journal.Take(), Lines{});
}

TEST_F(LifecycleTest, DisabledComponentStillGetsOnDestroyButNoOnDisable) {
    Probe* probe = AddProbe(Make("a"), journal, "a");
    probe->SetEnabled(false);
    journal.Take();
    world.DestroyImmediate(probe);
    // OnDisable was delivered when the component was switched off, so only OnDestroy is still
    // owed.
    EXPECT_EQ(journal.Take(), (Lines{"a:OnDestroy"}));
}

// --- hooks that change the world while it iterates --------------------------------------------

TEST_F(LifecycleTest, AComponentAddedDuringUpdateStartsAndTicksFromTheNextFrame) {
    GameObject* spawner = Make("spawner");
    Probe* probe = AddProbe(spawner, journal, "spawner");
    Step(1);
    journal.Take();
    probe->onUpdate = [&](Probe& self) {
        // Cleared first, so that only one object is spawned over the frames that follow.
        self.onUpdate = nullptr;
        AddProbe(Make("spawned"), journal, "spawned");
    };
    Step(1);
    // Awake and OnEnable run inside the spawner's Update, but the new component gets no LateUpdate
    // in this frame, since it has not had its Start.
    EXPECT_EQ(journal.Take(), (Lines{"spawner:FixedUpdate", "spawner:Update", "spawned:Awake", "spawned:OnEnable",
                                     "spawner:LateUpdate"}));
    Step(1);
    // Start comes after the spawner's FixedUpdate and right before the component's own, so it is
    // delivered within the walk and not in a pass over all components beforehand.
    EXPECT_EQ(journal.Take(), (Lines{"spawner:FixedUpdate", "spawned:Start", "spawned:FixedUpdate", "spawner:Update",
                                     "spawned:Update", "spawner:LateUpdate", "spawned:LateUpdate"}));
}

TEST_F(LifecycleTest, AComponentAddedDuringFixedUpdateTicksInThatFramesUpdate) {
    Probe* probe = AddProbe(Make("spawner"), journal, "spawner");
    Step(1);
    journal.Take();
    probe->onFixedUpdate = [&](Probe& self) {
        self.onFixedUpdate = nullptr;
        AddProbe(Make("spawned"), journal, "spawned");
    };
    Step(1);
    // Added in the physics step, the component is in time for the Update walk of the same frame
    // and gets its Start there, directly before its first Update.
    EXPECT_EQ(journal.Take(), (Lines{"spawner:FixedUpdate", "spawned:Awake", "spawned:OnEnable", "spawner:Update",
                                     "spawned:Start", "spawned:Update", "spawner:LateUpdate", "spawned:LateUpdate"}));
}

TEST_F(LifecycleTest, DestroyImmediateOfALaterComponentDuringUpdateSkipsIt) {
    Probe* first = AddProbe(Make("first"), journal, "first");
    Probe* second = AddProbe(Make("second"), journal, "second");
    AddProbe(Make("third"), journal, "third");
    Step(1);
    journal.Take();
    first->onUpdate = [&](Probe& self) {
        self.onUpdate = nullptr;
        // The walk has yet to reach `second`. It must find that place empty and go on to `third`,
        // without an Update on the destroyed component.
        world.DestroyImmediate(second->gameObject());
    };
    Ref<Probe> secondRef(second);
    Step(1, 0.01f);
    EXPECT_FALSE(secondRef);
    EXPECT_EQ(journal.Take(), (Lines{"first:Update", "second:OnDisable", "second:OnDestroy", "third:Update",
                                     "first:LateUpdate", "third:LateUpdate"}));
}

TEST_F(LifecycleTest, DestroyImmediateOfItselfOrAnEarlierComponentDuringUpdate) {
    Probe* first = AddProbe(Make("first"), journal, "first");
    Probe* second = AddProbe(Make("second"), journal, "second");
    AddProbe(Make("third"), journal, "third");
    Step(1);
    journal.Take();
    second->onUpdate = [&](Probe& self) {
        // `first` has already ticked in this walk. Removing it, and then the component now
        // ticking, must not shift the places behind them, or `third` would lose its Update.
        world.DestroyImmediate(first->gameObject());
        world.DestroyImmediate(self.gameObject());  // nothing may touch `self` after this
    };
    // The frame of 0.01 s has no physics step after the full one before it, so the journal starts
    // at Update.
    Step(1, 0.01f);
    EXPECT_EQ(journal.Take(), (Lines{"first:Update", "second:Update", "first:OnDisable", "first:OnDestroy",
                                     "second:OnDisable", "second:OnDestroy", "third:Update", "third:LateUpdate"}));
    EXPECT_EQ(world.ObjectCount(), 1);
}

TEST_F(LifecycleTest, DestroyImmediateOfItselfInStartSkipsItsFirstUpdate) {
    Probe* probe = AddProbe(Make("a"), journal, "a");
    AddProbe(Make("b"), journal, "b");
    probe->onStart = [&](Probe& self) { world.DestroyImmediate(self.gameObject()); };
    journal.Take();
    Step(1, 0.01f);
    // After Start the walk has to check again that the component still exists before it goes on to
    // Update, and `b` must get its whole frame all the same.
    EXPECT_EQ(journal.Take(), (Lines{"a:Start", "a:OnDisable", "a:OnDestroy", "b:Start", "b:Update", "b:LateUpdate"}));
}

TEST_F(LifecycleTest, DisablingItselfInStartSkipsItsFirstUpdate) {
    Probe* probe = AddProbe(Make("a"), journal, "a");
    probe->onStart = [](Probe& self) { self.SetEnabled(false); };
    journal.Take();
    Step(1, 0.01f);
    // The component still exists here but is off, so the same check after Start has to cover being
    // enabled too.
    EXPECT_EQ(journal.Take(), (Lines{"a:Start", "a:OnDisable"}));
}

TEST_F(LifecycleTest, DeactivatingALaterObjectDuringUpdateSkipsItsUpdate) {
    Probe* first = AddProbe(Make("first"), journal, "first");
    Probe* second = AddProbe(Make("second"), journal, "second");
    Step(1);
    journal.Take();
    first->onUpdate = [&](Probe& self) {
        self.onUpdate = nullptr;
        // Takes effect for the running walk: `second` misses this Update as well as the LateUpdate
        // after it.
        second->gameObject()->SetActive(false);
    };
    Step(1, 0.01f);
    EXPECT_EQ(journal.Take(), (Lines{"first:Update", "second:OnDisable", "first:LateUpdate"}));
}

TEST_F(LifecycleTest, DeferredDestroyOfItselfDuringUpdateLetsTheFrameFinish) {
    GameObject* object = Make("a");
    Probe* first = AddProbe(object, journal, "a1");
    AddProbe(object, journal, "a2");
    Step(1);
    journal.Take();
    first->onUpdate = [&](Probe& self) {
        self.onUpdate = nullptr;
        world.Destroy(self.gameObject());
    };
    Ref<GameObject> ref(object);
    Step(1, 0.01f);
    // Unlike DestroyImmediate, the deferred call leaves both components ticking to the end of the
    // frame. At the flush the whole object is disabled before its first OnDestroy.
    EXPECT_EQ(journal.Take(), (Lines{"a1:Update", "a2:Update", "a1:LateUpdate", "a2:LateUpdate", "a1:OnDisable",
                                     "a2:OnDisable", "a1:OnDestroy", "a2:OnDestroy"}));
    EXPECT_FALSE(ref);
}

TEST_F(LifecycleTest, HooksOfADyingObjectMayCreateAndDestroyOthers) {
    GameObject* victim = Make("victim");
    GameObject* bystander = Make("bystander");
    Probe* probe = AddProbe(victim, journal, "victim");
    AddProbe(bystander, journal, "bystander");
    GameObject* created = nullptr;
    // A complete destroy nested in another: the bystander's two hooks run between the victim's
    // OnDisable and OnDestroy.
    probe->onDisable = [&](Probe&) { world.DestroyImmediate(bystander); };
    // The new object has no tie to the victim, so it must outlive the destroy it was created in
    // and end up as the only root.
    probe->onDestroy = [&](Probe&) { created = Make("created"); };
    journal.Take();
    world.DestroyImmediate(victim);
    EXPECT_EQ(journal.Take(), (Lines{"victim:OnDisable", "bystander:OnDisable", "bystander:OnDestroy",
                                     "victim:OnDestroy"}));
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(world.ObjectCount(), 1);
    EXPECT_EQ(world.Roots(), (std::vector<GameObject*>{created}));
}

TEST_F(LifecycleTest, OnDestroyThatDestroysItsOwnObjectAgainDoesNotRepeat) {
    GameObject* parent = Make("parent");
    GameObject* child = Make("child", parent);
    Probe* probe = AddProbe(child, journal, "child");
    AddProbe(parent, journal, "parent");
    probe->onDestroy = [&](Probe& self) {
        // Both objects are already being destroyed at this point. The nested calls have to
        // recognise that and return, or the hooks would run again without end.
        world.DestroyImmediate(self.gameObject());
        world.DestroyImmediate(parent);
    };
    journal.Take();
    world.DestroyImmediate(parent);
    EXPECT_EQ(journal.Count("child:OnDestroy"), 1);
    EXPECT_EQ(journal.Count("parent:OnDestroy"), 1);
    EXPECT_EQ(world.ObjectCount(), 0);
}

TEST_F(LifecycleTest, AChildThatDestroysItsParentFromOnDestroy) {
    GameObject* parent = Make("parent");
    GameObject* child = Make("child", parent);
    Make("sibling", parent);
    Probe* probe = AddProbe(child, journal, "child");
    AddProbe(parent, journal, "parent");
    // The destroy spreads upwards from the child. The parent's hooks follow the child's, the child
    // is not visited a second time as part of the parent's subtree, and the sibling goes too.
    probe->onDestroy = [&](Probe&) { world.DestroyImmediate(parent); };
    journal.Take();
    world.DestroyImmediate(child);
    EXPECT_EQ(journal.Take(), (Lines{"child:OnDisable", "child:OnDestroy", "parent:OnDisable", "parent:OnDestroy"}));
    EXPECT_EQ(world.ObjectCount(), 0);
    EXPECT_TRUE(world.Roots().empty());
}

TEST_F(LifecycleTest, AnObjectParentedUnderADyingOneInItsHooksGoesWithIt) {
    GameObject* dying = Make("dying");
    Probe* probe = AddProbe(dying, journal, "dying");
    Ref<GameObject> late;
    probe->onDestroy = [&](Probe& self) {
        // Attached after the destroy of its parent has begun. It has to be taken along with its
        // own OnDestroy, or it would be left under a parent that no longer exists.
        GameObject* child = Make("late child", self.gameObject());
        AddProbe(child, journal, "late");
        late = child;
    };
    journal.Take();
    world.DestroyImmediate(dying);
    EXPECT_FALSE(late);
    EXPECT_EQ(world.ObjectCount(), 0);
    EXPECT_EQ(journal.Count("late:OnDestroy"), 1);
}

TEST_F(LifecycleTest, OnDestroyOfAComponentThatDestroysItsObject) {
    GameObject* object = Make("a");
    Probe* first = AddProbe(object, journal, "first");
    AddProbe(object, journal, "second");
    // Only the component was to go, but its hook widens that to the object. `first` must not get a
    // second OnDestroy from this, while `second` gets its one.
    first->onDestroy = [&](Probe& self) { world.DestroyImmediate(self.gameObject()); };
    journal.Take();
    world.DestroyImmediate(first);
    EXPECT_EQ(journal.Count("first:OnDestroy"), 1);
    EXPECT_EQ(journal.Count("second:OnDestroy"), 1);
    EXPECT_EQ(world.ObjectCount(), 0);
}

TEST_F(LifecycleTest, AnExceptionInAHookIsLoggedAndTheOthersStillRun) {
    Probe* thrower = AddProbe(Make("thrower"), journal, "thrower");
    AddProbe(Make("other"), journal, "other");
    thrower->onStart = [](Probe&) { throw std::runtime_error("start failed"); };
    thrower->onUpdate = [](Probe&) { throw std::runtime_error("update failed"); };
    journal.Take();
    LogCapture log;
    // Two frames, so that a Start tried again in the second one would show up in the count.
    Step(2, 0.01f);
    EXPECT_TRUE(log.Contains(LogType::Exception, "start failed"));
    EXPECT_TRUE(log.Contains(LogType::Exception, "update failed"));
    // The probe writes its journal line before it runs the action that throws, so this counts the
    // attempts and not the successes.
    EXPECT_EQ(journal.Count("thrower:Start"), 1);  // a failed Start is not retried
    EXPECT_EQ(journal.Count("other:Update"), 2);
    EXPECT_EQ(journal.Count("other:LateUpdate"), 2);
}

TEST_F(LifecycleTest, ComponentsKnowTheirObjectTransformAndWorld) {
    GameObject* object = Make("a");
    Probe* probe = AddProbe(object, journal, "a");
    EXPECT_EQ(probe->gameObject(), object);
    EXPECT_EQ(probe->transform(), object->transform());
    EXPECT_EQ(probe->world(), &world);
    EXPECT_EQ(probe->GetComponent<Transform>(), object->transform());
    // Objects and components draw their ids from the same range of values, so the two must differ
    // although they are of different kinds.
    EXPECT_NE(object->GetInstanceID(), probe->GetInstanceID());
}

TEST_F(LifecycleTest, LayerOutsideTheRangeIsRefused) {
    GameObject* object = Make("a");
    // A valid layer other than the refused ones is set first, so the checks below can tell a kept
    // value from an overwritten one.
    object->SetLayer(20);
    EXPECT_EQ(object->layer(), 20);
    // The values just outside both ends of the valid range 0 to 31.
    for (int bad : {-1, 32}) {
        // A new capture for each value, so the count of one error belongs to that call alone.
        LogCapture log;
        object->SetLayer(bad);
        EXPECT_EQ(object->layer(), 20);
        EXPECT_EQ(log.Count(LogType::Error), 1) << bad;
    }
}

}  // namespace
