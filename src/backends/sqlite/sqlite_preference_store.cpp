#include "backends/sqlite/sqlite_preference_store.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <ctime>
#include <filesystem>

#include "platform/log.h"

namespace hueleaf {

namespace {

// Resets a statement (and drops its bindings) when the call using it ends.
class StatementScope {
  public:
    explicit StatementScope(sqlite3_stmt* statement) : statement_(statement) {}
    ~StatementScope() {
        // Resetting ends a query that still has rows to give, as in GetInt, which stops after one
        // row. A reset keeps the bindings, hence the separate clearing call.
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
    StatementScope(const StatementScope&) = delete;
    StatementScope& operator=(const StatementScope&) = delete;

  private:
    sqlite3_stmt* statement_;
};

// The length is passed explicitly because a string_view need not end in a zero byte.
// SQLITE_TRANSIENT makes SQLite copy the bytes, so the binding does not depend on the caller's
// buffer.
bool BindKey(sqlite3_stmt* statement, std::string_view key) {
    return sqlite3_bind_text(statement, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT) ==
           SQLITE_OK;
}

bool IsBrokenDatabase(int code) {
    return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

// Moves `path` and its journal files to `path`.broken-<UTC time> (a free name); the new name, or
// empty when the database file could not be moved.
std::string MoveAside(const std::string& path) {
    namespace fs = std::filesystem;
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char time[32];
    std::strftime(time, sizeof time, "%Y%m%d-%H%M%S", &utc);
    const std::string stem = path + ".broken-" + time;
    std::string aside = stem;
    std::error_code ec;
    for (int n = 2; fs::exists(aside, ec); ++n) aside = stem + "-" + std::to_string(n);
    fs::rename(path, aside, ec);
    if (ec) return {};
    for (const char* journal : {"-wal", "-shm", "-journal"}) {
        std::error_code ignored;
        if (fs::exists(path + journal, ignored)) fs::rename(path + journal, aside + journal, ignored);
    }
    return aside;
}

}  // namespace

std::unique_ptr<SqlitePreferenceStore> SqlitePreferenceStore::Open(const std::string& path) {
    int code = SQLITE_OK;
    return Open(path, {}, code, /*quietWhenBroken=*/false);
}

std::unique_ptr<SqlitePreferenceStore> SqlitePreferenceStore::Open(const std::string& path,
                                                                   const std::string& vfs, int& code,
                                                                   bool quietWhenBroken) {
    std::unique_ptr<SqlitePreferenceStore> store(new SqlitePreferenceStore());
    store->path_ = path;
    // Not SQLITE_OPEN_NOFOLLOW: it refuses a path with a symlink anywhere along it, such as a data
    // folder the player moved to another disk; OpenInFolder refuses a link as the file itself.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    code = sqlite3_open_v2(path.c_str(), &store->db_, flags, vfs.empty() ? nullptr : vfs.c_str());
    // Out of space shows as SQLITE_FULL from a write, or as an I/O error (the WAL index) on ENOSPC.
    auto noteFullDisk = [&] {
        if (store->db_ && sqlite3_system_errno(store->db_) == ENOSPC) code = SQLITE_FULL;
        if ((code & 0xff) == SQLITE_FULL) code = SQLITE_FULL;
    };
    if (code != SQLITE_OK) {
        noteFullDisk();
        if (!(quietWhenBroken && IsBrokenDatabase(code))) store->Fail("open");
        return nullptr;
    }
    sqlite3_busy_timeout(store->db_, 2000);
    // The journal mode is kept in the file; a file that is not a database fails here.
    const bool inMemory = path == ":memory:";
    const char* setup = inMemory
                            ? "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, value INTEGER NOT NULL)"
                              " WITHOUT ROWID;"
                            : "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                              "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, value INTEGER NOT NULL)"
                              " WITHOUT ROWID;";
    code = sqlite3_exec(store->db_, setup, nullptr, nullptr, nullptr);
    if (code != SQLITE_OK || !store->Prepare()) {
        if (code == SQLITE_OK) code = sqlite3_errcode(store->db_);
        noteFullDisk();
        if (!(quietWhenBroken && IsBrokenDatabase(code))) store->Fail("set up");
        return nullptr;
    }
    code = SQLITE_OK;
    return store;
}

std::unique_ptr<SqlitePreferenceStore> SqlitePreferenceStore::OpenInFolder(const std::string& folder,
                                                                           const std::string& vfs) {
    int code = SQLITE_OK;
    return OpenInFolder(folder, vfs, code);
}

std::unique_ptr<SqlitePreferenceStore> SqlitePreferenceStore::OpenInFolderOrMemory(const std::string& folder,
                                                                                   const std::string& vfs) {
    int code = SQLITE_OK;
    if (auto store = OpenInFolder(folder, vfs, code)) return store;
    auto memory = OpenInMemory();
    memory->fallback_ = code == SQLITE_FULL ? PreferenceFallback::DiskFull : PreferenceFallback::Unusable;
    Log::Error(std::string("Preference store: kept in memory for this run (") +
               (code == SQLITE_FULL ? "the disk is full" : sqlite3_errstr(code)) +
               "); nothing set now is kept and the file in " + folder + " is left as it was");
    return memory;
}

std::unique_ptr<SqlitePreferenceStore> SqlitePreferenceStore::OpenInFolder(const std::string& folder,
                                                                           const std::string& vfs,
                                                                           int& code) {
    namespace fs = std::filesystem;
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    path += kFileName;
    std::error_code ec;
    // An empty file is what an interrupted first write leaves: a database SQLite would quietly
    // start in, losing nothing that can be told apart from a lost file. It is kept aside too.
    const bool empty = fs::is_regular_file(path, ec) && fs::file_size(path, ec) == 0;
    code = SQLITE_OK;
    std::string reason = "an empty file";
    // A symlink, FIFO or folder in the store's place is not opened (a FIFO would block the read
    // of its header, a link would be written through): it is moved aside as a broken store is.
    struct stat st {};
    const bool special = ::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
    if (special) reason = S_ISLNK(st.st_mode) ? "a symbolic link" : "not a regular file";
    if (!empty && !special) {
        // The empty files a failed open made here are taken away again: an empty database left by
        // a full disk would be moved aside as broken at the next start.
        const char* suffixes[] = {"", "-wal", "-shm", "-journal"};
        bool existed[4];
        for (int i = 0; i < 4; ++i) existed[i] = fs::exists(fs::symlink_status(path + suffixes[i], ec));
        auto store = Open(path, vfs, code, /*quietWhenBroken=*/true);
        if (!store && !IsBrokenDatabase(code)) {
            for (int i = 0; i < 4; ++i) {
                const std::string made = path + suffixes[i];
                if (!existed[i] && fs::is_regular_file(made, ec) && fs::file_size(made, ec) == 0)
                    fs::remove(made, ec);
            }
        }
        if (store || !IsBrokenDatabase(code)) return store;
        reason = std::string("unusable (") + sqlite3_errstr(code) + ")";
    }
    const std::string aside = MoveAside(path);
    if (aside.empty()) {
        Log::Error("Preference store " + path + " is " + reason +
                   " and cannot be moved aside; preferences are kept in memory for this run");
        return nullptr;
    }
    Log::Error("Preference store " + path + " is " + reason + "; moved to " + aside +
               ", starting a new one (preferences reset)");
    return Open(path, vfs, code, /*quietWhenBroken=*/false);
}

std::unique_ptr<SqlitePreferenceStore> SqlitePreferenceStore::OpenInMemory() {
    return Open(":memory:");
}

SqlitePreferenceStore::~SqlitePreferenceStore() {
    // Statements are finalized before their connection closes. Finalizing null does nothing, so a
    // store whose Prepare stopped halfway can be destroyed too.
    for (sqlite3_stmt* statement : {get_, set_, delete_, deleteAll_, all_}) sqlite3_finalize(statement);
    sqlite3_close_v2(db_);
}

bool SqlitePreferenceStore::Prepare() {
    const std::pair<sqlite3_stmt**, const char*> statements[] = {
        {&get_, "SELECT value FROM prefs WHERE key = ?1"},
        {&set_, "INSERT INTO prefs(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = ?2"},
        {&delete_, "DELETE FROM prefs WHERE key = ?1"},
        {&deleteAll_, "DELETE FROM prefs"},
        {&all_, "SELECT key, value FROM prefs ORDER BY key"},
    };
    // Stops at the first statement that fails to compile; the later pointers stay null.
    for (const auto& [target, sql] : statements) {
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, target, nullptr) != SQLITE_OK)
            return false;
    }
    return true;
}

