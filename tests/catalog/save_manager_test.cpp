// The preference accessors over a real SQLite file: keys, the flag rule, the starting grant.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <limits>

#include "catalog/save_manager.h"
#include "engine/engine.h"
#include "platform/log.h"
#include "session/game_session.h"
#include "storage_fixture.h"
#include "time_guard.h"

namespace hueleaf::testing {
namespace {

using StoragePrefs = StorageTest;

// Pairs a literal key with the accessors under test, so one loop can write through the raw store
// and read through SaveManager, and the other way round.
struct FlagKey {
    const char* key;
    bool (*get)(CatalogStorage&);
    void (*set)(CatalogStorage&, bool);
};
// The keys are spelled out instead of being taken from SaveManager. If an accessor moved to
// another key, values already stored under the old one would stop being read, and the loop below
// would fail.
const FlagKey kFlags[] = {
    {"ppAccepted", SaveManager::GetPpAccepted, SaveManager::SetPpAccepted},
    {"isDebug", SaveManager::GetIsDebug, SaveManager::SetIsDebug},
    {"interstitialsDisabled", SaveManager::GetInterstitialsDisabled, SaveManager::SetInterstitialsDisabled},
    {"rewardedDisabled", SaveManager::GetRewardedDisabled, SaveManager::SetRewardedDisabled},
    {"bannerDisabled", SaveManager::GetBannerDisabled, SaveManager::SetBannerDisabled},
    {"firstHintsAdded", SaveManager::GetFirstHintsAdded, SaveManager::SetFirstHintsAdded},
    {"rated", SaveManager::GetRated, SaveManager::SetRated},
};

// Same pairing as FlagKey, for values kept as plain signed integers.
struct CounterKey {
    const char* key;
    int32_t (*get)(CatalogStorage&);
    void (*set)(CatalogStorage&, int32_t);
};
const CounterKey kCounters[] = {
    {"hintCount", SaveManager::GetHintCount, SaveManager::SetHintCount},
    {"coloredCounter", SaveManager::GetColoredCounter, SaveManager::SetColoredCounter},
    {"coloredCount", SaveManager::GetColoredCount, SaveManager::SetColoredCount},
};

// Each flag has its own key, so the missing-key check at the top of the loop still holds after
// earlier flags were written.
TEST_F(StoragePrefs, FlagsReadTrueOnlyForExactlyOne) {
    // 2 and -1 are the telling values: a getter that tested for non-zero would read both as true.
    const std::pair<int32_t, bool> stored[] = {{1, true}, {0, false}, {2, false}, {-1, false}};
    for (const FlagKey& flag : kFlags) {
        SCOPED_TRACE(flag.key);
        EXPECT_FALSE(flag.get(*storage)) << "missing key";
        for (const auto& [value, reads] : stored) {
            store->SetInt(flag.key, value);
            EXPECT_EQ(flag.get(*storage), reads) << value;
        }
        flag.set(*storage, true);
        EXPECT_EQ(store->GetInt(flag.key), 1);
        flag.set(*storage, false);
        // Clearing a flag writes 0 and keeps the key. GetInt returns an optional, so a deleted key
        // would give no value and fail here.
        EXPECT_EQ(store->GetInt(flag.key), 0);
    }
}

TEST_F(StoragePrefs, CountersReadAsStored) {
    for (const CounterKey& counter : kCounters) {
        SCOPED_TRACE(counter.key);
        EXPECT_EQ(counter.get(*storage), 0) << "missing key";
        // A negative count is stored as given: the plain setter does not clamp to zero.
        counter.set(*storage, -3);
        EXPECT_EQ(store->GetInt(counter.key), -3);
        store->SetInt(counter.key, 41);
        EXPECT_EQ(counter.get(*storage), 41);
    }
}

// An add must clamp instead of wrapping: one hint added at 2147483647 would otherwise turn into a
// huge negative balance.
TEST_F(StoragePrefs, CounterAddsSaturateAtTheEndsOfTheRange) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    struct Case {
        int32_t stored, delta, expected;
    };
    // Only sums outside the int32 range are clamped. -4 + 2147483647 fits and gives 2147483643,
    // and 2147483647 - 2147483648 gives exactly -1, although both deltas are at an end of the
    // range.
    const Case cases[] = {
        {kMax, 1, kMax},       // one rewarded video at the top
        {kMax - 1, 1, kMax},   // the last step that still fits
        {kMax - 1, 5, kMax},   // a near-top reward larger than the room left
        {kMax, kMax, kMax},    //
        {3, -1, 2},            // a spend
        {kMin, -1, kMin},      // a spend at the bottom
        {kMin + 2, -5, kMin},  // a negative grant past the bottom
        {-4, kMax, kMax - 4},  //
        {kMax, kMin, -1},      // a whole-range jump down is exact
    };
    using Add = int32_t (*)(CatalogStorage&, int32_t);
    // The three counters run through the same table, so they have to share one saturation rule.
    const std::pair<const char*, Add> adds[] = {{"hintCount", SaveManager::AddHintCount},
                                                {"coloredCounter", SaveManager::AddColoredCounter},
                                                {"coloredCount", SaveManager::AddColoredCount}};
    for (const auto& [key, add] : adds) {
        for (const Case& c : cases) {
            store->SetInt(key, c.stored);
            EXPECT_EQ(add(*storage, c.delta), c.expected) << key << " " << c.stored << " + " << c.delta;
            // The returned sum and the stored one are checked separately: the clamped value has to
            // be persisted, not just reported.
            EXPECT_EQ(store->GetInt(key), c.expected) << key << " " << c.stored << " + " << c.delta;
        }
    }
    // The last case left -1 under this key. Without the delete, adding 1 would give 0 and the
    // missing-key start would not be tested.
    store->DeleteKey("hintCount");
    EXPECT_EQ(SaveManager::AddHintCount(*storage, 1), 1) << "a missing counter counts from 0";
}

// Negative grants become 0 and grants above kMaxHintStartBalance become the cap, tested at the
// cap, one past it and at both ends of int32.
TEST_F(StoragePrefs, TheStartingGrantIsHeldBetweenNoneAndItsCap) {
    const std::pair<int32_t, int32_t> grants[] = {
        {2, 2},
        {0, 0},
        {SaveManager::kMaxHintStartBalance, SaveManager::kMaxHintStartBalance},
        {SaveManager::kMaxHintStartBalance + 1, SaveManager::kMaxHintStartBalance},
        {std::numeric_limits<int32_t>::max(), SaveManager::kMaxHintStartBalance},
        {-5, 0},
        {std::numeric_limits<int32_t>::min(), 0}};
    for (const auto& [grant, balance] : grants) {
        // AddFirstHints grants once per store, so the store is wiped before each case. Otherwise
        // only the first grant in the table would count.
        SaveManager::DeleteAll(*storage);
        SaveManager::AddFirstHints(*storage, grant);
        EXPECT_EQ(SaveManager::GetHintCount(*storage), balance) << grant;
        // Shows that the cap lies below the int32 maximum. At the maximum itself the saturating
        // add would return the balance unchanged.
        EXPECT_EQ(SaveManager::AddHintCount(*storage, 1), balance + 1)
            << "a reward still fits after " << grant;
    }
}

// Guards against ids that share leading characters, such as 1, 12 and 123, reading each other's
// state.
TEST_F(StoragePrefs, PerPictureKeysAreThePrefixAndTheIdVerbatim) {
    // The setters here take no value, because an unlock or a received hint is only ever set to
    // true through them.
    struct PictureKey {
        const char* prefix;
        bool (*get)(CatalogStorage&, std::string_view);
        void (*set)(CatalogStorage&, std::string_view);
    };
    // The two download setters also take a bool. Lambdas without captures convert to plain
    // function pointers, so they can fix it to true and fit the table.
    const PictureKey keys[] = {
        {"isHintReceivedFromImage_", SaveManager::IsHintReceivedFromImage,
         SaveManager::SetHintReceivedFromImage},
        {"isImageUnlocked_", SaveManager::IsImageUnlocked, SaveManager::UnlockImage},
        {"isPngDownloaded_", SaveManager::IsPngDownloaded,
         [](CatalogStorage& s, std::string_view id) { SaveManager::SetPngDownloaded(s, id, true); }},
        {"isSvgDownloaded_", SaveManager::IsSvgDownloaded,
         [](CatalogStorage& s, std::string_view id) { SaveManager::SetSvgDownloaded(s, id, true); }},
    };
    for (const PictureKey& k : keys) {
        SCOPED_TRACE(k.prefix);
        k.set(*storage, "12");
        EXPECT_EQ(store->GetInt(std::string(k.prefix) + "12"), 1);
        EXPECT_TRUE(k.get(*storage, "12"));
        // Only 12 has been set. A lookup by prefix or with a shortened id would find it from 123
        // or 1.
        EXPECT_FALSE(k.get(*storage, "123"));
        EXPECT_FALSE(k.get(*storage, "1"));
        // Per-picture flags follow the same rule as the global ones: a stored 2 is not true.
        store->SetInt(std::string(k.prefix) + "123", 2);
        EXPECT_FALSE(k.get(*storage, "123"));
    }
    // The loop left this key at 1, so the 0 read next comes from this call. Passing false keeps
    // the key in the store.
    SaveManager::SetSvgDownloaded(*storage, "12", false);
    EXPECT_EQ(store->GetInt("isSvgDownloaded_12"), 0);
}

TEST_F(StoragePrefs, StartingHintsAreGrantedOncePerStore) {
    Engine engine;
    ProvideFreshSession();
    std::vector<int32_t> balances;  // what the hint counters are told
    // The handler captures balances by reference, so the vector is declared first and outlives the
    // connection.
    Connection balance = Session().hints.BalanceChanged.Connect([&](int32_t b) { balances.push_back(b); });
    EXPECT_EQ(SaveManager::GetHintCount(*storage), 0);
    SaveManager::AddFirstHints(*storage, 2);
    EXPECT_EQ(SaveManager::GetHintCount(*storage), 2);
    EXPECT_TRUE(SaveManager::GetFirstHintsAdded(*storage));
    // One grant sends one notification, carrying the new balance.
    EXPECT_EQ(balances, std::vector<int32_t>{2});

    SaveManager::SetHintCount(*storage, 0);  // every hint spent
    // Drops anything recorded so far, so that the next check sees only what the second
    // AddFirstHints sends.
    balances.clear();
    SaveManager::AddFirstHints(*storage, 5);
    EXPECT_EQ(SaveManager::GetHintCount(*storage), 0);
    // The grant of 5 is refused because firstHintsAdded is set, yet listeners are still told the
    // current balance, 0.
    EXPECT_EQ(balances, std::vector<int32_t>{0});

    SaveManager::UnlockImage(*storage, "7");
    SaveManager::SetPpAccepted(*storage, true);
    // Wiping the store also removes firstHintsAdded, which is why the grant of 5 below goes
    // through where the earlier one did not.
    SaveManager::DeleteAll(*storage);
    EXPECT_TRUE(store->All().empty());
    EXPECT_FALSE(SaveManager::IsImageUnlocked(*storage, "7"));
    EXPECT_FALSE(SaveManager::GetPpAccepted(*storage));
    SaveManager::AddFirstHints(*storage, 5);
    EXPECT_EQ(SaveManager::GetHintCount(*storage), 5);
}

TEST_F(StoragePrefs, ImageDoneNeedsASetFlagForEveryPart) {
    // Three parts: red, green, and a black outline (black parts are written as set).
    WriteAll(FileManager::PathSVG(*storage) + "20",
             "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 30 10\"><rect width=\"10\" "
             "height=\"10\" fill=\"#ff0000\"/><rect x=\"10\" width=\"10\" height=\"10\" fill=\"#00ff00\"/>"
             "<rect x=\"20\" width=\"10\" height=\"10\" fill=\"#000000\"/></svg>");
    // The drawing has three parts, so {true, true} is not done although each of its flags is set,
    // while a surplus fourth flag does no harm.
    const std::pair<std::vector<bool>, bool> cases[] = {
        {{true, true, true}, true}, {{true, true, true, true}, true}, {{}, false}, {{true}, false},
        {{true, true}, false},      {{true, false, true}, false},
    };
    EXPECT_FALSE(SaveManager::IsImageDone(*storage, "20")) << "no record";
    for (const auto& [flags, done] : cases) {
        ASSERT_TRUE(FileManager::SaveState(*storage, {"20", flags}, "20"));
        EXPECT_EQ(SaveManager::IsImageDone(*storage, "20"), done) << flags.size();
    }
    Log::ScopedCapture log;
    std::filesystem::remove(FileManager::PathSVG(*storage) + "20");
    EXPECT_FALSE(SaveManager::IsImageDone(*storage, "20")) << "a complete-looking record, no drawing";
}

TEST_F(StoragePrefs, DatabaseFileKeepsWritesInWalMode) {
    SaveManager::SetHintCount(*storage, 9);
    SaveManager::UnlockImage(*storage, "b");
    SaveManager::UnlockImage(*storage, "a");
    const std::string path = store->Path();
    // The storage and the fixture both let go of the store here, so the file is read back by
    // connections that took no part in the writes.
    storage->SetStore(nullptr);
    store.reset();

    // Another connection sees the committed values and the journal mode kept in the file.
    sqlite3* db = nullptr;
    // Opened through the SQLite API and not SqlitePreferenceStore, so the journal mode reported is
    // the one recorded in the file, not one set by the store's own open.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &statement, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "wal");
    // The text from sqlite3_column_text is valid only until the statement is finalized, so it is
    // compared first. The statement must go before the connection, since sqlite3_close refuses
    // while one is left.
    sqlite3_finalize(statement);
    sqlite3_close(db);

    auto reopened = SqlitePreferenceStore::Open(path);
    ASSERT_NE(reopened, nullptr);
    // The list comes back sorted by key: picture a stands before b although b was unlocked first.
    EXPECT_EQ(reopened->All(), (std::vector<std::pair<std::string, int32_t>>{
                                   {"hintCount", 9}, {"isImageUnlocked_a", 1}, {"isImageUnlocked_b", 1}}));
    EXPECT_TRUE(reopened->DeleteKey("hintCount"));
    // Deleting a key that is already gone still reports success.
    EXPECT_TRUE(reopened->DeleteKey("hintCount"));
    EXPECT_EQ(reopened->GetInt("hintCount"), std::nullopt);
}

TEST_F(StoragePrefs, FileThatIsNotADatabaseIsRefusedAndKept) {
    const std::string path = temp / "junk.sqlite";
    const std::string junk(4096, 'j');
    WriteAll(path, junk);
    Log::ScopedCapture log;
    // Open on an explicit path only refuses a bad file. Moving it aside and starting afresh is
    // what OpenInFolder does, tested next.
    EXPECT_EQ(SqlitePreferenceStore::Open(path), nullptr);
    EXPECT_TRUE(log.Contains("junk.sqlite"));
    EXPECT_EQ(ReadAll(path), std::vector<uint8_t>(junk.begin(), junk.end()));
}

TEST_F(StoragePrefs, BrokenOrEmptyFileInTheDataFolderIsMovedAsideAndANewOneMade) {
    // Each case is a file that cannot serve as the store, with the reason the log must give for
    // moving it.
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
        bool withJournal;  // a write-ahead log beside it, moved aside with it
    } cases[] = {
        {"not a database", std::string(4096, 'j'), "file is not a database", false},
        {"empty", "", "an empty file", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path folder = temp / c.what;
        std::filesystem::create_directories(folder);
        const std::filesystem::path path = folder / SqlitePreferenceStore::kFileName;
        WriteAll(path.string(), c.bytes);
        // SQLite looks for a log under the database's name plus -wal, so one left in place would
        // sit beside the new database as if it belonged to it.
        if (c.withJournal) WriteAll(path.string() + "-wal", "wal of the broken file");
        {
            // This scope closes the repaired store and ends its log capture, so the second open
            // below starts from the file alone and has its own log.
            Log::ScopedCapture log;
            auto repaired = SqlitePreferenceStore::OpenInFolder(folder.string());
            ASSERT_NE(repaired, nullptr);
            EXPECT_TRUE(repaired->SetInt("hintCount", 4));
            size_t said = 0;
            // Adds 1 for each line that mentions a move. The empty case moves two files but must
            // still report it in a single line.
            for (const LogLine& line : log.Lines()) said += line.text.find("moved to") != std::string::npos;
            EXPECT_EQ(said, 1u);
            EXPECT_TRUE(log.Contains(c.reason));
        }
        std::vector<std::filesystem::path> aside;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().filename().string().starts_with("preferences.sqlite.broken-"))
                aside.push_back(entry.path());
        // Directory order is unspecified. Sorting puts the database before its log, because a name
        // sorts ahead of the same name with -wal added.
        std::sort(aside.begin(), aside.end());
        ASSERT_EQ(aside.size(), c.withJournal ? 2u : 1u) << "the file and its journal, kept";
        EXPECT_EQ(ReadAll(aside[0].string()), std::vector<uint8_t>(c.bytes.begin(), c.bytes.end()));
        if (c.withJournal) {
            EXPECT_TRUE(aside[1].string().ends_with("-wal"));
        }

        Log::ScopedCapture log;
        auto again = SqlitePreferenceStore::OpenInFolder(folder.string());
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->GetInt("hintCount"), 4) << "the new database persists";
        // The second open finds a healthy database and must leave it in place, or progress would
        // be lost at each start.
        EXPECT_FALSE(log.Contains("moved to"));
    }
}

