/*
 * Covers the path of an A/B test from its declaration to the value read back later. Declarations
 * made through a scripted subclass of AbTestsBase become a table whose positions come from an
 * enumeration, and a hub started with such a table draws a value per entry and keeps it in its
 * save data as prefix, underscore, value. AbTestValueList then reads those strings by index and
 * falls back to a default where nothing fits. The reader tests feed it hand-made lists, while the
 * draw tests start a hub on a temporary folder. Where messages are counted, the log capture has to
 * exist before the call that logs them.
 */
#include "services/AbTestsBase.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "ServicesTestSupport.h"
#include "engine/core/Random.h"

namespace {

using Norvik::HyperCasual::AbTestEntry;
using Norvik::HyperCasual::AbTestEntries;
using Norvik::HyperCasual::AbTestsBase;
using Norvik::HyperCasual::AbTestValueList;
using ServicesTest::FourTests;
using ServicesTest::HubRun;
using ServicesTest::LogCapture;
using ServicesTest::TempFolder;

// The enumerator's number is the entry's place in the table. Zero to Two allow a gap at 1 to be
// left open, and Big supplies the index 100 that gets the whole table refused.
enum class SparseIndex { Zero = 0, One = 1, Two = 2, Big = 100 };

}  // namespace

// The registration stands at global scope, so the unnamed namespace is closed before it and opened
// again after it. Prefixes are matched against these names, which is why "Seven" further down
// resolves to nothing.
ENGINE_ENUM(SparseIndex, {SparseIndex::Zero, "Zero"}, {SparseIndex::One, "One"}, {SparseIndex::Two, "Two"},
            {SparseIndex::Big, "Big"});

namespace {

/// Declares whatever the test gives it.
class ScriptedTests final : public AbTestsBase {
public:
    // Must be set before CreateEntries runs: OnCreateEntries calls it unchecked, and an empty
    // std::function throws.
    std::function<void(ScriptedTests&)> declare;
    // Empty because these tests look at the entries themselves and have no fields to fill from
    // assigned values.
    void FetchAssigned(const AbTestValueList&) override {}
    // Passes on to Set from inside the class, so that the lambdas of the tests can declare
    // entries. E is the enumeration in which the prefix is looked up.
    template <class E>
    void Declare(const std::string& prefix, std::vector<std::string> values,
                 AbTestEntry::RequiredFeature feature = AbTestEntry::RequiredFeature::None) {
        Set<E>(prefix, std::move(values), feature);
    }

protected:
    // Reached through CreateEntries, so the declarations run while the table is being built.
    void OnCreateEntries() override { declare(*this); }
};

// The ScriptedTests object is gone once this returns, while the entries live on. A test that also
// asks for GetDefaultValue has to keep an object of its own.
AbTestEntries Declare(std::function<void(ScriptedTests&)> declare) {
    ScriptedTests tests;
    tests.declare = std::move(declare);
    return tests.CreateEntries();
}

// An unused index holds a null entry and appears here as an empty string, so one comparison checks
// both the order and the gaps.
std::vector<std::string> Prefixes(const AbTestEntries& entries) {
    std::vector<std::string> prefixes;
    for (const auto& e : entries) prefixes.push_back(e ? e->prefix : "");
    return prefixes;
}

// Two is declared before Zero, yet the table follows the enumeration: its length is the highest
// index plus one, 2 + 1 = 3, and the undeclared index 1 stays null.
TEST(AbTestsBase, IndicesComeFromTheEnumerationAndGapsStayEmpty) {
    AbTestEntries entries = Declare([](ScriptedTests& t) {
        t.Declare<SparseIndex>("Two", {"a", "b"});
        t.Declare<SparseIndex>("Zero", {"x", "y"});
    });
    EXPECT_EQ(Prefixes(entries), (std::vector<std::string>{"Zero", "", "Two"}));
}

/// Several test names on one index.
enum class SharedIndex { First = 0, Second = 0, Third = 0 };

}  // namespace

// Three names share the value 0, so entries with different prefixes compete for one slot.
ENGINE_ENUM(SharedIndex, {SharedIndex::First, "First"}, {SharedIndex::Second, "Second"}, {SharedIndex::Third, "Third"});