// Returns false so that callers can log and return in one expression. Call it before any other
// SQLite call on this connection, which could replace the error message.
bool SqlitePreferenceStore::Fail(const char* what) const {
    Log::Error(std::string("Preference store ") + path_ + ": cannot " + what + ": " +
               (db_ ? sqlite3_errmsg(db_) : "out of memory"));
    return false;
}

std::optional<int32_t> SqlitePreferenceStore::GetInt(std::string_view key) {
    std::lock_guard lock(mutex_);
    // Declared after the lock, so it is destroyed first and the statement is reset while the mutex
    // is still held. The same holds in the methods below.
    StatementScope scope(get_);
    if (!BindKey(get_, key)) {
        Fail("read");
        return std::nullopt;
    }
    const int step = sqlite3_step(get_);
    if (step == SQLITE_ROW) return static_cast<int32_t>(sqlite3_column_int(get_, 0));
    // A missing key ends in SQLITE_DONE and gives no value silently; any other result gives no
    // value too, but is logged.
    if (step != SQLITE_DONE) Fail("read");
    return std::nullopt;
}

bool SqlitePreferenceStore::SetInt(std::string_view key, int32_t value) {
    std::lock_guard lock(mutex_);
    StatementScope scope(set_);
    if (!BindKey(set_, key) || sqlite3_bind_int(set_, 2, value) != SQLITE_OK ||
        sqlite3_step(set_) != SQLITE_DONE)
        return Fail("write");
    return true;
}