// A symlink or a FIFO planted as the store is not opened: SQLite would write the linked database
// (wherever it is) or block reading the FIFO's header. It is moved aside, as a broken store is,
// and a new store made; the file the link pointed to keeps its bytes.
TEST_F(StoragePrefs, LinkOrFifoInPlaceOfTheStoreIsMovedAsideAndNeverOpened) {
    namespace fs = std::filesystem;
    using namespace std::chrono_literals;
    // A valid database holding 9: if the planted link were followed, the open would succeed and
    // the 9 would show up in the checks below.
    const std::string outside = temp / "elsewhere.sqlite";
    {
        // Closed before its bytes are taken, since in WAL mode a recent write may still be in the
        // log beside an open database.
        auto elsewhere = SqlitePreferenceStore::Open(outside);
        ASSERT_NE(elsewhere, nullptr);
        ASSERT_TRUE(elsewhere->SetInt("hintCount", 9));
    }
    const std::vector<uint8_t> outsideBytes = ReadAll(outside);
    struct Case {
        const char* what;
        const char* reason;
        // Puts the special file at the store's path. The folder is new for each case, so nothing
        // is there yet.
        std::function<void(const std::string&)> plant;
    };
    const Case cases[] = {
        {"link", "a symbolic link", [&](const std::string& path) { fs::create_symlink(outside, path); }},
        {"fifo", "not a regular file",
         [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = temp / c.what;
        fs::create_directories(folder);
        c.plant((folder / SqlitePreferenceStore::kFileName).string());
        Log::ScopedCapture log;
        // Hides the fixture's store of the same name inside the loop. The checks below concern the
        // one opened from this case's folder.
        std::unique_ptr<SqlitePreferenceStore> store;
        // Opening a FIFO for reading blocks until a writer appears, so the open is run under a
        // time limit.
        test::ReturnsWithin(5s, "an open of a special store file",
                            [&] { store = SqlitePreferenceStore::OpenInFolder(folder.string()); });
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(store->GetInt("hintCount"), std::nullopt) << "a new store, not the linked one";
        EXPECT_TRUE(store->SetInt("hintCount", 2));
        EXPECT_TRUE(log.Contains(c.reason));
        EXPECT_TRUE(log.Contains("moved to"));
        // symlink_status looks at the entry itself. Plain status would follow a link and call it
        // regular because its target is.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / SqlitePreferenceStore::kFileName)));
        // Closes the new store before the outside file is compared, so a write that went through
        // the link would have reached it by then.
        store.reset();
        EXPECT_EQ(ReadAll(outside), outsideBytes);
    }
    // A link along the way to the folder is the player's own doing, and the store opens there.
    fs::create_symlink(temp / "link", temp / "moved");
    auto store = SqlitePreferenceStore::OpenInFolder(temp / "moved");
    ASSERT_NE(store, nullptr);
    // The 2 was written by the loop's link case, whose folder is the one reached here through
    // moved.
    EXPECT_EQ(store->GetInt("hintCount"), 2);
}

TEST_F(StoragePrefs, InMemoryStoreBehavesTheSame) {
    auto memory = SqlitePreferenceStore::OpenInMemory();
    ASSERT_NE(memory, nullptr);
    // The storage now uses the in-memory store, while the fixture's file store stays open so it
    // can be checked for stray writes.
    storage->SetStore(std::move(memory));
    SaveManager::AddFirstHints(*storage, 2);
    EXPECT_EQ(SaveManager::GetHintCount(*storage), 2);
    EXPECT_EQ(store->GetInt("hintCount"), std::nullopt) << "the file store was not used";
}

}  // namespace
}  // namespace hueleaf::testing
