/*
 * Checks which level table and interstitial policy a variant name leads to, and how a progress
 * index picks a level and decides about ads. One fixture reads the shipped resources, another
 * builds a small temporary resource root for the cases where something is missing, and the plain
 * tests fill tables and policies in memory. The common path is variant to table, the table's own
 * variant name to policy, and index to wrapped position to level name or template. The resource
 * root is global state, so each fixture sets it in its constructor. Log captures must exist before
 * the call they observe.
 */
#include <filesystem>
#include <fstream>
#include <limits>

#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/resources/AssetTypes.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "game/flow/GameVariants.h"
#include "game/flow/InterstitialPolicy.h"
#include "game/flow/LevelTable.h"
#include "tests/engine/ui/UiFixture.h"

namespace Game {
namespace {

using Engine::LogType;
using Engine::Test::LogCapture;

// The constructor sets the root again for each test, so the result does not depend on which
// fixture ran before.
class ShippedContent : public ::testing::Test {
protected:
    ShippedContent() { Engine::Resources::SetRoot(BRAKEFIN_RESOURCE_DIR); }
    Engine::World world;
};

TEST_F(ShippedContent, EveryVariantHasATableAndAPolicyThatValidate) {
    std::vector<std::string_view> variants(GameVariants::levelTableVariants.begin(), GameVariants::levelTableVariants.end());
    // The fallback is added by hand so that it is checked even if it is not among the listed
    // variants; the list may then hold it twice, which does no harm.
    variants.push_back(GameVariants::fallbackVariant);
    for (std::string_view variant : variants) {
        // A fresh list per variant, so an error is reported next to the variant it belongs to.
        std::vector<std::string> errors;
        const std::string table = "LevelTables/LevelTable_" + std::string(variant);
        const std::string policy = "InterstitialPolicies/InterstitialPolicy_" + std::string(variant);
        EXPECT_TRUE(Engine::AssetTypes::Find("LevelTable")->check(table, errors)) << table;
        EXPECT_TRUE(Engine::AssetTypes::Find("InterstitialPolicy")->check(policy, errors)) << policy;
        EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front());
    }
}

TEST_F(ShippedContent, VariantLoadsItsOwnTableAndPolicy) {
    LogCapture warnings(LogType::Warning);
    auto table = LevelTable::Load("13_a_failoff");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(Engine::Resources::PathOf(table), "LevelTables/LevelTable_13_a_failoff");
    EXPECT_EQ(table->VariantName(), "13_a_failoff");
    EXPECT_FALSE(table->LevelNames().empty());
    // The name comes from the loaded table and not from the literal, which is the same hand-over
    // the fallback case depends on.
    auto policy = InterstitialPolicy::Load(table->VariantName());
    ASSERT_NE(policy, nullptr);
    EXPECT_EQ(Engine::Resources::PathOf(policy), "InterstitialPolicies/InterstitialPolicy_13_a_failoff");
    EXPECT_FALSE(policy->ShowOnFail(0));
    EXPECT_TRUE(policy->ShowOnClear(0));
    EXPECT_TRUE(warnings.messages.empty());
}

TEST_F(ShippedContent, UnknownVariantFallsBackWithAWarning) {
    LogCapture warnings(LogType::Warning);
    LogCapture errors(LogType::Error);
    auto table = LevelTable::Load("no_such_variant");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->VariantName(), "trigger_fix_cam");
    ASSERT_EQ(warnings.messages.size(), 1u);
    EXPECT_EQ(warnings.messages[0], "LevelTableが見つからなかったのでLevelTable_trigger_fix_camを使います");
    EXPECT_TRUE(errors.messages.empty());
    // The table reports the name of the variant it was loaded from, not the requested one, so a
    // fallback table brings the fallback policy with it.
    auto policy = InterstitialPolicy::Load(table->VariantName());
    ASSERT_NE(policy, nullptr);
    EXPECT_EQ(Engine::Resources::PathOf(policy), "InterstitialPolicies/InterstitialPolicy_trigger_fix_cam");
}

// Unlike a table, a policy has no fallback: the result is null without a log line, and the caller
// has to handle it.
TEST_F(ShippedContent, MissingPolicyIsNoneAndNotLogged) {
    LogCapture errors(LogType::Error);
    LogCapture warnings(LogType::Warning);
    EXPECT_EQ(InterstitialPolicy::Load("no_such_variant"), nullptr);
    EXPECT_TRUE(errors.messages.empty());
    EXPECT_TRUE(warnings.messages.empty());
}