namespace {

// An entry with a single value gives way silently to another on the same index, even to a later
// one that also has a single value. When both have two or more, the earlier keeps the slot and the
// clash is logged.
TEST(AbTestsBase, DuplicateIndices) {
    struct Case {
        std::vector<std::pair<std::string, std::size_t>> declared;  // prefix, number of values
        std::string active;
        int duplicationMessages;
    };
    // In the last case First holds the slot against Second and then against Third, which makes two
    // messages. With one value each, Second replaces First and nothing is logged.
    std::vector<Case> cases = {
        {{{"First", 1}, {"Second", 2}}, "Second", 0},
        {{{"First", 2}, {"Second", 1}}, "First", 0},
        {{{"First", 2}, {"Second", 3}}, "First", 1},
        {{{"First", 1}, {"Second", 1}}, "Second", 0},
        {{{"First", 2}, {"Second", 2}, {"Third", 2}}, "First", 2},
    };
    for (const Case& c : cases) {
        // A new capture per case keeps the messages of earlier cases out of the count.
        LogCapture log;
        AbTestEntries entries = Declare([&](ScriptedTests& t) {
            // The values are copies of "v", as their number alone decides who wins.
            for (const auto& [prefix, count] : c.declared) t.Declare<SharedIndex>(prefix, std::vector<std::string>(count, "v"));
        });
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0]->prefix, c.active) << "case won by " << c.active;
        EXPECT_EQ(log.Count(Engine::LogType::Exception, "AB Test Index Duplication: 0: "), c.duplicationMessages)
            << "case won by " << c.active;
    }
    LogCapture log;
    Declare([](ScriptedTests& t) {
        t.Declare<SharedIndex>("First", {"a", "b"});
        t.Declare<SharedIndex>("Second", {"a", "b", "c"});
    });
    // The message names the holder first, then the rejected entry with its number of values, here
    // the three of Second.
    EXPECT_EQ(log.Count(Engine::LogType::Exception, "AB Test Index Duplication: 0: First and Second values:3"), 1);
}

TEST(AbTestsBase, UnknownMemberAndRepeatedPrefixAreLoggedAndSkipped) {
    LogCapture log;
    ScriptedTests tests;
    tests.declare = [](ScriptedTests& t) {
        t.Declare<SparseIndex>("Zero", {"a", "b"});
        t.Declare<SparseIndex>("Seven", {"a", "b"});
        t.Declare<SparseIndex>("Zero", {"c", "d"});
        t.Declare<SparseIndex>("Two", {"e", "f"});
    };
    AbTestEntries entries = tests.CreateEntries();
    EXPECT_EQ(Prefixes(entries), (std::vector<std::string>{"Zero", "", "Two"}));
    // "a" belongs to the first declaration of Zero; the repeated one would have brought "c".
    EXPECT_EQ(entries[0]->values[0], "a");
    EXPECT_EQ(log.Count(Engine::LogType::Exception, "'Seven'"), 1);
    EXPECT_EQ(log.Count(Engine::LogType::Exception, "'Zero' is declared twice"), 1);
    // The default is the first declared value. A rejected prefix has none, which is reported as
    // nullopt and not as an empty string.
    EXPECT_EQ(tests.GetDefaultValue("Two"), "e");
    EXPECT_EQ(tests.GetDefaultValue("Seven"), std::nullopt);
}

// One index of 100 empties the table, including the valid entry Zero. Reading still works without
// stored groups, because the entry's first value then serves as the default.
TEST(AbTestsBase, AnIndexOf100DisablesEveryTest) {
    LogCapture log;
    AbTestEntries entries = Declare([](ScriptedTests& t) {
        t.Declare<SparseIndex>("Zero", {"a", "b"});
        t.Declare<SparseIndex>("Big", {"a", "b"});
    });
    EXPECT_TRUE(entries.empty());
    EXPECT_EQ(log.Count(Engine::LogType::Exception, "AB Test index over 100. BUG!"), 1);
    std::vector<std::string> stored;
    AbTestValueList list(&stored);
    EXPECT_EQ(list.GetTestGroupStringValue(AbTestEntry(0, "Zero", {"a", "b"})), "a");
}

TEST(AbTestValueList, Conversions) {
    struct BoolCase {
        std::optional<std::string> text;
        std::optional<bool> expected;
    };
    // Letter case is ignored, but no other words are accepted. Text that is neither on nor off
    // gives nullopt, so a caller can tell it from a stored "off".
    for (const BoolCase& c : {BoolCase{"on", true}, {"ON", true}, {"Off", false}, {"yes", std::nullopt},
                              {"null", std::nullopt}, {"", std::nullopt}, {std::nullopt, std::nullopt}})
        EXPECT_EQ(AbTestValueList::ToBool(c.text), c.expected) << c.text.value_or("<none>");
    struct IntCase {
        std::optional<std::string> text;
        std::optional<std::int32_t> expected;
    };
    // The whole text has to be a number: a trailing letter or a leading space is refused.
    // 2147483648 is one more than a 32-bit signed integer holds and gives nullopt instead of
    // wrapping round.
    for (const IntCase& c : {IntCase{"12", 12}, {"-3", -3}, {"12a", std::nullopt}, {"2147483648", std::nullopt},
                             {"null", std::nullopt}, {"", std::nullopt}, {" 1", std::nullopt}})
        EXPECT_EQ(AbTestValueList::ToInt(c.text), c.expected) << c.text.value_or("<none>");
}

