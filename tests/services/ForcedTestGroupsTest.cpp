// A tester's forced A/B groups: the setting's text, the hub reading it in front of the drawn
// groups, and the debug menu saying which groups are forced.

#include "services/ForcedTestGroups.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ServicesTestSupport.h"
#include "engine/core/GameObject.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "engine/ui/Text.h"
#include "services/DebugMenuBase.h"
#include "services/SystemService.h"

namespace {

using Norvik::HyperCasual::AbTestEntry;
using Norvik::HyperCasual::AbTestEntries;
using Norvik::HyperCasual::ForcedTestGroups;
using ServicesTest::FourTests;
using ServicesTest::HubRun;
using ServicesTest::LogCapture;
using ServicesTest::TempFolder;

// An entry's place in this list is its slot in the parsed result. The group values of LevelTable
// contain underscores themselves, so a name and its value cannot be told apart by cutting at the
// last underscore.
AbTestEntries TwoTests() {
    return {std::make_shared<const AbTestEntry>(0, "LevelTable", std::vector<std::string>{"13_a", "13_a_failoff"}),
            std::make_shared<const AbTestEntry>(1, "CameraBowMode", std::vector<std::string>{"0", "1", "2"})};
}

// Parse returns one slot for each entry, holding the full test name and value, or a blank where
// nothing is forced.
TEST(ForcedTestGroups, ParseKeepsGroupsOfActiveTestsAndWarnsOfValuesOutsideTheDraw) {
    struct Case {
        std::string text;
        std::vector<std::string> forced;
        int warnings;
    };
    // Blanks and line breaks around an item are dropped, and an empty item between two commas is
    // skipped without a warning. A value outside the draw is kept but warned of, as with
    // CameraBowMode_5, whereas an unknown test, a wrong case or a missing value is warned of and
    // dropped.
    const Case cases[] = {
        {"", {"", ""}, 0},
        {"CameraBowMode_2", {"", "CameraBowMode_2"}, 0},
        {" LevelTable_13_a_failoff ,\r\nCameraBowMode_1\n", {"LevelTable_13_a_failoff", "CameraBowMode_1"}, 0},
        {"CameraBowMode_1,CameraBowMode_2", {"", "CameraBowMode_2"}, 0},  // the later wins
        {"LevelTable_trigger_fix_cam", {"LevelTable_trigger_fix_cam", ""}, 1},  // outside the draw: kept
        {"CameraBowMode_5", {"", "CameraBowMode_5"}, 1},
        {"ReticleMode_1", {"", ""}, 1},  // not an active test
        {"CameraBowMode_", {"", ""}, 1},
        {"CameraBowMode", {"", ""}, 1},
        {"camerabowmode_1,,CameraBowMode_0", {"", "CameraBowMode_0"}, 1},  // names are exact
    };
    for (const Case& c : cases) {
        // A capture for each case keeps the warnings of one text out of the count of the next.
        LogCapture log;
        EXPECT_EQ(ForcedTestGroups::Parse(c.text, TwoTests()), c.forced) << "text '" << c.text << "'";
        EXPECT_EQ(log.Count(Engine::LogType::Warning, "ForcedTestGroups"), c.warnings) << "text '" << c.text << "'";
    }
    // A null entry still takes up its slot, so CameraBowMode stays at index 1 instead of moving to
    // 0.
    AbTestEntries withGap = {nullptr, TwoTests()[1]};
    EXPECT_EQ(ForcedTestGroups::Parse("CameraBowMode_1", withGap), (std::vector<std::string>{"", "CameraBowMode_1"}));
}

/// A hub whose install has drawn CameraBowMode_0 and whose tester forces `setting`.
class ForcedGroupHub : public ::testing::Test {
protected:
    // Both records must be in the store before the hub starts, since the draw and the setting are
    // picked up from there.
    void StartWith(const std::string& setting) {
        Norvik::HyperCasual::SaveData saved;
        // Marks the groups below as drawn already, so the hub keeps them and the tests can expect
        // fixed values.
        saved.testGroupAssigned = true;
        saved.testGroupValues = {"LevelTable_13_a", "CameraBowMode_0", "LevelNumberMode_1", "ReticleMode_2"};
        run.store->SetString(Norvik::HyperCasual::SystemService::saveDataKey, Engine::Records::ToJson(saved).dump());
        run.store->SetString(ForcedTestGroups::storeKey, setting);
        run.Start(tests.CreateEntries());
    }

    // The order of these members matters: the run is built from the folder's path, and as members
    // are destroyed in reverse, the hub is gone before its folder.
    TempFolder folder;
    HubRun run{folder.Path()};
    FourTests tests;
};

TEST_F(ForcedGroupHub, TheGameReadsTheForcedGroupWhileTheRecordAndReportsKeepTheDrawnOne) {
    StartWith("CameraBowMode_2");
    tests.FetchAssigned(run.hub->GetAbTestValueList());
    EXPECT_EQ(tests.cameraBowMode, "2");
    EXPECT_EQ(tests.reticleMode, "2") << "groups that are not forced stay as drawn";
    // Index 1 is CameraBowMode and index 3 is ReticleMode, in the order of the saved values.
    EXPECT_TRUE(run.hub->GetAbTestValueList().IsForced(1));
    EXPECT_FALSE(run.hub->GetAbTestValueList().IsForced(3));

    // Saving while the forced group is in use would show it leaking into the record, both in the
    // hub's data and in the stored text checked next.
    run.hub->Save();
    EXPECT_EQ(run.hub->GetSaveData().testGroupValues[1], "CameraBowMode_0");
    EXPECT_NE(run.store->GetString(Norvik::HyperCasual::SystemService::saveDataKey).find("CameraBowMode_0"),
              std::string::npos);
    run.Play(1.0);
    // Without this flag the loop would pass just as well if no line named the test at all.
    bool reported = false;
    for (const auto& line : run.UserProperties())
        if (line.dump().find("CameraBowMode_") != std::string::npos) {
            reported = true;
            EXPECT_NE(line.dump().find("CameraBowMode_0"), std::string::npos) << line.dump();
        }
    EXPECT_TRUE(reported);
}

TEST_F(ForcedGroupHub, WithoutTheSettingNothingIsForced) {
    StartWith("");
    tests.FetchAssigned(run.hub->GetAbTestValueList());
    EXPECT_EQ(tests.cameraBowMode, "0");
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(run.hub->GetAbTestValueList().IsForced(i));
}

TEST_F(ForcedGroupHub, TheDebugMenuMarksForcedGroupsWithTheDrawnOne) {
    // The root has to be set before the menu template can be loaded.
    Engine::Resources::SetRoot(BRAKEFIN_RESOURCE_DIR);
    StartWith("CameraBowMode_1");
    auto menuTemplate = Engine::Resources::Load<Engine::Template>("Norvik/Prefabs/DebugMenu");
    ASSERT_NE(menuTemplate, nullptr);
    auto* menu = Engine::Instantiate(menuTemplate)->GetComponent<Norvik::DebugMenuBase>();
    ASSERT_NE(menu, nullptr);
    menu->ManualStart(*run.hub);
    ASSERT_TRUE(menu->testGroupText);
    // Only the forced row names the drawn group as well. The menu prints six rows, so with four
    // tests rows 4 and 5 keep their number and stay blank.
    EXPECT_EQ(menu->testGroupText->text,
              "0: LevelTable_13_a\n1: CameraBowMode_1 (forced; drawn CameraBowMode_0)\n2: LevelNumberMode_1\n"
              "3: ReticleMode_2\n4: \n5: \n");
}

}  // namespace
