/*
 * Checks which folder the game's data goes to, both by default and with an override. The default
 * is worked out from environment variables and the override is state shared by the whole process,
 * so the fixture records each variable before changing it and undoes everything in its destructor.
 * The tests tell apart asking for the location, which touches nothing on disk, and asking for the
 * path, which creates the folder.
 */
#include "engine/storage/DataFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "StorageTestSupport.h"

namespace {

using Engine::DataFolder;
using StorageTest::ErrorCapture;
using StorageTest::TempFolder;

/// Restores the environment variables and the folder override it touched.
class DataFolderTest : public ::testing::Test {
protected:
    void SetVariable(const char* name, const char* value) {
        // The old value has to be read before the change below, or the destructor would restore
        // the test's own value.
        saved.emplace_back(name, Current(name));
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }

    ~DataFolderTest() override {
        // Newest first, because one variable may be saved several times: the oldest entry is
        // applied last and wins.
        for (auto entry = saved.rbegin(); entry != saved.rend(); ++entry) {
            if (entry->second) setenv(entry->first.c_str(), entry->second->c_str(), 1);
            else unsetenv(entry->first.c_str());
        }
        DataFolder::Set({});
    }

private:
    static std::optional<std::string> Current(const char* name) {
        const char* value = std::getenv(name);
        // Keeps unset apart from set but empty, so each is restored as it was.
        return value ? std::optional<std::string>(value) : std::nullopt;
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(DataFolderTest, DefaultFollowsTheUsersDataFolder) {
    struct Case {
        const char* dataHome;  // null: unset
        const char* home;
        const char* expected;
    };
    // Only an absolute XDG_DATA_HOME counts; unset, empty and relative values fall back to HOME.
    for (Case c : {Case{"/data/home", "/home/player", "/data/home/brakefin"},
                   Case{nullptr, "/home/player", "/home/player/.local/share/brakefin"},
                   Case{"", "/home/player", "/home/player/.local/share/brakefin"},
                   Case{"relative/data", "/home/player", "/home/player/.local/share/brakefin"}}) {
        SetVariable("XDG_DATA_HOME", c.dataHome);
        SetVariable("HOME", c.home);
        EXPECT_EQ(DataFolder::Default(), std::filesystem::path(c.expected)) << "XDG_DATA_HOME "
                                                                            << (c.dataHome ? c.dataHome : "unset");
        EXPECT_EQ(DataFolder::Location(), DataFolder::Default());
    }
}

TEST_F(DataFolderTest, OverrideIsUsedAndCreatedOnDemand) {
    TempFolder temp;
    std::filesystem::path chosen = temp.Path() / "game data";
    DataFolder::Set(chosen);
    EXPECT_EQ(DataFolder::Location(), chosen);
    EXPECT_FALSE(std::filesystem::exists(chosen));
    EXPECT_EQ(DataFolder::Path(), chosen);
    EXPECT_TRUE(std::filesystem::is_directory(chosen));

    DataFolder::Set({});
    EXPECT_EQ(DataFolder::Location(), DataFolder::Default());
}

TEST_F(DataFolderTest, RelativeOverrideIsFixedAtTheCurrentFolder) {
    DataFolder::Set("relative/dir");
    EXPECT_EQ(DataFolder::Location(), std::filesystem::current_path() / "relative" / "dir");
}

TEST_F(DataFolderTest, AFolderThatCannotBeCreatedIsReportedOnce) {
    TempFolder temp;
    // A regular file in the parent's place makes creating the folder fail.
    StorageTest::WriteBytes(temp.Path() / "file", "x");
    DataFolder::Set(temp.Path() / "file" / "data");
    ErrorCapture capture;
    EXPECT_EQ(DataFolder::Path(), temp.Path() / "file" / "data");
    // The second call fails again but must not log again.
    DataFolder::Path();
    ASSERT_EQ(capture.errors.size(), 1u);
    EXPECT_NE(capture.errors[0].find((temp.Path() / "file" / "data").string()), std::string::npos) << capture.errors[0];
}

}  // namespace