/// A resource root of its own with a few level templates and no fallback table.
class LevelResources : public ::testing::Test {
protected:
    LevelResources() {
        // The process id keeps test processes that run at the same time from sharing, and
        // deleting, one another's folder.
        root = std::filesystem::temp_directory_path() / ("brakefin_flow_" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "Levels");
        std::filesystem::create_directories(root / "LevelTables");
        // The stream is a temporary that closes at the end of the statement, so each file is
        // complete on disk before anything loads it.
        for (const char* name : {"Alpha", "Bravo"})
            std::ofstream(root / "Levels" / (std::string(name) + ".json"))
                << R"({"$type": "Template", "name": ")" << name << R"("})";
        Engine::Resources::SetRoot(root);
    }
    // The root is pointed back at the shipped resources before the folder is removed, so it does
    // not name a deleted directory afterwards.
    ~LevelResources() override {
        Engine::Resources::SetRoot(BRAKEFIN_RESOURCE_DIR);
        std::filesystem::remove_all(root);
    }
    std::filesystem::path root;
    Engine::World world;
};

// The LevelTables folder exists but is empty, so both the requested table and the fallback are
// missing. Only the second miss counts as an error.
TEST_F(LevelResources, MissingFallbackLogsAnErrorAndGivesNoTable) {
    LogCapture errors(LogType::Error);
    EXPECT_EQ(LevelTable::Load("13_a"), nullptr);
    ASSERT_EQ(errors.messages.size(), 1u);
    EXPECT_EQ(errors.messages[0], "LevelTable_trigger_fix_camすら見つからない");
}

TEST_F(LevelResources, TemplateLookUpLoopsOverTheTable) {
    LevelTable table;
    table.levelNames = {"Alpha", "Bravo"};
    struct Case { int index; const char* name; };
    // With two levels the parity decides: 45 gives position 1. Negative indices count from the
    // end, so -1 is the last level and -2 the first.
    for (Case c : {Case{0, "Alpha"}, {1, "Bravo"}, {2, "Alpha"}, {45, "Bravo"}, {-1, "Bravo"}, {-2, "Alpha"}}) {
        auto level = table.LoadLevelTemplate(c.index);
        ASSERT_NE(level, nullptr) << "index " << c.index;
        EXPECT_EQ(Engine::Resources::PathOf(level), std::string("Levels/") + c.name) << "index " << c.index;
    }
}

TEST_F(LevelResources, MissingTemplateIsLoggedAsFileNotFound) {
    LevelTable table;
    table.levelNames = {"Alpha", "Missing"};
    LogCapture exceptions(LogType::Exception);
    // Index 3 wraps to position 1, the name without a file. The message therefore carries the
    // resolved file name and not the index.
    EXPECT_EQ(table.LoadLevelTemplate(3), nullptr);
    ASSERT_EQ(exceptions.messages.size(), 1u);
    EXPECT_NE(exceptions.messages[0].find("FileNotFoundException"), std::string::npos) << exceptions.messages[0];
    EXPECT_NE(exceptions.messages[0].find("レベルがないよ!! ファイル名=Levels/Missing"), std::string::npos)
        << exceptions.messages[0];
}

TEST(LevelTablePositions, IndicesWrapIntoTheTable) {
    LevelTable table;
    for (int i = 0; i < 20; ++i) table.levelNames.push_back("Level" + std::to_string(i + 1));
    struct Case { int index; int position; };
    // The remainder is brought into 0 to 19 for negative indices too: -20 gives 0, and -21 gives
    // 19 where the plain C++ remainder would be -1.
    for (Case c : {Case{0, 0}, {19, 19}, {20, 0}, {45, 5}, {-1, 19}, {-20, 0}, {-21, 19}}) {
        EXPECT_EQ(table.PositionOf(c.index), c.position) << "index " << c.index;
        EXPECT_EQ(table.LevelNameAt(c.index), "Level" + std::to_string(c.position + 1)) << "index " << c.index;
    }
    LevelTable empty;
    // An empty table has no valid position, so -1 stands for none and the name is empty, without a
    // division by zero.
    EXPECT_EQ(empty.PositionOf(3), -1);
    EXPECT_EQ(empty.LevelNameAt(3), "");
    Engine::World world;
    Engine::Test::LogCapture exceptions(Engine::LogType::Exception);
    EXPECT_EQ(empty.LoadLevelTemplate(0), nullptr);
    EXPECT_EQ(exceptions.messages.size(), 1u);
}

// Inside the int range a step is plain addition and may leave the table, as 19 to 20 does. Only a
// step that would overflow starts from the wrapped position: the largest int mod 20 is 7, so it
// becomes 8, and the smallest is at 12, so it becomes 11. With a count of 0 there is no position
// to fall back on, and the index stays as it is.
TEST(LevelTablePositions, AdvanceNeverLeavesTheIndexRangeAndKeepsTheTablePosition) {
    constexpr int kLargest = std::numeric_limits<int>::max(), kSmallest = std::numeric_limits<int>::min();
    struct Case { int index; int step; int count; int expected; };
    for (Case c : {Case{0, 1, 20, 1}, {19, 1, 20, 20}, {-1, -1, 20, -2}, {kLargest - 1, 1, 20, kLargest},
                   {kLargest, 1, 20, 8}, {kLargest, 1, 5, 3}, {kSmallest, -1, 20, 11}, {kSmallest, -1, 5, 1},
                   {kLargest, -1, 20, kLargest - 1}, {kLargest, 1, 0, kLargest}}) {
        const int moved = LevelTable::Advance(c.index, c.step, c.count);
        EXPECT_EQ(moved, c.expected) << c.index << " by " << c.step << " in " << c.count;
        if (c.count > 0) {
            // The old index is wrapped before the step is added, so the check itself cannot
            // overflow. It holds for both ways of stepping, since each lands on the neighbouring
            // position.
            EXPECT_EQ(LevelTable::Wrap(moved, c.count), LevelTable::Wrap(LevelTable::Wrap(c.index, c.count) + c.step, c.count))
                << c.index << " by " << c.step << " in " << c.count;
        }
    }
}

