/*
 * Runs the store against real files in temporary folders and checks what survives closing, failing
 * and being killed. Changes are visible to reads at once, reach the file on a save or on closing,
 * and stay in memory with a single logged error when the file cannot be used. Inner blocks end one
 * store's life before the next opens the same folder. Locks, kills, missing permissions and
 * process exit need a second process, which is this same binary started with a role in its
 * environment.
 */
#include "engine/storage/KeyValueStore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "StorageTestSupport.h"

namespace {

using Engine::KeyValueStore;
using StorageTest::ChildProcess;
using StorageTest::ErrorCapture;
using StorageTest::TempFolder;

struct Entry {
    std::string key;
    std::string value;
};

// Keys and values that would be damaged if they were pasted into SQL, taken for parameter markers,
// cut at a line break or treated as missing when empty.
std::vector<Entry> AwkwardEntries() {
    std::string longValue;
    // Grows line by line to at least 3,000,000 bytes; the running number makes every line
    // different, so lost or swapped parts would show.
    for (int i = 0; longValue.size() < 3'000'000; ++i) longValue += "長い値 " + std::to_string(i) + " 'quoted' \"too\"\n";
    return {
        {"plain", "value"},
        {"it's", "say \"hi\" and 'bye'"},
        {"'; DROP TABLE settings; --", "x'); DELETE FROM settings; --"},
        {"?1 :name @x $y %s", "?2"},
        {"Norvik.HyperCasual.SystemService.SaveData", R"({"totalPlayTime":12.5,"userData":"{\"level\":3}"})"},
        {"設定.音量", "ゲームを再開しますか？ 🎯"},
        {"line\nbreak\ttab", "carriage\r\nreturn"},
        {"empty value", ""},
        {"", "value under the empty key"},
        {"long", longValue},
    };
}

TEST(KeyValueStore, EntriesSurviveReopen) {
    TempFolder folder;
    {
        KeyValueStore store(folder.Path());
        ASSERT_TRUE(store.IsPersistent());
        for (const Entry& entry : AwkwardEntries()) store.SetString(entry.key, entry.value);
        store.SetString("overwritten", "first");
        EXPECT_TRUE(store.Save());
    }
    {
        KeyValueStore store(folder.Path());
        for (const Entry& entry : AwkwardEntries()) {
            EXPECT_TRUE(store.HasKey(entry.key)) << "key " << entry.key;
            // The fallback differs from every stored value, so an entry stored as empty cannot
            // pass for a missing one.
            EXPECT_EQ(store.GetString(entry.key, "missing"), entry.value) << "key " << entry.key;
        }
        // The key is already in the file by now, so this save must replace its row instead of
        // adding a pending change to an empty store.
        store.SetString("overwritten", "second");
        EXPECT_TRUE(store.Save());
    }
    KeyValueStore store(folder.Path());
    EXPECT_EQ(store.GetString("overwritten"), "second");
    EXPECT_EQ(store.FilePath(), folder.Path() / "settings.sqlite");
}

TEST(KeyValueStore, ReadsSeeTheLatestChangeBeforeAnySave) {
    TempFolder folder;
    // Declared after the folder and so destroyed before it: closing can still write its pending
    // changes before the folder is removed.
    KeyValueStore store(folder.Path());
    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_EQ(store.GetString("a"), "");
    EXPECT_EQ(store.GetString("a", "fallback"), "fallback");

    store.SetString("a", "1");
    store.SetString("a", "2");
    EXPECT_EQ(store.GetString("a", "fallback"), "2");
    store.DeleteKey("a");
    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_EQ(store.GetString("a", "fallback"), "fallback");

    // Never saved, so DeleteAll has to drop pending changes as well as stored entries.
    store.SetString("b", "kept");
    store.DeleteAll();
    EXPECT_FALSE(store.HasKey("b"));
    store.SetString("c", "after clear");
    EXPECT_EQ(store.GetString("c"), "after clear");
}

TEST(KeyValueStore, DeletesReachTheFile) {
    TempFolder folder;
    {
        KeyValueStore store(folder.Path());
        for (const char* key : {"a", "b", "c"}) store.SetString(key, key);
        // Puts all three keys in the file first, so the delete below has to remove a stored entry
        // and not just cancel a pending one.
        ASSERT_TRUE(store.Save());
        store.DeleteKey("b");
        // Deleting an unknown key is no error and must not make the save fail.
        store.DeleteKey("never stored");
        ASSERT_TRUE(store.Save());
    }
    {
        KeyValueStore store(folder.Path());
        EXPECT_TRUE(store.HasKey("a"));
        EXPECT_FALSE(store.HasKey("b"));
        EXPECT_TRUE(store.HasKey("c"));
        // Sets after DeleteAll in the same save survive it; stored keys do not.
        store.DeleteAll();
        store.SetString("d", "new");
        ASSERT_TRUE(store.Save());
    }
    {
        KeyValueStore store(folder.Path());
        EXPECT_FALSE(store.HasKey("a"));
        EXPECT_FALSE(store.HasKey("c"));
        EXPECT_EQ(store.GetString("d"), "new");
        // A key deleted and set again before the save ends up stored.
        store.DeleteKey("d");
        store.SetString("d", "again");
        ASSERT_TRUE(store.Save());
    }
    KeyValueStore store(folder.Path());
    EXPECT_EQ(store.GetString("d"), "again");
}

TEST(KeyValueStore, ClosingCommitsChangesNotYetSaved) {
    TempFolder folder;
    {
        KeyValueStore store(folder.Path());
        store.SetString("unsaved", "still written");
    }
    // No Save was called above; only the first store's destructor can have written the value.
    KeyValueStore store(folder.Path());
    EXPECT_EQ(store.GetString("unsaved"), "still written");
}

TEST(KeyValueStore, CreatesAMissingDataFolder) {
    TempFolder folder;
    // Two levels are missing, so creating just the last folder would not be enough.
    std::filesystem::path nested = folder.Path() / "one" / "two";
    {
        KeyValueStore store(nested);
        EXPECT_TRUE(store.IsPersistent());
        store.SetString("k", "v");
        EXPECT_TRUE(store.Save());
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(nested / "settings.sqlite"));
    EXPECT_EQ(KeyValueStore(nested).GetString("k"), "v");
}

// A store that cannot use its file must behave as a store for the rest of the run.
void ExpectWorksInMemory(KeyValueStore& store) {
    EXPECT_FALSE(store.IsPersistent());
    store.SetString("k", "v");
    EXPECT_TRUE(store.HasKey("k"));
    EXPECT_EQ(store.GetString("k"), "v");
    store.DeleteKey("k");
    EXPECT_FALSE(store.HasKey("k"));
    // Leaves a change pending, so both the Save below and the later closing have something they
    // cannot write. Callers still expect one error in total.
    store.SetString("k", "again");
    EXPECT_FALSE(store.Save());
}

TEST(KeyValueStore, AFolderThatCannotBeCreatedFallsBackToMemory) {
    TempFolder folder;
    StorageTest::WriteBytes(folder.Path() / "blocker", "a file, not a folder");
    // Subscribed before the store opens, since the error may be logged as early as that.
    ErrorCapture capture;
    {
        KeyValueStore store(folder.Path() / "blocker" / "data");
        ExpectWorksInMemory(store);
    }
    // Opening, the failed save and closing together log one error.
    ASSERT_EQ(capture.errors.size(), 1u);
    EXPECT_NE(capture.errors[0].find((folder.Path() / "blocker" / "data" / "settings.sqlite").string()), std::string::npos)
        << capture.errors[0];
    EXPECT_NE(capture.errors[0].find("folder cannot be created"), std::string::npos) << capture.errors[0];
    EXPECT_EQ(StorageTest::ReadBytes(folder.Path() / "blocker"), "a file, not a folder");
}

TEST(KeyValueStore, AFileThatIsNotADatabaseIsLeftUntouched) {
    std::string randomBytes(8192, '\0');
    // A fixed seed gives the same bytes on every run.
    std::mt19937 generator(7);
    for (char& byte : randomBytes) byte = static_cast<char>(generator());
    // The length 16 takes in the literal's closing null, which completes SQLite's 16-byte file
    // signature. The signature therefore matches, and the file has to be rejected for what follows
    // it.
    std::string lookalike = std::string("SQLite format 3", 16) + std::string(4000, '\x5a');
    struct Case {
        const char* name;
        std::string bytes;
    };
    for (const Case& c : {Case{"random bytes", randomBytes}, Case{"text", "name=value\n"},
                          Case{"database header over garbage", lookalike}}) {
        TempFolder folder;
        std::filesystem::path file = folder.Path() / "settings.sqlite";
        StorageTest::WriteBytes(file, c.bytes);
        ErrorCapture capture;
        {
            KeyValueStore store(folder.Path());
            ExpectWorksInMemory(store);
        }
        ASSERT_EQ(capture.errors.size(), 1u) << c.name;
        EXPECT_NE(capture.errors[0].find(file.string()), std::string::npos) << c.name << ": " << capture.errors[0];
        EXPECT_NE(capture.errors[0].find("not a database"), std::string::npos) << c.name << ": " << capture.errors[0];
        EXPECT_EQ(StorageTest::ReadBytes(file), c.bytes) << c.name;
        std::vector<std::string> names;
        // The folder may hold nothing but the original file: no journal, no replacement database
        // and no renamed copy.
        for (auto& item : std::filesystem::directory_iterator(folder.Path())) names.push_back(item.path().filename());
        EXPECT_EQ(names, std::vector<std::string>{"settings.sqlite"}) << c.name;
    }
}

TEST(KeyValueStore, AFileThatCanOnlyBeReadKeepsItsEntriesReadable) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        fs::perms folder;
    };
    const fs::perms readable = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    const fs::perms enterable = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    const fs::perms writable = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    // The first case forbids creating files beside the database; the second allows that and
    // protects only the file itself. Both let other users enter the folder, which mkdtemp creates
    // for its owner alone.
    for (const Case& c : {Case{"read-only folder", readable | enterable}, Case{"read-only file", readable | enterable | writable}}) {
        TempFolder folder;
        {
            KeyValueStore store(folder.Path());
            store.SetString("progress", "level 7");
            ASSERT_TRUE(store.Save());
        }
        const fs::path file = folder.Path() / "settings.sqlite";
        // Taken after the store has closed, so its last writes are already included.
        const std::string before = StorageTest::ReadBytes(file);
        fs::permissions(file, readable);
        fs::permissions(folder.Path(), c.folder);
        // Permissions do not bind root, so the check runs in a child that gives up root if it has
        // it. This process could not do so itself without losing those rights for the later tests.
        ChildProcess reader("read-only", {{"FOLDER", folder.Path().string()}});
        ASSERT_TRUE(reader.Started()) << c.name;
        // The lines are read in the order the child prints them: the value comes from the file
        // before the child tries to change it.
        EXPECT_EQ(reader.ReadLine(10000), "value=level 7") << c.name;
        EXPECT_EQ(reader.ReadLine(10000), "persistent=no") << c.name;
        EXPECT_EQ(reader.ReadLine(10000), "read-only=yes") << c.name;
        EXPECT_EQ(reader.ReadLine(10000), "saved=no") << c.name;
        // Printed after the child's store has closed, so it also holds anything logged while
        // closing.
        std::optional<std::string> log = reader.ReadLine(10000);
        ASSERT_TRUE(log) << c.name;
        EXPECT_NE(log->find("can only be read"), std::string::npos) << c.name << ": " << *log;
        EXPECT_NE(log->find(file.string()), std::string::npos) << c.name << ": " << *log;
        EXPECT_EQ(reader.Wait(), 0) << c.name;
        // Gives the owner write access again, without which the temporary folder could not delete
        // its contents.
        fs::permissions(folder.Path(), fs::perms::owner_all);
        EXPECT_EQ(StorageTest::ReadBytes(file), before) << c.name << ": the file is left as it was";
    }
}

