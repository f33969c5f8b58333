/*
 * Loads save records from JSON text and checks the three switches, then writes each record out and
 * reads it into a fresh one to check that the music switch survives.
 */
#include <gtest/gtest.h>

#include "engine/resources/Records.h"
#include "services/SaveData.h"

namespace {

using Norvik::HyperCasual::SaveData;

TEST(SaveDataSwitches, OldRecordsLoadWithTheSwitchesOnAndStoredOnesComeBack) {
    struct Case {
        const char* text;
        bool sound, music, vibration;
    };
    // The first two texts have no musicEnabled key, so music must come from the default, on. The
    // third lacks vibrationEnabled, which also stays on.
    for (const Case& c : {Case{R"({"totalPlayTime":12.5,"vibrationEnabled":true,"soundEnabled":true})", true, true, true},
                          Case{R"({"vibrationEnabled":false,"soundEnabled":false})", false, true, false},
                          Case{R"({"soundEnabled":true,"musicEnabled":false})", true, false, true}}) {
        SaveData record;
        ASSERT_TRUE(Engine::Records::FromText(c.text, record)) << c.text;
        EXPECT_EQ(record.soundEnabled, c.sound) << c.text;
        EXPECT_EQ(record.musicEnabled, c.music) << c.text;
        EXPECT_EQ(record.vibrationEnabled, c.vibration) << c.text;

        SaveData again;
        ASSERT_TRUE(Engine::Records::FromText(Engine::Records::ToText(record), again));
        EXPECT_EQ(again.musicEnabled, c.music) << "written and read back: " << c.text;
    }
}

}  // namespace
