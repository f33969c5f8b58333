// Sequences: where Append, Join, Insert and intervals place their tweens, callbacks firing once
// and in order even inside one long frame, loops that restart the timeline, the timeline's ease,
// nesting, kill and complete, links, and building mistakes.

#include "TweenTestSupport.h"

namespace {

using namespace Engine;
using TweenTest::Calls;

// The tests build a timeline from small tweens, callbacks and gaps, step the world, and check
// values and the order of events at chosen times. Children are mostly linear, so a value shows
// directly how far its child has run. Several tests cross many timeline points in one frame,
// because a sequence has to visit them in time order and bring the tweens up to date before it
// calls back. Building comes first: once the sequence has been stepped, its timeline can no longer
// be changed.
class SequenceTest : public TweenTest::TweenWorld {
protected:
    /// A linear tween of `target` from its current value to 1.
    Tween Rise(float& target, float duration) {
        // The tween keeps a reference to the float and reads its start value through the getter
        // when it begins, so the float must stay alive while the tween is being stepped.
        return Tweens::To([&target] { return target; }, [&target](float v) { target = v; }, 1.0f, duration)
            .SetEase(Ease::Linear);
    }
};

TEST_F(SequenceTest, AppendJoinInsertAndIntervalsPlaceTweensOnTheTimeline) {
    float a = 0, b = 0, c = 0, d = 0, e = 0;
    Sequence sequence = Tweens::CreateSequence()
                            .Append(Rise(a, 1.0f))            // 0 .. 1
                            .Join(Rise(b, 0.5f))              // 0 .. 0.5
                            .AppendInterval(0.5f)             // nothing until 1.5
                            .Append(Rise(c, 1.0f))            // 1.5 .. 2.5
                            .Insert(0.25f, Rise(d, 0.5f))     // 0.25 .. 0.75
                            .Append(Rise(e, 0.25f).SetDelay(0.25f));  // placed at 2.5, runs 2.75 .. 3
    // Join shares the start of the tween appended before it, and Insert leaves the end of the
    // timeline alone. The last child's own delay counts as part of its length: 2.5 + 0.25 + 0.25 =
    // 3.
    EXPECT_FLOAT_EQ(sequence.Duration(), 3.0f);

    Step(2, 0.25f);  // t = 0.5
    EXPECT_NEAR(a, 0.5f, 1e-5f);
    EXPECT_EQ(b, 1.0f);
    EXPECT_NEAR(d, 0.5f, 1e-5f);
    EXPECT_EQ(c, 0.0f);
    Step(2, 0.25f);  // t = 1
    EXPECT_EQ(a, 1.0f);
    EXPECT_EQ(d, 1.0f);
    Step(2, 0.25f);  // t = 1.5
    EXPECT_EQ(c, 0.0f);
    Step(2, 0.25f);  // t = 2
    EXPECT_NEAR(c, 0.5f, 1e-5f);
    Step(3, 0.25f);  // t = 2.75
    EXPECT_EQ(c, 1.0f);
    // The child placed at 2.5 has just used up its delay, so it has not moved yet.
    EXPECT_EQ(e, 0.0f);
    EXPECT_TRUE(sequence.IsActive());
    Step(1, 0.25f);  // t = 3
    EXPECT_EQ(e, 1.0f);
    EXPECT_FALSE(sequence.IsActive());
}

TEST_F(SequenceTest, CallbacksFireOnceInTimelineOrderEvenWithinOneFrame) {
    float rise = 0.0f, along = 0.0f;
    CoreTest::Lines fired;
    Calls sequenceCalls;
    Sequence sequence = Tweens::CreateSequence()
                            .AppendCallback([&] { fired.push_back("start " + std::to_string(rise)); })
                            .AppendInterval(0.1f)
                            .AppendCallback([&] { fired.push_back("before " + std::to_string(rise)); })
                            .Append(Rise(rise, 0.1f))
                            .AppendCallback([&] { fired.push_back("after " + std::to_string(rise)); })
                            .InsertCallback(0.05f, [&] { fired.push_back("early"); })
                            .Insert(0.0f, Rise(along, 1.0f))
                            .InsertCallback(0.5f, [&] { fired.push_back("half " + std::to_string(along)); });
    sequenceCalls.Watch(sequence);
    // The cap makes this frame end at about 0.33 s, past the callbacks at 0, 0.05, 0.1 and 0.2 s
    // but before the one at 0.5 s.
    Step(1, 2.0f);  // one long frame over the whole timeline (capped at 1/3 s of scaled time)
    Step(10, 0.1f);
    // Values in the text are those at the callback's own time and not at the end of the frame.
    // "before" still sees 0 although the frame runs past the whole rise, and "half" sees exactly
    // 0.5 although its frame ends at about 0.53 s. "early" comes second because time decides, not
    // the order of building.
    EXPECT_EQ(fired, (CoreTest::Lines{"start 0.000000", "early", "before 0.000000", "after 1.000000",
                                      "half 0.500000"}));
    EXPECT_EQ(sequenceCalls.Count("Complete"), 1);
    EXPECT_FALSE(sequence.IsActive());
}

TEST_F(SequenceTest, ACallbackRunsBeforeTheTweenAppendedAfterItAtTheSameTime) {
    // Like a projectile that takes its start point from where it stands when it departs, then
    // flies from there: the flight must not move it before the departure has read its position.
    float position = 3.0f;
    float origin = 0.0f;
    // The callback and the flight share the time 0.1 s. If the flight went first, it would write
    // origin + 0 = 0 into the position, and the callback would then read 0 in place of 3.
    Tweens::CreateSequence()
        .AppendInterval(0.1f)
        .AppendCallback([&] { origin = position; })
        .Append(Tweens::To([] { return 0.0f; }, [&](float t) { position = origin + t; }, 1.0f, 0.2f)
                    .SetEase(Ease::Linear));
    Step(20, 0.05f);
    EXPECT_FLOAT_EQ(origin, 3.0f);
    EXPECT_FLOAT_EQ(position, 4.0f);
}

TEST_F(SequenceTest, ChildrenChainFromWhereTheEarlierOneEnded) {
    // Two tweens of one value in a row, crossed in a single frame: the second starts from the
    // first one's end value, not from the value before the sequence.
    value = 0.0f;
    Tweens::CreateSequence()
        .Append(Tweens::To([this] { return value; }, [this](float v) { value = v; }, 10.0f, 0.1f))
        .Append(Tweens::To([this] { return value; }, [this](float v) { value = v; }, 20.0f, 0.2f).SetEase(Ease::Linear));
    // The first tween ends at 0.1 s with 10, and the second is halfway at 0.2 s: 10 + (20 − 10) /
    // 2 = 15. A start value read before the sequence ran would give 10.
    Step(1, 0.2f);
    EXPECT_NEAR(value, 15.0f, 1e-4f);
}

TEST_F(SequenceTest, LoopsRestartTheTimelineFromItsBeginning) {
    // The bow tremble: x scale to 0.78 then to 0.82, each 0.05 s, repeated until the bow goes.
    GameObject* bow = Make("bow");
    Transform* t = bow->transform();
    t->SetLocalScale({0.8f, 1.0f, 1.0f});
    Calls calls;
    Sequence tremble = Tweens::CreateSequence()
                           .Append(Tweens::ScaleX(t, 0.78f, 0.05f).SetEase(Ease::InOutSine))
                           .Append(Tweens::ScaleX(t, 0.82f, 0.05f).SetEase(Ease::InOutSine))
                           .SetLoops(-1)
                           .SetLink(bow);
    calls.Watch(tremble);
    // A frame is half a child's length, and InOutSine is 0.5 at its middle. The fourth value is
    // 0.80 and not 0.82, because at 0.1 s the loop has already gone back to its beginning. The
    // second loop repeats the same values, so it starts from the original scale and not from where
    // the first loop ended.
    const float expected[] = {0.79f, 0.78f, 0.80f, 0.80f, 0.79f, 0.78f, 0.80f, 0.80f};
    for (int frame = 0; frame < 8; ++frame) {
        Step(1, 0.025f);
        EXPECT_NEAR(t->localScale().x, expected[frame], 1e-4f) << "frame " << frame + 1;
    }
    // Eight frames make 0.2 s, two loops of 0.1 s.
    EXPECT_EQ(calls.Count("StepComplete"), 2);
    EXPECT_EQ(calls.Count("Complete"), 0);

    world.Destroy(bow);
    Step(2, 0.025f);
    EXPECT_FALSE(tremble.IsActive());
    // An end through the link is silent: neither Complete nor Kill is delivered.
    EXPECT_EQ(calls.Count("Kill"), 0);
    // Zero also means that the two children did not stay behind as tweens of their own.
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(SequenceTest, CallbacksFireAgainInEveryLoop) {
    int count = 0;
    Tweens::CreateSequence().AppendCallback([&] { ++count; }).AppendInterval(0.1f).SetLoops(3);
    // Loops start at 0, 0.1 and 0.2 s, all within this one frame of 0.25 s.
    Step(1, 0.25f);
    EXPECT_EQ(count, 3);
    // The remaining 0.05 s end the third loop, and reaching the end must not fire the callback at
    // time 0 once more.
    Step(5, 0.25f);
    EXPECT_EQ(count, 3);
}

TEST_F(SequenceTest, EaseOfTheSequenceMapsItsWholeTimeline) {
    Tweens::CreateSequence().Append(Rise(value, 1.0f)).SetEase(Ease::InQuad);
    Step(5, 0.1f);
    // Halfway through, InQuad places the timeline at 0.5² = 0.25 s, and the linear child shows
    // that time as its value.
    EXPECT_NEAR(value, 0.25f, 1e-4f);
}

TEST_F(SequenceTest, NestedSequencePlaysAsOneChild) {
    float a = 0.0f, b = 0.0f;
    Sequence inner = Tweens::CreateSequence().Append(Rise(a, 0.5f));
    Sequence outer = Tweens::CreateSequence().Append(inner).Append(Rise(b, 0.5f)).SetLoops(2);
    // The two halves make a loop of 1 s, and the duration counts both loops.
    EXPECT_FLOAT_EQ(outer.Duration(), 2.0f);
    Step(5, 0.1f);
    EXPECT_EQ(a, 1.0f);
    EXPECT_NEAR(b, 0.0f, 1e-6f);
    Step(7, 0.1f);  // t = 1.2: second loop, both rewound
    // At 0.2 s into the second loop the inner tween is at 0.2 / 0.5 = 0.4, so rewinding the outer
    // sequence has to reach into the nested one.
    EXPECT_NEAR(a, 0.4f, 1e-4f);
    // The second tween must be put back to its start value although its turn in this loop has not
    // come.
    EXPECT_EQ(b, 0.0f);
    Step(8, 0.1f);
    EXPECT_EQ(b, 1.0f);
    EXPECT_FALSE(outer.IsActive());
}

TEST_F(SequenceTest, KillWithCompleteRunsTheRestOfTheTimeline) {
    float a = 0.0f, b = 0.0f;
    CoreTest::Lines fired;
    Calls calls;
    Sequence sequence = Tweens::CreateSequence()
                            .Append(Rise(a, 1.0f))
                            .AppendCallback([&] { fired.push_back("middle"); })
                            .Append(Rise(b, 1.0f))
                            .AppendCallback([&] { fired.push_back("end"); });
    calls.Watch(sequence);
    Step(3, 0.1f);
    // At 0.3 s the first tween is still running. Completing plays the rest of the timeline in
    // order, with both callbacks, and does not merely jump to the end values.
    sequence.Kill(true);
    EXPECT_EQ(a, 1.0f);
    EXPECT_EQ(b, 1.0f);
    EXPECT_EQ(fired, (CoreTest::Lines{"middle", "end"}));
    EXPECT_EQ(calls.order, (CoreTest::Lines{"Start", "StepComplete", "Complete", "Kill"}));
}

TEST_F(SequenceTest, KillWithoutCompleteStopsChildrenWhereTheyAre) {
    float a = 0.0f;
    int childKills = 0;
    // The child has a kill callback of its own, which shows that killing the sequence reaches its
    // children, and does so once.
    Tween child = Rise(a, 1.0f).OnKill([&] { ++childKills; });
    Sequence sequence = Tweens::CreateSequence().Append(child).AppendCallback([] { FAIL() << "must not fire"; });
    Step(4, 0.1f);
    sequence.Kill();
    // The extra second would carry the child to 1 and reach the callback at 1 s if anything were
    // still running.
    Step(10, 0.1f);
    EXPECT_NEAR(a, 0.4f, 1e-4f);
    EXPECT_EQ(childKills, 1);
    EXPECT_FALSE(child.IsActive());
}

TEST_F(SequenceTest, ChildKilledThroughItsHandleIsSkipped) {
    float a = 0.0f, b = 0.0f;
    Tween first = Rise(a, 0.5f);
    Sequence sequence = Tweens::CreateSequence().Append(first).Append(Rise(b, 0.5f));
    Step(2, 0.1f);
    // At 0.2 s the child stands at 0.2 / 0.5 = 0.4 and stays there. The next child still finishes
    // at 1 s, so a dead child does not hold up the sequence.
    first.Kill();
    Step(8, 0.1f);
    EXPECT_NEAR(a, 0.4f, 1e-4f);
    EXPECT_EQ(b, 1.0f);
    EXPECT_FALSE(sequence.IsActive());
}

TEST_F(SequenceTest, SequenceKillingItselfFromItsCallbackStopsAtOnce) {
    float a = 0.0f;
    // The handle is declared first because the callback captures it by reference; by the time the
    // callback runs, the assignment below has been made.
    Sequence sequence;
    sequence = Tweens::CreateSequence()
                   .AppendCallback([&] { sequence.Kill(); })
                   .Append(Rise(a, 0.5f));
    // A frame this long would take the tween to about 0.67 if the sequence went on after the
    // callback had killed it.
    Step(1, 1.0f / 3.0f);
    EXPECT_FALSE(sequence.IsActive());
    EXPECT_EQ(a, 0.0f);
}

TEST_F(SequenceTest, BuildingMistakesAreReportedAndIgnored) {
    CoreTest::LogCapture log;
    float a = 0.0f, b = 0.0f;
    Tween running = Rise(a, 1.0f);
    Step(1, 0.1f);
    // A tween that has been stepped already runs on its own time and cannot be taken into a
    // timeline, so this sequence stays empty.
    Sequence sequence = Tweens::CreateSequence().Append(running);
    EXPECT_TRUE(log.Contains(LogType::Error, "already started"));

    Tween child = Rise(b, 0.5f);
    // The second Append of the same child is refused, and the duration stays at 0.5 instead of
    // growing to 1.
    sequence.Append(child).Append(child);
    EXPECT_TRUE(log.Contains(LogType::Error, "already belongs"));
    EXPECT_FLOAT_EQ(sequence.Duration(), 0.5f);

    Step(1, 0.1f);
    // The step above has started the sequence, and from then on its timeline is fixed.
    sequence.AppendInterval(1.0f);
    EXPECT_TRUE(log.Contains(LogType::Error, "has started"));
    EXPECT_FLOAT_EQ(sequence.Duration(), 0.5f);
    EXPECT_TRUE(running.IsActive());  // left to run on its own

    // An empty handle is reported in the same words as a tween that has ended.
    Tweens::CreateSequence().Append(Tween());
    EXPECT_TRUE(log.Contains(LogType::Error, "the tween has ended"));
}

}  // namespace