// Starts a helper that holds an exclusive transaction on the store file until released.
std::unique_ptr<ChildProcess> LockStoreFile(const std::filesystem::path& folder, const char* journalMode) {
    auto child = std::make_unique<ChildProcess>(
        "lock", std::vector<std::pair<std::string, std::string>>{{"FILE", (folder / "settings.sqlite").string()},
                                                                  {"MODE", journalMode}});
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
    // return the child.
    EXPECT_TRUE(child->Started());
    // The child prints this once its transaction has begun, so callers can rely on the lock being
    // held when this returns.
    EXPECT_EQ(child->ReadLine(10000), "locked");
    return child;
}

TEST(KeyValueStore, AFileLockedByAnotherProcessFallsBackToMemory) {
    // In WAL mode a writer's lock still lets others read; in rollback mode it shuts them out.
    for (const char* journalMode : {"WAL", "DELETE"}) {
        TempFolder folder;
        {
            KeyValueStore store(folder.Path());
            store.SetString("kept", "from before");
            ASSERT_TRUE(store.Save());
        }
        auto holder = LockStoreFile(folder.Path(), journalMode);
        ErrorCapture capture;
        {
            KeyValueStore store(folder.Path());
            // Expected in both modes: even where the lock would allow reading, the store does not
            // use the file.
            ExpectWorksInMemory(store);
        }
        ASSERT_EQ(capture.errors.size(), 1u) << journalMode;
        EXPECT_NE(capture.errors[0].find((folder.Path() / "settings.sqlite").string()), std::string::npos)
            << capture.errors[0];
        EXPECT_NE(capture.errors[0].find("locked by another process"), std::string::npos) << capture.errors[0];

        // End of input makes the child roll back and exit. Waiting for it before reopening ensures
        // that the lock is gone.
        holder->CloseInput();
        EXPECT_EQ(holder->Wait(), 0) << journalMode;
        KeyValueStore store(folder.Path());
        EXPECT_TRUE(store.IsPersistent()) << journalMode;
        EXPECT_EQ(store.GetString("kept"), "from before") << journalMode;
        // What was set while in memory must not reach the file later, even though the lock has
        // since been released.
        EXPECT_FALSE(store.HasKey("k")) << journalMode;
    }
}

