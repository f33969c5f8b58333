#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace Engine {

/// String values under string keys, kept in one SQLite file per data folder.
///
/// Every entry is held in memory, so reads always see the latest set. Sets and deletes are
/// written by `Save`, which commits them in one durable transaction (WAL journal, full sync):
/// once it returns true, they survive a crash or a kill of the process. A store file that cannot
/// be used (not a database, damaged, locked by another process, or in a folder that cannot be
/// created) is reported once as an error and left untouched; the store then keeps its entries in
/// memory for the run and `IsPersistent()` is false. A file that can only be read (a read-only
/// file or folder) is read, so its entries are there, and reported the same way; the run's
/// changes then live in memory only. One thread at a time.
///
/// In the browser the entries live in the page's local storage instead of a file, under the
/// store's path as a prefix; `Save` writes them there.
class KeyValueStore {
public:
    static constexpr const char* fileName = "settings.sqlite";
    /// How long opening and saving wait for a lock held by another connection, milliseconds.
    static constexpr int busyTimeoutMs = 250;

    /// Opens (or creates) `folder`/settings.sqlite, creating the folder when missing.
    explicit KeyValueStore(const std::filesystem::path& folder);
    /// Commits what is still pending, then closes the file.
    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    /// The store of the current data folder (`DataFolder::Path()`), opened on first use.
    static KeyValueStore& Shared();

    std::string GetString(std::string_view key, std::string_view defaultValue = "") const;
    void SetString(std::string_view key, std::string_view value);
    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    /// Commits every change since the last save. True when they are on disk (also when nothing
    /// was pending); false when the store is in memory only or the commit failed, in which case
    /// the changes stay pending for the next save.
    bool Save();

    /// False when the store file could not be used and entries live in memory only.
    bool IsPersistent() const;
    /// The entries came from a file that could only be read.
    bool IsReadOnly() const { return readOnly; }
    const std::filesystem::path& FilePath() const { return filePath; }

private:
    bool Open();
    bool OpenReadOnly();
    int Prepare();
    int LoadEntries(sqlite3* from);
    int WritePending();  ///< SQLite result code
    void Close();
    void ReportOpenFailure(const std::string& reason);

    std::filesystem::path filePath;
    // The SQLite file; the browser build keeps its entries in the page's storage instead.
    [[maybe_unused]] sqlite3* db = nullptr;
    [[maybe_unused]] sqlite3_stmt* upsertStatement = nullptr;
    [[maybe_unused]] sqlite3_stmt* deleteStatement = nullptr;
    [[maybe_unused]] sqlite3_stmt* deleteAllStatement = nullptr;

    std::map<std::string, std::string, std::less<>> entries;
    std::set<std::string, std::less<>> changedKeys;  ///< set or deleted since the last save
    bool deleteAllPending = false;                   ///< the file's entries go before `changedKeys` apply
    bool saveFailureReported = false;                ///< one error per run of failed saves
    [[maybe_unused]] bool readOnly = false;
    bool persistent = false;  ///< browser build: the page's local storage takes the entries
};

}  // namespace Engine