TEST(InterstitialPolicyDecisions, EntriesApplyByPositionAndDefaultsElsewhere) {
    InterstitialPolicy policy;
    policy.defaultShowOnClear = false;
    policy.defaultShowOnFail = true;
    policy.perLevel = {InterstitialPolicy::Entry{"tutorial", true, false}, std::nullopt,
                       InterstitialPolicy::Entry{"", false, false}};
    struct Case { int position; bool clear; bool fail; };
    // Position 1 holds an unset entry and uses the defaults, as do -1 and the positions past the
    // end. Position 2 holds a real entry with both flags false, so it overrides the default for
    // fails.
    for (Case c : {Case{-1, false, true}, {0, true, false}, {1, false, true}, {2, false, false}, {3, false, true},
                   {7, false, true}}) {
        EXPECT_EQ(policy.ShowOnClear(c.position), c.clear) << "position " << c.position;
        EXPECT_EQ(policy.ShowOnFail(c.position), c.fail) << "position " << c.position;
    }
    InterstitialPolicy defaults;
    EXPECT_TRUE(defaults.ShowOnClear(0));
    EXPECT_TRUE(defaults.ShowOnFail(0));
}

TEST(InterstitialPolicyDecisions, FirstClearsOfAnInstallSeeNoInterstitial) {
    InterstitialPolicy policy;
    policy.firstInterstitialAfterClears = 3;
    struct Case { int cleared; bool allowed; };
    // The limit is inclusive: with a setting of 3, two clears are too few and the third already
    // allows one.
    for (Case c : {Case{0, false}, {1, false}, {2, false}, {3, true}, {4, true}, {45, true}})
        EXPECT_EQ(policy.AllowsInterstitialAfter(c.cleared), c.allowed) << c.cleared << " cleared";

    // A policy written before the setting existed keeps attempting from the first level.
    Engine::Json json = Engine::Json::parse(R"({"defaultShowOnClear": true, "defaultShowOnFail": true, "perLevel": []})");
    // The JSON lacks the setting, so the read leaves the member at its default, which must allow
    // an interstitial with 0 clears.
    InterstitialPolicy old;
    std::vector<Engine::FieldError> errors;
    Engine::FieldContext context;
    Engine::FieldCodec<InterstitialPolicy>::Read(json, old, errors, context, "");
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(old.AllowsInterstitialAfter(0));
}

TEST_F(ShippedContent, EveryPolicyWaitsForThreeClearsBeforeTheFirstInterstitial) {
    for (const char* variant : {"13_a", "13_a_failoff", "trigger_fix_cam"}) {
        auto policy = InterstitialPolicy::Load(variant);
        ASSERT_NE(policy, nullptr) << variant;
        EXPECT_FALSE(policy->AllowsInterstitialAfter(2)) << variant;
        EXPECT_TRUE(policy->AllowsInterstitialAfter(3)) << variant;
    }
}

TEST(InterstitialPolicyRecord, NullEntriesReadAsNotSetAndRoundTrip) {
    Engine::Json json = Engine::Json::parse(R"({"defaultShowOnFail": false,
        "perLevel": [{"note": "a", "showOnClear": false}, null]})");
    InterstitialPolicy policy;
    std::vector<Engine::FieldError> errors;
    Engine::FieldContext context;
    Engine::FieldCodec<InterstitialPolicy>::Read(json, policy, errors, context, "");
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(policy.perLevel.size(), 2u);
    ASSERT_TRUE(policy.perLevel[0].has_value());
    EXPECT_FALSE(policy.ShowOnClear(0));
    // The entry omits showOnFail and gets true from the entry's own default, not the false of
    // defaultShowOnFail.
    EXPECT_TRUE(policy.ShowOnFail(0));
    EXPECT_FALSE(policy.perLevel[1].has_value());
    // The null entry is the one that takes the policy's default, so here the answer is false.
    EXPECT_FALSE(policy.ShowOnFail(1));
    Engine::Json written = Engine::FieldCodec<InterstitialPolicy>::Write(policy, context);
    // The unset entry is written as null and not dropped, because entries are matched by position
    // and later ones would move up.
    EXPECT_TRUE(written["perLevel"][1].is_null());
    EXPECT_EQ(written["perLevel"][0]["note"], "a");
}

}  // namespace
}  // namespace Game