TEST(KeyValueStore, ASaveBlockedByAnotherProcessKeepsTheChangesForTheNextSave) {
    TempFolder folder;
    KeyValueStore store(folder.Path());
    ASSERT_TRUE(store.IsPersistent());
    // The store opened before the lock was taken, so it stays attached to the file and only its
    // saves fail.
    store.SetString("late", "value");
    {
        auto holder = LockStoreFile(folder.Path(), "WAL");
        ErrorCapture capture;
        EXPECT_FALSE(store.Save());
        EXPECT_FALSE(store.Save());
        ASSERT_EQ(capture.errors.size(), 1u) << "one error for a run of failed saves";
        EXPECT_NE(capture.errors[0].find("locked by another process"), std::string::npos) << capture.errors[0];
        // A failed save must not discard the pending change, which is still what reads return.
        EXPECT_EQ(store.GetString("late"), "value");
        holder->CloseInput();
        EXPECT_EQ(holder->Wait(), 0);
    }
    EXPECT_TRUE(store.Save());
    EXPECT_TRUE(store.IsPersistent());
    // Opens a second store on the same file, as the first would return the value even if it had
    // never been written.
    EXPECT_EQ(KeyValueStore(folder.Path()).GetString("late"), "value");
}

TEST(KeyValueStore, ASavedStateSurvivesAKillAtAnyMoment) {
    TempFolder folder;
    std::random_device entropy;
    // Printed when a check fails, so the kill delays of that run can be repeated.
    unsigned seed = entropy();
    std::mt19937 generator(seed);
    long long previous = 0;
    for (int round = 0; round < 5; ++round) {
        ChildProcess writer("counter", {{"FOLDER", folder.Path().string()}});
        ASSERT_TRUE(writer.Started());
        std::optional<std::string> line = writer.ReadLine(10000);
        // Waiting for one reported save ensures that every round moves the counter on before the
        // kill.
        ASSERT_TRUE(line) << "the writer never saved";
        long long lastReported = std::stoll(*line);

        auto killAt = std::chrono::steady_clock::now() +
                      std::chrono::milliseconds(std::uniform_int_distribution<int>(1, 150)(generator));
        // Keeps reading until the kill is due, so the pipe does not fill up and stall the writer.
        while (std::chrono::steady_clock::now() < killAt) {
            int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            killAt - std::chrono::steady_clock::now()).count());
            // The time may run out after the loop's check, and poll takes a negative timeout as
            // waiting forever. Zero just looks for a line that is already there.
            if (auto next = writer.ReadLine(std::max(left, 0))) lastReported = std::stoll(*next);
        }
        writer.Kill();
        // Wait returns -1 for a process ended by a signal; had the writer given up on a failed
        // save, its exit code would appear here. Lines it printed before dying are still in the
        // pipe and are read next.
        EXPECT_EQ(writer.Wait(), -1) << "the writer stopped by itself";
        while (auto next = writer.ReadLine(1000)) lastReported = std::stoll(*next);

        KeyValueStore store(folder.Path());
        ASSERT_TRUE(store.IsPersistent());
        long long stored = std::stoll(store.GetString("counter", "0"));
        // A save reported done is on disk; the one in flight at the kill is all there or not at all.
        EXPECT_GE(stored, lastReported) << "round " << round << ", seed " << seed;
        // The writer reports after saving, so it can die between the two. If 41 was the last value
        // reported, the file may hold 41 or 42, but not 43, as 42 would have been printed first.
        EXPECT_LE(stored, lastReported + 1) << "round " << round << ", seed " << seed;
        EXPECT_GT(stored, previous) << "round " << round;
        // The writer sets counter, payload and mirror before each save, so a difference between
        // them would mean that a save was only partly applied.
        EXPECT_EQ(store.GetString("mirror"), std::to_string(stored)) << "round " << round << ", seed " << seed;
        // Rebuilt from the stored number; at 20,000 bytes or more it spans several database pages,
        // which gives a torn write room to show.
        EXPECT_EQ(store.GetString("payload"), StorageTest::CounterPayload(stored)) << "round " << round;
        previous = stored;
    }
}

TEST(KeyValueStore, SharedStoreLivesInTheDataFolder) {
    TempFolder folder;
    // Runs in a child because the shared store commits when its process exits, which a test cannot
    // watch from inside that process.
    ChildProcess user("shared", {{"FOLDER", folder.Path().string()}});
    ASSERT_TRUE(user.Started());
    EXPECT_EQ(user.Wait(), 0);
    KeyValueStore store(folder.Path());
    EXPECT_EQ(store.GetString("saved"), "yes");
    // The child set this after its last Save and then exited normally, so only the shared store's
    // destructor can have written it.
    EXPECT_EQ(store.GetString("pending at exit"), "committed");
}

}  // namespace