bool SqlitePreferenceStore::DeleteKey(std::string_view key) {
    std::lock_guard lock(mutex_);
    StatementScope scope(delete_);
    // Deleting a key that is not there also ends in SQLITE_DONE and counts as success.
    if (!BindKey(delete_, key) || sqlite3_step(delete_) != SQLITE_DONE) return Fail("delete a key");
    return true;
}

bool SqlitePreferenceStore::DeleteAll() {
    std::lock_guard lock(mutex_);
    StatementScope scope(deleteAll_);
    if (sqlite3_step(deleteAll_) != SQLITE_DONE) return Fail("delete every key");
    return true;
}

std::vector<std::pair<std::string, int32_t>> SqlitePreferenceStore::All() {
    std::lock_guard lock(mutex_);
    StatementScope scope(all_);
    std::vector<std::pair<std::string, int32_t>> rows;
    int step;
    while ((step = sqlite3_step(all_)) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(all_, 0));
        // Asked for after the text, so it is the byte length of that UTF-8 form. Both are copied
        // into the row before the next step invalidates the pointer.
        const int size = sqlite3_column_bytes(all_, 0);
        rows.emplace_back(std::string(text ? text : "", static_cast<size_t>(size)),
                          static_cast<int32_t>(sqlite3_column_int(all_, 1)));
    }
    // After an error the rows read so far are still returned, so the list may be incomplete.
    if (step != SQLITE_DONE) Fail("list the keys");
    return rows;
}

}  // namespace hueleaf