TEST(AbTestValueList, ReadsOnlyValuesOfTheSameTest) {
    // Four slots: a value that itself contains an underscore, an empty slot, a value outside the
    // declared ones, and a null marker.
    std::vector<std::string> stored{"LevelTable_13_a", "", "ReticleMode_3", "CameraBowMode_null"};
    AbTestValueList list(&stored);
    EXPECT_EQ(list.GetTestGroupRawValue(3), "CameraBowMode_null");
    EXPECT_EQ(list.GetTestGroupRawValue(4), std::nullopt) << "index equal to the length";
    EXPECT_EQ(AbTestValueList(nullptr).GetTestGroupRawValue(0), std::nullopt);

    AbTestEntry levelTable(0, "LevelTable", {"13_b", "13_a"});
    // Removing the prefix "LevelTable_" leaves "13_a"; cutting at the last underscore would leave
    // just "a". The answer also differs from the default "13_b", so it must come from the list.
    EXPECT_EQ(list.GetTestGroupStringValue(levelTable), "13_a");
    AbTestEntry empty(1, "CameraBowMode", {"1", "2"});
    EXPECT_FALSE(list.HasTestGroupValue(empty));
    EXPECT_EQ(list.GetTestGroupStringValue(empty), "1");
    AbTestEntry wrongTest(2, "LevelNumberMode", {"0", "1"});
    EXPECT_EQ(list.GetTestGroupStringValue(wrongTest), "0") << "another test's value counts as none";
    // 3 is not among the entry's values "0" and "1" and is returned all the same: reading checks
    // the prefix, not the value.
    EXPECT_EQ(list.GetTestGroupIntValue(AbTestEntry(2, "ReticleMode", {"0", "1"})), 3);
    EXPECT_EQ(list.GetTestGroupStringValue(9, "Missing", "fallback"), "fallback");
}

// --- the draw, through the hub -----------------------------------------------------------------

TEST(AbTestDraw, TheFourGameTestsAreStoredAsPrefixValue) {
    // Declared before the hub's run, so it is destroyed after it and the folder outlives the hub's
    // store.
    TempFolder folder;
    FourTests tests;
    HubRun run(folder.Path());
    run.Start(tests.CreateEntries());
    const auto& values = run.hub->GetSaveData().testGroupValues;
    ASSERT_EQ(values.size(), 4u);
    const char* prefixes[] = {"LevelTable_", "CameraBowMode_", "LevelNumberMode_", "ReticleMode_"};
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(values[i].starts_with(prefixes[i])) << values[i];
    // Copies the assigned values into the fields of the tests object, which are then compared with
    // the stored strings with their prefix put back.
    tests.FetchAssigned(run.hub->GetAbTestValueList());
    EXPECT_EQ("LevelTable_" + tests.levelTable, values[0]);
    EXPECT_EQ("ReticleMode_" + tests.reticleMode, values[3]);
    EXPECT_TRUE(run.hub->GetSaveData().testGroupAssigned);
}

TEST(AbTestDraw, EveryValueCanBeDrawn) {
    TempFolder folder;
    HubRun run(folder.Path());
    run.Start();
    AbTestEntry entry(0, "T", {"a", "b", "c"});
    // A list already longer than the index takes each further draw at its end.
    for (int i = 0; i < 60; ++i) run.hub->InitializeAbTest(entry);
    const auto& drawn = run.hub->GetSaveData().testGroupValues;
    // Exactly 60 also shows that starting without entries stored no group of its own.
    ASSERT_EQ(drawn.size(), 60u);
    // With even odds, 60 draws miss one of three values with a chance of about 8 in 100 billion.
    EXPECT_EQ(std::set<std::string>(drawn.begin(), drawn.end()), (std::set<std::string>{"T_a", "T_b", "T_c"}));
}

// The gap is stored as an empty string so that Two stays at index 2, where its entry looks for it.
// The empty slot is reported as a user property too, which keeps the numbering of the properties
// in step.
TEST(AbTestDraw, IndicesZeroAndTwoOnlyLeaveAnEmptyMiddleAndThreeUserProperties) {
    TempFolder folder;
    AbTestEntries entries = Declare([](ScriptedTests& t) {
        t.Declare<SparseIndex>("Zero", {"a", "b"});
        t.Declare<SparseIndex>("Two", {"c", "d"});
    });
    HubRun run(folder.Path());
    run.Start(entries);
    const auto& values = run.hub->GetSaveData().testGroupValues;
    ASSERT_EQ(values.size(), 3u);
    EXPECT_TRUE(values[0].starts_with("Zero_"));
    EXPECT_EQ(values[1], "");
    EXPECT_TRUE(values[2].starts_with("Two_"));
    run.Frames(2);
    auto properties = run.UserProperties();
    ASSERT_EQ(properties.size(), 3u);
    EXPECT_EQ(properties[0]["user_property"], "test_group_0");
    EXPECT_EQ(properties[1]["user_property"], "test_group_1");
    EXPECT_EQ(properties[1]["value"], "");
    EXPECT_EQ(properties[2]["value"], values[2]);
}

