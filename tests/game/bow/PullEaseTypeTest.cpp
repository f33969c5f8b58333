// Pull easing: every member converts to the standard curve of the same name, anything else to
// OutQuad, content names members, and the eased pull the launchers' automatic draw follows.

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "engine/resources/Fields.h"
#include "game/bow/PullEaseType.h"

namespace {

using Engine::Ease;
using Game::EasedPull;
using Game::PullEaseType;
using Game::PullEaseTypeExtension;

// The cast from a plain number pins each member's value as well as its name, so reordering the
// enum fails here even if every name survives. That matters because content may give a member by
// its number.
TEST(PullEaseType, EachMemberConvertsToTheStandardCurveOfTheSameName) {
    struct Case { int value; const char* name; };
    const Case cases[] = {
        {0, "Linear"},      {1, "InQuad"},      {2, "OutQuad"},      {3, "InOutQuad"},   {4, "InCubic"},
        {5, "OutCubic"},    {6, "InOutCubic"},  {7, "InQuart"},      {8, "OutQuart"},    {9, "InOutQuart"},
        {10, "InBack"},     {11, "OutBack"},    {12, "InOutBack"},   {13, "InElastic"},  {14, "OutElastic"},
        {15, "InOutElastic"}, {16, "InBounce"}, {17, "OutBounce"},   {18, "InOutBounce"},
    };
    for (const Case& c : cases) {
        auto type = static_cast<PullEaseType>(c.value);
        EXPECT_EQ(Engine::EnumName(type), c.name) << "value " << c.value;
        // Comparing names rather than numbers leaves the engine's own Ease free to number its
        // curves differently.
        EXPECT_EQ(Engine::EnumName(PullEaseTypeExtension::ToStandardEase(type)), c.name) << "value " << c.value;
    }
}

TEST(PullEaseType, ValuesOutsideTheListConvertToOutQuad) {
    // The list ends at 18, so 19 and -1 are its nearest neighbours on either side; the int limits
    // cover a conversion that does arithmetic on the value.
    for (int value : {19, -1, 1000, INT_MIN, INT_MAX})
        EXPECT_EQ(PullEaseTypeExtension::ToStandardEase(static_cast<PullEaseType>(value)), Ease::OutQuad)
            << "value " << value;
}

TEST(PullEaseType, ContentNamesMembersOrGivesTheirNumber) {
    Engine::FieldContext context;
    struct Case { Engine::Json json; bool ok; PullEaseType expected; };
    const std::vector<Case> cases = {
        {"InOutBack", true, PullEaseType::InOutBack},
        {14, true, PullEaseType::OutElastic},
        {"Bouncy", false, PullEaseType::OutQuad},
    };
    for (const Case& c : cases) {
        // Starting from OutQuad, the value the "Bouncy" row expects, means a rejected name must
        // not leave some other curve behind.
        PullEaseType value = PullEaseType::OutQuad;
        std::vector<Engine::FieldError> errors;
        EXPECT_EQ(Engine::Fields::ReadValue(c.json, value, errors, context, "/pullEase"), c.ok) << c.json.dump();
        // A failed read has to report an error and a successful one must add none, so the result
        // and the error list agree.
        EXPECT_EQ(errors.empty(), c.ok) << c.json.dump();
        EXPECT_EQ(value, c.expected) << c.json.dump();
    }
    // Writing gives the name, although reading accepts the number too.
    EXPECT_EQ(Engine::Fields::WriteValue(PullEaseType::InQuart, context), Engine::Json("InQuart"));
}

// The drag launcher's automatic draw: pull from 0 to minVisualPull (0.25) over autoPullDuration
// (0.12 s) along OutQuad, sampled at the elapsed time of each 0.02 s frame.
TEST(EasedPull, AutomaticDrawReachesMinVisualPullAtItsDurationAlongItsCurve) {
    const float minVisualPull = 0.25f, autoPullDuration = 0.12f;
    struct Case { int frames; float expected; };
    // With t = frames / 6, one frame gives 1 − (5/6)² = 11/36 of the pull and three give 0.75 ×
    // 0.25 = 0.1875. Frame 7 has t = 7/6 and must hold at 0.25; unclamped, OutQuad would sink back
    // to 35/36 of it.
    for (Case c : {Case{0, 0.0f}, {1, 0.25f * (1.0f - 25.0f / 36.0f)}, {3, 0.1875f}, {5, 0.25f * (35.0f / 36.0f)},
                   {6, 0.25f}, {7, 0.25f}}) {
        float t = c.frames * 0.02f / autoPullDuration;
        EXPECT_NEAR(EasedPull(PullEaseType::OutQuad, 0.0f, minVisualPull, t), c.expected, 1e-5f)
            << "after " << c.frames << " frames";
    }
    EXPECT_EQ(EasedPull(PullEaseType::OutQuad, 0.0f, minVisualPull, 1.0f), minVisualPull);
    // Time before the start clamps to the start value; unclamped, OutQuad at -0.5 would give -1.25
    // × 0.25 = -0.3125.
    EXPECT_EQ(EasedPull(PullEaseType::OutQuad, 0.0f, minVisualPull, -0.5f), 0.0f);
}

TEST(EasedPull, FollowsTheCurveBetweenAnyTwoValuesWithTheDefaultShapes) {
    struct Case { PullEaseType ease; float from, to, t, expected; };
    // Only the time is clamped, not the eased result: InBack at 0.5 gives 0.125 × 2.70158 −
    // 1.70158 × 0.25 = -0.0876975, and OutBack mirrors it above 1. The Linear row checks the
    // offset: 0.2 + 0.4 × 0.25 = 0.3.
    const Case cases[] = {
        {PullEaseType::Linear, 0.2f, 0.6f, 0.25f, 0.3f},
        {PullEaseType::InQuad, 0.0f, 1.0f, 0.5f, 0.25f},
        {PullEaseType::OutCubic, 1.0f, 0.0f, 0.5f, 0.125f},  // falling: 1 − (1 − 0.5³)
        // Back with overshoot 1.70158: t³(s + 1) − s·t² dips below the start value.
        {PullEaseType::InBack, 0.0f, 1.0f, 0.5f, -0.0876975f},
        {PullEaseType::OutBack, 0.0f, 1.0f, 0.5f, 1.0876975f},
        {PullEaseType::OutElastic, 0.0f, 1.0f, 1.0f, 1.0f},  // ends exactly at the target
    };
    for (const Case& c : cases)
        EXPECT_NEAR(EasedPull(c.ease, c.from, c.to, c.t), c.expected, 1e-5f)
            << Engine::EnumName(c.ease) << " at " << c.t;
}

}  // namespace
