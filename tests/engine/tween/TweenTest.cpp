// Value tweens in a real world: timing against a fixed frame time, delay, loops, time sources,
// links, kill and complete, callbacks that end or start tweens, handles and transform tweens.

#include "TweenTestSupport.h"

#include "engine/core/Math.h"

namespace {

using namespace Engine;
using TweenTest::Calls;

using TweenValueTest = TweenTest::TweenWorld;

// Most tests tween the fixture's value from wherever it stands to a given end, step the world by
// fixed frames, and compare the value, the handle's state and the recorded callbacks with what the
// elapsed time demands. The fixture's helper makes linear tweens unless told otherwise, so a value
// of 0.4 on the way to 1 means 40 percent of the duration. Other tests destroy objects, kill
// tweens or start new ones from inside callbacks, where the order of events within one frame
// matters. The last group covers transforms, vectors and colours through the same machinery.
TEST_F(TweenValueTest, ReachesItsEndValueExactlyAtItsDuration) {
    struct Case {
        float duration;
        float frame;
        int frames;
    };
    // Frame times such as 0.1 have no exact float form, so their sum may fall slightly beside the
    // duration. The tween still has to end on the expected frame, neither one early nor one late.
    for (Case c : {Case{1.0f, 0.1f, 10}, Case{0.25f, 1.0f / 60.0f, 15}, Case{0.7f, 0.1f, 7}, Case{0.5f, 0.02f, 25},
                   Case{0.12f, 0.02f, 6}}) {
        // The previous case left the value at the end, and the tween reads its start from here.
        value = 0.1f;
        Calls calls;
        Tween tween = TweenValue(0.7f, c.duration, Ease::OutQuad);
        calls.Watch(tween);
        // One frame short of the duration, so the tween must be neither ended nor at its end
        // value.
        Step(c.frames - 1, c.frame);
        EXPECT_TRUE(tween.IsActive()) << "duration " << c.duration;
        EXPECT_LT(value, 0.7f) << "duration " << c.duration;
        EXPECT_EQ(calls.Count("Complete"), 0);
        Step(1, c.frame);
        EXPECT_EQ(value, 0.7f) << "duration " << c.duration;
        EXPECT_FALSE(tween.IsActive()) << "duration " << c.duration;
        // The order is part of the contract: the last loop is reported before the completion, and
        // Kill closes the list even when the tween ends by itself.
        EXPECT_EQ(calls.order, (CoreTest::Lines{"Start", "StepComplete", "Complete", "Kill"}));
    }
}

TEST_F(TweenValueTest, FollowsItsEaseOnTheWay) {
    Tween tween = TweenValue(10.0f, 1.0f, Ease::OutQuad);
    Step(5, 0.1f);
    // OutQuad is 0.75 at half time, so 7.5 of 10.
    EXPECT_NEAR(value, 7.5f, 1e-4f);
    EXPECT_NEAR(tween.Elapsed(), 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(tween.Duration(), 1.0f);
}

TEST_F(TweenValueTest, DefaultEaseIsOutQuad) {
    // This goes around the fixture's helper, which sets an ease of its own. A linear default would
    // give 0.5 below.
    Tweens::To([this] { return value; }, [this](float v) { value = v; }, 1.0f, 1.0f);
    Step(5, 0.1f);
    EXPECT_NEAR(value, 0.75f, 1e-4f);
}

TEST_F(TweenValueTest, DelayPostponesTheStartAndTheStartValueIsReadAfterIt) {
    Calls calls;
    Tween tween = TweenValue(10.0f, 1.0f).SetDelay(0.5f);
    calls.Watch(tween);
    Step(2, 0.1f);
    value = 4.0f;  // changed during the delay: the tween starts from here
    Step(2, 0.1f);
    // At 0.4 s the delay still runs: not even Start may have been delivered.
    EXPECT_TRUE(calls.order.empty());
    EXPECT_EQ(value, 4.0f);
    Step(1, 0.1f);  // the delay ends exactly now
    EXPECT_EQ(calls.order, (CoreTest::Lines{"Start"}));
    Step(5, 0.1f);
    // Half of the way from 4 to 10 is 7; a start value read when the tween was made would give 5.
    EXPECT_NEAR(value, 7.0f, 1e-4f);
    Step(4, 0.1f);
    EXPECT_TRUE(tween.IsActive());
    Step(1, 0.1f);
    // The full time is the delay plus the duration, 1.5 s, or 15 frames.
    EXPECT_EQ(value, 10.0f);
    EXPECT_FALSE(tween.IsActive());
}

TEST_F(TweenValueTest, LoopsRestartFromTheStartValue) {
    Calls calls;
    Tween tween = TweenValue(1.0f, 1.0f).SetLoops(3);
    calls.Watch(tween);
    Step(15, 0.1f);
    // 1.5 s is the middle of the second loop, which starts again from 0.
    EXPECT_NEAR(value, 0.5f, 1e-4f);
    EXPECT_EQ(tween.CompletedLoops(), 1);
    // With false, the elapsed time is counted within the current loop; the duration below covers
    // all three.
    EXPECT_NEAR(tween.Elapsed(false), 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(tween.Duration(), 3.0f);
    Step(14, 0.1f);
    EXPECT_TRUE(tween.IsActive());
    Step(1, 0.1f);
    EXPECT_EQ(value, 1.0f);
    EXPECT_FALSE(tween.IsActive());
    // StepComplete comes with each of the three loops, the last one included, and Complete once.
    EXPECT_EQ(calls.Count("StepComplete"), 3);
    EXPECT_EQ(calls.Count("Complete"), 1);
}

TEST_F(TweenValueTest, EndlessLoopsRunUntilKilled) {
    Tween tween = TweenValue(1.0f, 0.5f).SetLoops(-1);
    Step(50, 0.1f);
    EXPECT_TRUE(tween.IsActive());
    // 5 s hold ten loops of 0.5 s. The next 0.2 s then give 0.2 / 0.5 = 0.4.
    EXPECT_EQ(tween.CompletedLoops(), 10);
    Step(2, 0.1f);
    EXPECT_NEAR(value, 0.4f, 1e-4f);
    EXPECT_TRUE(std::isinf(tween.Duration()));
    tween.Kill();
    EXPECT_FALSE(tween.IsActive());
}

TEST_F(TweenValueTest, LongFrameCrossesSeveralLoopsDeliveringEach) {
    Calls calls;
    Tween tween = TweenValue(1.0f, 0.1f).SetLoops(-1);
    calls.Watch(tween);
    // 0.25 s cross the ends at 0.1 and 0.2 s and stop halfway through the third loop. The time
    // left over carries into the next loop; dropping it would leave the value at 0.
    Step(1, 0.25f);
    EXPECT_EQ(calls.Count("StepComplete"), 2);
    EXPECT_NEAR(value, 0.5f, 1e-3f);
}

TEST_F(TweenValueTest, UnscaledTweensRunAtTimeScaleZeroWhileScaledOnesStall) {
    float scaled = 0.0f, unscaled = 0.0f;
    Tween a = Tweens::To([&] { return scaled; }, [&](float v) { scaled = v; }, 1.0f, 0.5f);
    // SetUpdate(true) makes the tween follow unscaled time, as a menu needs while the game is
    // paused.
    Tween b = Tweens::To([&] { return unscaled; }, [&](float v) { unscaled = v; }, 1.0f, 0.5f).SetUpdate(true);
    world.clock.timeScale = 0.0f;
    Step(5, 0.1f);
    EXPECT_EQ(scaled, 0.0f);
    EXPECT_TRUE(a.IsActive());
    EXPECT_EQ(unscaled, 1.0f);
    EXPECT_FALSE(b.IsActive());
}

TEST_F(TweenValueTest, ScaledTweensFollowTimeScale) {
    TweenValue(1.0f, 1.0f);
    world.clock.timeScale = 0.5f;
    Step(10, 0.1f);
    // Ten frames of 0.1 s at half speed make 0.5 s of scaled time.
    EXPECT_NEAR(value, 0.5f, 1e-4f);
}

/// Writes into its own field from tween callbacks: touching it after destruction is a
/// use-after-free that the sanitizer build reports.
class Counter : public Component {
public:
    int updates = 0;
    int completes = 0;
    int kills = 0;
};

TEST_F(TweenValueTest, DestroyingTheLinkedObjectKillsTheTweenWithoutCallbacks) {
    GameObject* owner = Make("owner");
    auto* counter = owner->AddComponent<Counter>();
    Ref<Counter> watched(counter);
    // The component is gone when the checks run, so the counts are kept in locals as well.
    int updates = 0, completes = 0, kills = 0;
    // The callbacks reach the component through a raw pointer, as game code capturing `this` does.
    Tween tween = TweenValue(1.0f, 1.0f)
                      .SetLink(owner)
                      .OnUpdate([counter, &updates] {
                          ++counter->updates;
                          ++updates;
                      })
                      .OnComplete([counter, &completes] {
                          ++counter->completes;
                          ++completes;
                      })
                      .OnKill([counter, &kills] {
                          ++counter->kills;
                          ++kills;
                      });
    Step(3, 0.1f);
    EXPECT_EQ(updates, 3);

    // Destroy only marks the object; it goes at a flush within the next frame.
    world.Destroy(owner);
    Step(1, 0.1f);  // the object goes at this frame's first flush
    EXPECT_FALSE(watched);
    const int updatesBeforeDestruction = updates;
    // Three updates came before, and at most one more may fit in before the flush.
    EXPECT_LE(updatesBeforeDestruction, 4);
    Step(10, 0.1f);
    EXPECT_FALSE(tween.IsActive());
    EXPECT_EQ(updates, updatesBeforeDestruction);
    EXPECT_EQ(completes, 0);
    // An end through the link does not even deliver Kill, since that callback could reach into the
    // destroyed component too.
    EXPECT_EQ(kills, 0);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenValueTest, TransformTweenEndsSilentlyWhenItsObjectIsDestroyed) {
    GameObject* object = Make("object");
    int callbacks = 0;
    Tween tween = Tweens::Move(object->transform(), {5.0f, 0.0f, 0.0f}, 1.0f).OnComplete([&] { ++callbacks; });
    Step(2, 0.1f);
    world.DestroyImmediate(object);
    // 2 s would be well past the end, so a tween that lived on would have completed.
    Step(20, 0.1f);
    EXPECT_FALSE(tween.IsActive());
    EXPECT_EQ(callbacks, 0);
}

TEST_F(TweenValueTest, KillWithoutCompleteLeavesTheValueWhereItIs) {
    Calls calls;
    Tween tween = TweenValue(1.0f, 1.0f);
    calls.Watch(tween);
    Step(4, 0.1f);
    tween.Kill(false);
    EXPECT_NEAR(value, 0.4f, 1e-4f);
    // There is no StepComplete and no Complete: the loop was cut short, not finished.
    EXPECT_EQ(calls.order, (CoreTest::Lines{"Start", "Kill"}));
    EXPECT_FALSE(tween.IsActive());
    Step(10, 0.1f);
    EXPECT_NEAR(value, 0.4f, 1e-4f);
}

TEST_F(TweenValueTest, KillWithCompleteJumpsToTheEndAndDeliversComplete) {
    struct Case {
        const char* name;
        int loops;
        float delay;
        int framesBefore;
    };
    // The cases cover states in which completing is less obvious. An endless tween has no last
    // loop but still goes to its end value, and a tween in its delay or made just now has not read
    // a start value yet.
    for (Case c : {Case{"running", 1, 0.0f, 4}, Case{"looping", 3, 0.0f, 14}, Case{"endless", -1, 0.0f, 14},
                   Case{"still in its delay", 1, 1.0f, 2}, Case{"not yet stepped", 1, 0.0f, 0}}) {
        value = 0.0f;
        Calls calls;
        Tween tween = TweenValue(2.0f, 1.0f).SetLoops(c.loops).SetDelay(c.delay);
        calls.Watch(tween);
        // For the last case this is zero frames, so the kill comes before the tween's first step.
        Step(c.framesBefore, 0.1f);
        tween.Kill(true);
        EXPECT_EQ(value, 2.0f) << c.name;
        EXPECT_EQ(calls.Count("Complete"), 1) << c.name;
        EXPECT_EQ(calls.order.back(), "Kill") << c.name;
        EXPECT_FALSE(tween.IsActive()) << c.name;
    }
}

TEST_F(TweenValueTest, PauseHoldsTheTweenAndPlayResumesIt) {
    Tween tween = TweenValue(1.0f, 1.0f);
    Step(3, 0.1f);
    tween.Pause();
    EXPECT_FALSE(tween.IsPlaying());
    EXPECT_TRUE(tween.IsActive());
    Step(5, 0.1f);
    // A paused tween gathers no time: 0.3 s are used, and the 0.7 s after Play finish it.
    EXPECT_NEAR(value, 0.3f, 1e-4f);
    tween.Play();
    EXPECT_TRUE(tween.IsPlaying());
    Step(7, 0.1f);
    EXPECT_EQ(value, 1.0f);
}

TEST_F(TweenValueTest, TweenThatKillsItselfInItsOwnCallbacksStopsCleanly) {
    Calls calls;
    Tween tween = TweenValue(1.0f, 1.0f);
    calls.Watch(tween);
    // Set after Watch, because the callback kills the tween through the handle that it captures by
    // reference.
    tween.OnUpdate([&] {
        if (value >= 0.5f) tween.Kill();
    });
    Step(10, 0.1f);
    EXPECT_NEAR(value, 0.5f, 1e-4f);
    // The kill takes effect within the same step: no further frame moves the value, and no
    // completion follows.
    EXPECT_EQ(calls.order, (CoreTest::Lines{"Start", "Kill"}));

    value = 0.0f;
    Calls completing;
    Tween finisher = TweenValue(1.0f, 1.0f);
    completing.Watch(finisher);
    // Completing from inside the tween's own update must carry on from there and still report each
    // event once.
    finisher.OnUpdate([&] { finisher.Kill(true); });
    Step(1, 0.1f);
    EXPECT_EQ(value, 1.0f);
    EXPECT_EQ(completing.order, (CoreTest::Lines{"Start", "StepComplete", "Complete", "Kill"}));

    Calls onComplete;
    Tween selfKiller = TweenValue(3.0f, 0.2f);
    onComplete.Watch(selfKiller);
    // This takes the place of the Complete callback set by Watch, so it records the event itself.
    selfKiller.OnComplete([&] {
        onComplete.order.push_back("Complete");
        // The tween is already completing, so asking for completion again must not deliver
        // Complete a second time or recurse.
        selfKiller.Kill(true);
    });
    Step(3, 0.1f);
    EXPECT_EQ(onComplete.order, (CoreTest::Lines{"Start", "StepComplete", "Complete", "Kill"}));
}

TEST_F(TweenValueTest, TweenStartedInOnCompleteTakesItsFirstStepNextFrame) {
    float second = 0.0f;
    // The handle lives outside the callback so that it can be checked after the callback has
    // returned.
    Tween next;
    TweenValue(1.0f, 0.2f).OnComplete([&] {
        next = Tweens::To([&] { return second; }, [&](float v) { second = v; }, 1.0f, 1.0f).SetEase(Ease::Linear);
    });
    Step(2, 0.1f);
    ASSERT_TRUE(next.IsActive());
    // The new tween is made during the manager's step but must not be stepped in that same frame,
    // or it would start 0.1 s ahead.
    EXPECT_EQ(next.Elapsed(), 0.0f);
    EXPECT_EQ(second, 0.0f);
    Step(1, 0.1f);
    EXPECT_NEAR(next.Elapsed(), 0.1f, 1e-5f);
    EXPECT_NEAR(second, 0.1f, 1e-5f);
}

TEST_F(TweenValueTest, CallbackKillingAnotherTweenStopsItBeforeItsStep) {
    float other = 0.0f;
    Tween victim;
    // The killer is made first and so takes its step first. The victim's handle is filled in after
    // this line, but the callback holds a reference and sees it.
    Tween killer = TweenValue(1.0f, 0.1f).OnComplete([&] { victim.Kill(); });
    victim = Tweens::To([&] { return other; }, [&](float v) { other = v; }, 1.0f, 1.0f);
    Step(1, 0.1f);
    EXPECT_FALSE(victim.IsActive());
    // Any value above 0 would mean that the victim was still stepped in the frame in which it was
    // killed.
    EXPECT_EQ(other, 0.0f);
    EXPECT_FALSE(killer.IsActive());
}

TEST_F(TweenValueTest, HandlesOfEndedOrMissingTweensAreInertAndSafe) {
    Tween none;
    EXPECT_FALSE(none.IsActive());
    EXPECT_FALSE(none.IsPlaying());
    // Calls on an empty handle do nothing, so game code need not check a handle before killing or
    // pausing.
    none.Kill(true);
    none.Pause();
    EXPECT_EQ(none.Elapsed(), 0.0f);
    // The setters return a handle even here, so a chain of calls does not break on an empty one.
    EXPECT_FALSE(none.SetEase(Ease::OutBack).SetLoops(2).IsActive());

    Tween done = TweenValue(1.0f, 0.1f);
    // Copies refer to the same tween and do not duplicate it, so the end shows in both.
    Tween copy = done;
    Step(1, 0.1f);
    EXPECT_FALSE(copy.IsActive());
    copy.Kill(true);  // nothing left to complete
    EXPECT_EQ(value, 1.0f);
}

TEST_F(TweenValueTest, ManagerIsInstalledOnFirstUse) {
    EXPECT_EQ(world.GetSystem<TweenManager>(), nullptr);
    // Counting works before there is a manager and gives zero.
    EXPECT_EQ(Tweens::ActiveCount(), 0);
    TweenValue(1.0f, 1.0f);
    EXPECT_NE(world.GetSystem<TweenManager>(), nullptr);
    EXPECT_EQ(Tweens::ActiveCount(), 1);
}

/// Makes the world's first tween from inside a physics step, as a contact report would.
class TweenInStep : public WorldSystem {
public:
    std::function<void()> onSimulate;
    void Simulate(float) override {
        // The callback is swapped out before it is called, so it runs once, however many physics
        // steps follow.
        if (onSimulate) std::exchange(onSimulate, nullptr)();
    }
};

TEST_F(TweenValueTest, FirstTweenMayBeMadeInsideAnotherSystemsStage) {
    auto& step = world.AddSystem<TweenInStep>();
    Tween tween;
    step.onSimulate = [&] { tween = TweenValue(1.0f, 0.1f); };
    // The manager gets added as a system while the world is in the middle of running its systems'
    // stages.
    Step(1, 0.02f);
    ASSERT_NE(world.GetSystem<TweenManager>(), nullptr);
    // Five more frames make the full 0.1 s even if the tween took no step in the frame that
    // created it.
    Step(5, 0.02f);
    EXPECT_EQ(value, 1.0f);
}

TEST_F(TweenValueTest, KillByObjectEndsItsTweensOnly) {
    GameObject* a = Make("a");
    GameObject* b = Make("b");
    Tween move = Tweens::LocalMove(a->transform(), {1.0f, 0.0f, 0.0f}, 1.0f);
    Tween scale = Tweens::Scale(a->transform(), 2.0f, 1.0f);
    Tween linked = TweenValue(1.0f, 1.0f).SetLink(a);
    Tween other = Tweens::Scale(b->transform(), 2.0f, 1.0f);
    Step(2, 0.1f);
    // The count covers tweens that act on the object's transform as well as the one merely linked
    // to it, and true sends them to their ends.
    EXPECT_EQ(Tweens::Kill(a, true), 3);
    EXPECT_FALSE(move.IsActive() || scale.IsActive() || linked.IsActive());
    EXPECT_EQ(a->transform()->localScale(), glm::vec3(2.0f));
    EXPECT_EQ(value, 1.0f);
    EXPECT_TRUE(other.IsActive());
}

TEST_F(TweenValueTest, TransformTweensReachTheirEnds) {
    GameObject* parent = Make("parent");
    // The offset parent tells world positions from local ones: world x = 12 is local x = 2.
    parent->transform()->SetLocalPosition({10.0f, 0.0f, 0.0f});
    GameObject* object = Make("object", parent);
    Transform* t = object->transform();
    glm::quat turned = Math::AngleAxis(90.0f, Math::kUp);

    Tweens::Move(t, {12.0f, 1.0f, 0.0f}, 0.5f).SetEase(Ease::Linear);
    Tweens::ScaleX(t, 0.5f, 0.5f).SetEase(Ease::Linear);
    Tweens::LocalRotate(t, turned, 0.5f).SetEase(Ease::Linear);
    Step(5, 0.05f);
    // Halfway between world x = 10 and 12.
    EXPECT_VEC3_NEAR(t->position(), glm::vec3(11.0f, 0.5f, 0.0f), 1e-4f);
    EXPECT_NEAR(t->localScale().x, 0.75f, 1e-5f);
    // ScaleX must leave the other axes alone.
    EXPECT_EQ(t->localScale().y, 1.0f);
    EXPECT_QUAT_NEAR(t->localRotation(), Math::AngleAxis(45.0f, Math::kUp), 0.01f);
    Step(5, 0.05f);
    EXPECT_VEC3_NEAR(t->localPosition(), glm::vec3(2.0f, 1.0f, 0.0f), 1e-5f);
    EXPECT_EQ(t->localScale(), glm::vec3(0.5f, 1.0f, 1.0f));
    EXPECT_QUAT_NEAR(t->localRotation(), turned, 1e-3f);

    Tweens::LocalMove(t, {0.4f, 2.6f, -1.2f}, 0.1f, true);
    Tweens::Scale(t, glm::vec3(3.0f, 2.0f, 1.0f), 0.1f);
    Tweens::Rotate(t, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), 0.1f);
    Step(2, 0.05f);
    // The last argument of the move asks for snapping, which rounds (0.4, 2.6, −1.2) to (0, 3,
    // −1), even at the end.
    EXPECT_EQ(t->localPosition(), glm::vec3(0.0f, 3.0f, -1.0f));
    EXPECT_EQ(t->localScale(), glm::vec3(3.0f, 2.0f, 1.0f));
    EXPECT_QUAT_NEAR(t->rotation(), glm::quat(1.0f, 0.0f, 0.0f, 0.0f), 0.01f);
}

TEST_F(TweenValueTest, OvershootingEaseTurnsPastTheEndRotation) {
    GameObject* object = Make("object");
    Transform* t = object->transform();
    Tweens::LocalRotate(t, Math::AngleAxis(90.0f, Math::kUp), 1.0f).SetEase(Ease::OutBack);
    Step(7, 0.1f);
    // OutBack at 0.7 is about 1.08, so the turn is near 97°. Clamping the rotation's blend to 1
    // would stop it at 90°.
    EXPECT_GT(Math::Angle(glm::quat(1.0f, 0.0f, 0.0f, 0.0f), t->localRotation()), 90.0f);
    Step(3, 0.1f);
    EXPECT_QUAT_NEAR(t->localRotation(), Math::AngleAxis(90.0f, Math::kUp), 1e-3f);
}

TEST_F(TweenValueTest, GenericToWorksForVectorsAndColors) {
    glm::vec2 v2{0.0f};
    glm::vec4 v4{0.0f};
    Color color = Color::Black();
    Tweens::To([&] { return v2; }, [&](const glm::vec2& v) { v2 = v; }, glm::vec2(2.0f, -2.0f), 1.0f)
        .SetEase(Ease::Linear);
    Tweens::To([&] { return v4; }, [&](const glm::vec4& v) { v4 = v; }, glm::vec4(4.0f), 1.0f).SetEase(Ease::Linear);
    Tweens::To([&] { return color; }, [&](const Color& c) { color = c; }, Color::White(), 1.0f)
        .SetEase(Ease::Linear);
    Step(5, 0.1f);
    EXPECT_NEAR(v2.y, -1.0f, 1e-5f);
    EXPECT_NEAR(v4.w, 2.0f, 1e-5f);
    EXPECT_NEAR(color.g, 0.5f, 1e-5f);
    // Black and white are both opaque, so alpha stays at 1 while the other channels move.
    EXPECT_EQ(color.a, 1.0f);
    Step(5, 0.1f);
    EXPECT_EQ(v2, glm::vec2(2.0f, -2.0f));
    EXPECT_EQ(v4, glm::vec4(4.0f));
    EXPECT_EQ(color, Color::White());
}

TEST_F(TweenValueTest, ZeroDurationTweenEndsOnItsFirstStep) {
    Calls calls;
    Tween tween = TweenValue(5.0f, 0.0f);
    calls.Watch(tween);
    // Even with no duration, nothing is written when the tween is made; the end value comes with
    // the first step.
    EXPECT_EQ(value, 0.0f);
    Step(1, 0.1f);
    EXPECT_EQ(value, 5.0f);
    EXPECT_EQ(calls.Count("Complete"), 1);
    EXPECT_FALSE(tween.IsActive());
}

TEST_F(TweenValueTest, ThrowingCallbackIsLoggedAndOtherTweensGoOn) {
    CoreTest::LogCapture log;
    float other = 0.0f;
    TweenValue(1.0f, 0.1f).OnComplete([] { throw std::runtime_error("boom"); });
    // Made second, this tween takes its step after the one that throws, so it finishes only if the
    // exception is caught for that callback alone and the loop goes on.
    Tweens::To([&] { return other; }, [&](float v) { other = v; }, 1.0f, 0.1f);
    Step(1, 0.1f);
    EXPECT_TRUE(log.Contains(LogType::Exception, "boom"));
    EXPECT_EQ(other, 1.0f);
}

}  // namespace