TEST(AbTestDraw, VibratorTestOnADeviceWithoutOneStoresNull) {
    TempFolder folder;
    HubRun run(folder.Path());
    AbTestEntry entry = AbTestEntry::CreateBool(0, "Haptics", AbTestEntry::RequiredFeature::Vibrator);
    // The table holds shared pointers, so it gets a copy; the local entry remains for the lookups
    // below.
    run.Start({std::make_shared<const AbTestEntry>(entry)});
    EXPECT_FALSE(run.hub->HasVibrator());
    EXPECT_EQ(run.hub->GetSaveData().testGroupValues, std::vector<std::string>{"Haptics_null"});
    AbTestValueList list = run.hub->GetAbTestValueList();
    // A stored "null" counts as an assigned value of this test, so the string read is "null" and
    // not the first declared value. It converts to neither a bool nor a number, hence false and 0.
    EXPECT_EQ(list.GetTestGroupStringValue(entry), "null");
    EXPECT_FALSE(list.GetTestGroupBoolValue(entry));
    EXPECT_EQ(list.GetTestGroupIntValue(entry), 0);
}

TEST(AbTestDraw, EntryWithoutValuesIsLoggedAndSkipped) {
    TempFolder folder;
    LogCapture log;
    HubRun run(folder.Path());
    run.Start({std::make_shared<const AbTestEntry>(0, "Empty", std::vector<std::string>{}),
               std::make_shared<const AbTestEntry>(1, "Full", std::vector<std::string>{"x", "y"})});
    EXPECT_EQ(log.Count(Engine::LogType::Error, "SystemService.InitializeAbTest(): Entry has no value. index=0 prefix=Empty"),
              1);
    const auto& values = run.hub->GetSaveData().testGroupValues;
    ASSERT_EQ(values.size(), 2u);
    // The skipped entry still takes up its slot, otherwise Full would move from index 1 to 0.
    EXPECT_EQ(values[0], "");
    EXPECT_TRUE(values[1].starts_with("Full_"));
}

// --- the draw of each install ------------------------------------------------------------------

/// What the first start of a new process on a fresh data folder stores: the shared generator as a
/// process begins with it, then seeded the way a run of the game seeds it (`seed` plays the part
/// of --seed).
std::vector<std::string> FirstStartGroups(std::optional<std::uint32_t> seed) {
    // The generator is shared by the process and earlier tests have advanced it, so it is put back
    // to its initial state first.
    Engine::Random::Shared() = Engine::RandomGenerator();
    Engine::Random::InitStateForRun(seed);
    TempFolder folder;
    FourTests tests;
    HubRun run(folder.Path());
    run.Start(tests.CreateEntries());
    // Returned by value, since the hub and its save data end with this function.
    return run.hub->GetSaveData().testGroupValues;
}

TEST(AbTestDraw, FreshInstallsDrawTheirOwnGroupsAndASeedRepeatsItsDraw) {
    std::set<std::vector<std::string>> sets;
    for (int install = 0; install < 20; ++install) sets.insert(FirstStartGroups(std::nullopt));
    // The bound is far below 20 because separate installs may well draw the same combination.
    EXPECT_GE(sets.size(), 3u) << "20 fresh installs drew " << sets.size() << " distinct group sets";

    struct Case {
        std::uint32_t seed;
        std::vector<std::string> groups;
    };
    // The expected groups pin the generator's sequence as well as the order of the draws, so a
    // change to either shows up here. The second seed is the largest 32-bit value.
    for (const Case& c : {Case{1u, {"LevelTable_13_b", "CameraBowMode_2", "LevelNumberMode_1", "ReticleMode_1"}},
                          Case{4294967295u, {"LevelTable_13_a", "CameraBowMode_1", "LevelNumberMode_1", "ReticleMode_1"}}}) {
        auto first = FirstStartGroups(c.seed);
        EXPECT_EQ(first, c.groups) << "seed " << c.seed;
        // The second call resets the generator again, so equality here means the draw depends on
        // the seed and not on what ran before.
        EXPECT_EQ(FirstStartGroups(c.seed), first) << "seed " << c.seed;
    }
}

}  // namespace
