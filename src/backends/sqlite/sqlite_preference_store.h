// The desktop preference store: an SQLite database of integer values by key.
//
// One table, prefs(key TEXT PRIMARY KEY, value INTEGER). Every setter is its own committed
// transaction; the journal is WAL with synchronous=NORMAL, which keeps every committed write
// through an application crash at a fraction of the cost of FULL. Statements are prepared once.
// Calls from several threads are serialised by the store.
//
//   auto store = SqlitePreferenceStore::OpenInFolderOrMemory(dataFolder);  // <folder>/preferences.sqlite
//   if (store->Fallback() != PreferenceFallback::None) ...  // logged; nothing persists this run
//   storage.SetStore(std::move(store));                     // the game's CatalogStorage
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/preferences.h"

struct sqlite3;
struct sqlite3_stmt;

namespace hueleaf {

class SqlitePreferenceStore final : public IPreferenceStore {
  public:
    // The database's file name inside the data folder.
    static constexpr const char* kFileName = "preferences.sqlite";

    // Opens (or creates) the database file. Null, with an error line, when the file cannot be
    // opened or is not a database; the file is then left as it is.
    static std::unique_ptr<SqlitePreferenceStore> Open(const std::string& path);
    // The data folder's database, repaired: a file there that is empty, not a database or
    // corrupt is moved aside (with its journal files) to "preferences.sqlite.broken-<UTC time>",
    // never deleted, and a new database takes its place; the log says so in one line. Null (with
    // an error line) only when no database can be made there. A file that cannot be opened for
    // another reason, a full disk above all, is never moved aside nor written, and the empty files
    // such a failed open made beside it are removed again. `vfs` names the SQLite VFS to go
    // through (empty: the default one); tests name one that plays a full disk.
    static std::unique_ptr<SqlitePreferenceStore> OpenInFolder(const std::string& folder,
                                                               const std::string& vfs = {});
    // OpenInFolder, or, when that gives none, an in-memory database standing in for it for this
    // run, whose Fallback() says why (DiskFull when SQLite ran out of space). Never null.
    static std::unique_ptr<SqlitePreferenceStore> OpenInFolderOrMemory(const std::string& folder,
                                                                       const std::string& vfs = {});
    // A private in-memory database (tests, or a fallback when the file is unusable).
    static std::unique_ptr<SqlitePreferenceStore> OpenInMemory();

    ~SqlitePreferenceStore() override;
    SqlitePreferenceStore(const SqlitePreferenceStore&) = delete;
    SqlitePreferenceStore& operator=(const SqlitePreferenceStore&) = delete;

    std::optional<int32_t> GetInt(std::string_view key) override;
    bool SetInt(std::string_view key, int32_t value) override;
    bool DeleteKey(std::string_view key) override;
    bool DeleteAll() override;
    std::vector<std::pair<std::string, int32_t>> All() override;

    const std::string& Path() const { return path_; }
    PreferenceFallback Fallback() const override { return fallback_; }

  private:
    SqlitePreferenceStore() = default;
    // Open, with the SQLite result code of a failure in `code` (SQLITE_FULL also when the system
    // said there is no space) and no error line for a file that is not a database
    // (`quietWhenBroken`).
    static std::unique_ptr<SqlitePreferenceStore> Open(const std::string& path, const std::string& vfs,
                                                       int& code, bool quietWhenBroken);
    static std::unique_ptr<SqlitePreferenceStore> OpenInFolder(const std::string& folder,
                                                               const std::string& vfs, int& code);
    bool Prepare();
    bool Fail(const char* what) const;

    std::mutex mutex_;
    std::string path_;
    PreferenceFallback fallback_ = PreferenceFallback::None;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* get_ = nullptr;
    sqlite3_stmt* set_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    sqlite3_stmt* deleteAll_ = nullptr;
    sqlite3_stmt* all_ = nullptr;
};

}  // namespace hueleaf
