#include "engine/storage/KeyValueStore.h"

#include <sqlite3.h>

#include "engine/core/Log.h"
#include "engine/storage/DataFolder.h"

namespace Engine {

namespace {

std::string Reason(int code, sqlite3* db) {
    switch (code & 0xff) {
        case SQLITE_NOTADB: return "the file is not a database";
        case SQLITE_CORRUPT: return "the database file is damaged";
        case SQLITE_BUSY:
        case SQLITE_LOCKED: return "the file is locked by another process";
        case SQLITE_READONLY: return "the file is read-only";
        case SQLITE_FULL: return "the disk is full";
        default: break;
    }
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    return message.empty() ? sqlite3_errstr(code) : message;
}

int Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

/// Codes of a file or folder that allows reading but not writing.
bool CannotWrite(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || primary == SQLITE_PERM;
}

/// `file` as an SQLite URI with `query`: the characters a URI gives a meaning are escaped.
std::string FileUri(const std::filesystem::path& file, const char* query) {
    std::string uri = "file:";
    for (char c : file.string()) {
        if (c == '%' || c == '?' || c == '#') {
            static constexpr char hex[] = "0123456789ABCDEF";
            uri += '%';
            uri += hex[(static_cast<unsigned char>(c) >> 4) & 0xf];
            uri += hex[static_cast<unsigned char>(c) & 0xf];
        } else {
            uri += c;
        }
    }
    return uri + "?" + query;
}

int BindText(sqlite3_stmt* statement, int index, std::string_view text) {
    // An empty view may carry a null pointer, which SQLite would bind as NULL.
    static constexpr char empty[] = "";
    return sqlite3_bind_text64(statement, index, text.empty() ? empty : text.data(), text.size(),
                               SQLITE_STATIC, SQLITE_UTF8);
}

/// Runs a statement that returns no rows and makes it ready for the next use.
int Run(sqlite3_stmt* statement) {
    int code = sqlite3_step(statement);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return code == SQLITE_DONE ? SQLITE_OK : code;
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
    auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    if (!text) return {};
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
}

}  // namespace

KeyValueStore::KeyValueStore(const std::filesystem::path& folder) : filePath(folder / fileName) {
    std::string reason;
    if (!DataFolder::EnsureExists(folder, reason)) {
        ReportOpenFailure("its folder cannot be created (" + reason + ")");
        return;
    }
    Open();
}

KeyValueStore::~KeyValueStore() {
    Save();
    Close();
}

bool KeyValueStore::Open() {
    int code = sqlite3_open_v2(filePath.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (code == SQLITE_OK) code = sqlite3_busy_timeout(db, busyTimeoutMs);
    // SQLite opens a file it may not write for reading without a word; say so now, not at the
    // first save.
    if (code == SQLITE_OK && sqlite3_db_readonly(db, "main") == 1) code = SQLITE_READONLY;
    // The first statement reads the header, so a file that is not a database stops here, before
    // anything is written. Where WAL is unavailable SQLite keeps its rollback journal, which is
    // just as durable with a full sync.
    if (code == SQLITE_OK) code = Exec(db, "PRAGMA journal_mode=WAL");
    if (code == SQLITE_OK) code = Exec(db, "PRAGMA synchronous=FULL");
    // Taking the write lock while loading tells at once whether another process holds the file,
    // instead of failing at the first save; in WAL mode a plain read would not notice.
    if (code == SQLITE_OK) code = Exec(db, "BEGIN IMMEDIATE");
    if (code == SQLITE_OK)
        code = Exec(db, "CREATE TABLE IF NOT EXISTS settings ("
                        "key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL) WITHOUT ROWID");
    if (code == SQLITE_OK) code = LoadEntries(db);
    if (code == SQLITE_OK) code = Exec(db, "COMMIT");
    if (code == SQLITE_OK) code = Prepare();
    if (code == SQLITE_OK) return true;

    std::string reason = Reason(code, db);
    entries.clear();
    Close();
    if (CannotWrite(code) && OpenReadOnly()) {
        Log::Error("[KeyValueStore] The settings file \"" + filePath.string() + "\" can only be read (" + reason +
                   "): its settings are loaded, but changes are kept in memory for this run and will not be saved.");
        return false;
    }
    ReportOpenFailure(reason);
    return false;
}

bool KeyValueStore::OpenReadOnly() {
    // A read-only connection reads a WAL left behind when its index can be opened; where SQLite
    // cannot create that index (a read-only folder after a clean close, so no WAL is left), the
    // file alone is the whole store and is read as immutable.
    for (const char* query : {"mode=ro", "immutable=1"}) {
        sqlite3* reader = nullptr;
        int code = sqlite3_open_v2(FileUri(filePath, query).c_str(), &reader, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        if (code == SQLITE_OK) code = sqlite3_busy_timeout(reader, busyTimeoutMs);
        if (code == SQLITE_OK) code = LoadEntries(reader);
        sqlite3_close_v2(reader);
        if (code == SQLITE_OK) {
            readOnly = true;
            return true;
        }
        entries.clear();
    }
    return false;
}

int KeyValueStore::Prepare() {
    auto prepare = [this](const char* sql, sqlite3_stmt** statement) {
        return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr);
    };
    int code = prepare("INSERT INTO settings (key, value) VALUES (?1, ?2) "
                       "ON CONFLICT (key) DO UPDATE SET value = excluded.value",
                       &upsertStatement);
    if (code == SQLITE_OK) code = prepare("DELETE FROM settings WHERE key = ?1", &deleteStatement);
    if (code == SQLITE_OK) code = prepare("DELETE FROM settings", &deleteAllStatement);
    return code;
}

int KeyValueStore::LoadEntries(sqlite3* from) {
    sqlite3_stmt* select = nullptr;
    int code = sqlite3_prepare_v2(from, "SELECT key, value FROM settings", -1, &select, nullptr);
    while (code == SQLITE_OK) {
        int step = sqlite3_step(select);
        if (step == SQLITE_DONE) break;
        if (step != SQLITE_ROW) {
            code = step;
            break;
        }
        entries.insert_or_assign(ColumnText(select, 0), ColumnText(select, 1));
    }
    sqlite3_finalize(select);
    return code;
}

void KeyValueStore::Close() {
    for (sqlite3_stmt** statement : {&upsertStatement, &deleteStatement, &deleteAllStatement}) {
        sqlite3_finalize(*statement);
        *statement = nullptr;
    }
    // Closing also rolls back a transaction left open by a failed step.
    sqlite3_close_v2(db);
    db = nullptr;
}

void KeyValueStore::ReportOpenFailure(const std::string& reason) {
    Log::Error("[KeyValueStore] Cannot use the settings file \"" + filePath.string() + "\": " + reason +
               ". Settings are kept in memory for this run and will not be saved; the file is left as it is.");
}

bool KeyValueStore::IsPersistent() const { return db != nullptr; }

bool KeyValueStore::Save() {
    if (!db) return false;
    if (!deleteAllPending && changedKeys.empty()) return true;
    int code = WritePending();
    if (code != SQLITE_OK) {
        if (!saveFailureReported)
            Log::Error("[KeyValueStore] Cannot save the settings file \"" + filePath.string() + "\": " +
                       Reason(code, db) + ". The changes are kept and saved again with the next save.");
        saveFailureReported = true;
        return false;
    }
    changedKeys.clear();
    deleteAllPending = false;
    saveFailureReported = false;
    return true;
}

int KeyValueStore::WritePending() {
    int code = Exec(db, "BEGIN IMMEDIATE");
    if (code != SQLITE_OK) return code;
    if (deleteAllPending) code = Run(deleteAllStatement);
    for (auto key = changedKeys.begin(); code == SQLITE_OK && key != changedKeys.end(); ++key) {
        auto found = entries.find(*key);
        if (found != entries.end()) {
            code = BindText(upsertStatement, 1, *key);
            if (code == SQLITE_OK) code = BindText(upsertStatement, 2, found->second);
            if (code == SQLITE_OK) code = Run(upsertStatement);
        } else {
            code = BindText(deleteStatement, 1, *key);
            if (code == SQLITE_OK) code = Run(deleteStatement);
        }
    }
    if (code == SQLITE_OK) code = Exec(db, "COMMIT");
    if (code != SQLITE_OK && !sqlite3_get_autocommit(db)) Exec(db, "ROLLBACK");
    return code;
}

}  // namespace Engine
