// Storage: saving and loading a progress record of 10,000 flags (target: at most 1 ms each; a
// save handed to the background writer, at most 0.2 ms of the frame) and a
// preference get and set (target: at most 50 us each), medians, each against a peer measured in
// the same run:
//   save  - peer: the plain way, delete the old file and write the new one in place (not atomic);
//           also shown: our save without fsync, what an application crash alone needs.
//   load  - peer: reading the file's bytes only, without decoding.
//   set   - peer: the same upsert on a connection with synchronous=FULL.
//   get   - peer: the same lookup in an in-memory map store.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "backends/sqlite/sqlite_preference_store.h"
#include "bench_report.h"
#include "catalog/background_writer.h"
#include "catalog/catalog_storage.h"
#include "catalog/file_manager.h"
#include "catalog/save_manager.h"
#include "platform/files.h"
#include "platform/log.h"

namespace hueleaf {
namespace {

// Each saved record holds this many flags, and LoadOurs treats a record of another size as a
// failed load.
constexpr size_t kFlags = 10000;
constexpr const char* kId = "bench";

struct Fixture {
    std::shared_ptr<CatalogStorage> storage = std::make_shared<CatalogStorage>();
    std::filesystem::path folder;
    SaveData record;
    std::shared_ptr<SqlitePreferenceStore> store;
    sqlite3* fullSync = nullptr;
    sqlite3_stmt* fullSyncUpsert = nullptr;
};

Fixture& Shared() {
    static Fixture fixture = [] {
        Fixture f;
        f.folder =
            std::filesystem::temp_directory_path() / ("hueleaf_storage_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(f.folder / "full");
        f.storage->SetDataFolder(f.folder.string());
        f.store = SqlitePreferenceStore::OpenInFolder(f.folder.string());
        f.storage->SetStore(f.store);
        for (size_t i = 0; i < kFlags; ++i) f.record.filledColors.push_back(i % 3 != 0);
        f.record.num = kId;
        FileManager::SaveState(*f.storage, f.record, kId);
        SaveManager::SetHintCount(*f.storage, 3);

        const std::string fullPath = (f.folder / "full" / SqlitePreferenceStore::kFileName).string();
        sqlite3_open(fullPath.c_str(), &f.fullSync);
        sqlite3_exec(
            f.fullSync,
            "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
            "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID;",
            nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(
            f.fullSync,
            "INSERT INTO prefs(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = ?2", -1,
            &f.fullSyncUpsert, nullptr);
        return f;
    }();
    return fixture;
}

void SaveOurs(benchmark::State& state, bool sync) {
    Fixture& f = Shared();
    Files::SetWriteSettings({.syncToDisk = sync});
    for (auto _ : state) {
        if (!FileManager::SaveState(*f.storage, f.record, kId)) state.SkipWithError("save failed");
    }
    Files::SetWriteSettings({});
}

// What a save costs the frame with the background writer: the hand-over alone. The write itself
// is waited for outside the timing, so every save is handed to an idle writer.
void SaveHandedOver(benchmark::State& state, bool) {
    Fixture& f = Shared();
    BackgroundWriter writer;
    const CatalogStorage::WriterScope writing(*f.storage, writer);
    for (auto _ : state) {
        if (!FileManager::SaveState(*f.storage, f.record, kId)) state.SkipWithError("save failed");
        state.PauseTiming();
        writer.Flush();
        state.ResumeTiming();
    }
}

void SavePeer(benchmark::State& state, bool) {
    Fixture& f = Shared();
    const std::string path = FileManager::PathState(*f.storage) + kId;
    for (auto _ : state) {
        const auto bytes = SaveDataCodec::Encode(f.record);
        std::filesystem::remove(path);
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
}

void LoadOurs(benchmark::State& state, bool) {
    Fixture& f = Shared();
    for (auto _ : state) {
        auto data = FileManager::LoadState(*f.storage, kId);
        if (!data || data->filledColors.size() != kFlags) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(data);
    }
}

void LoadPeer(benchmark::State& state, bool) {
    Fixture& f = Shared();
    for (auto _ : state) {
        auto bytes = Files::ReadBytes(FileManager::PathState(*f.storage) + kId);
        benchmark::DoNotOptimize(bytes);
    }
}

void SetOurs(benchmark::State& state, bool) {
    Fixture& f = Shared();
    int32_t value = 0;
    for (auto _ : state) SaveManager::SetHintCount(*f.storage, ++value);
}

void SetPeer(benchmark::State& state, bool) {
    Fixture& f = Shared();
    int32_t value = 0;
    for (auto _ : state) {
        // SQLITE_STATIC tells SQLite not to copy the key, which is fine for a literal that
        // outlives the statement.
        sqlite3_bind_text(f.fullSyncUpsert, 1, "hintCount", -1, SQLITE_STATIC);
        sqlite3_bind_int(f.fullSyncUpsert, 2, ++value);
        if (sqlite3_step(f.fullSyncUpsert) != SQLITE_DONE) state.SkipWithError("write failed");
        // A stepped statement must be reset before it can be bound again; without this the next
        // iteration's binds would fail.
        sqlite3_reset(f.fullSyncUpsert);
    }
}

void GetOurs(benchmark::State& state, bool) {
    Fixture& f = Shared();
    for (auto _ : state) benchmark::DoNotOptimize(SaveManager::GetHintCount(*f.storage));
}

void GetPeer(benchmark::State& state, bool) {
    MemoryPreferenceStore memory;
    memory.SetInt("hintCount", 3);
    for (auto _ : state) benchmark::DoNotOptimize(memory.GetInt("hintCount"));
}

benchmark::internal::Benchmark* Register(const std::string& name, void (*fn)(benchmark::State&, bool),
                                         bool flag = false) {
    return benchmark::RegisterBenchmark(name.c_str(), fn, flag)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime()
        ->Repetitions(7)
        ->ReportAggregatesOnly(true);
}

}  // namespace
}  // namespace hueleaf

int main(int argc, char** argv) {
    using namespace hueleaf;
    Log::SetPrintLevel(LogLevel::Warning);
    benchmark::Initialize(&argc, argv);
    Register("save_10000/hueleaf", SaveOurs, true);
    Register("save_10000/hueleaf_nosync", SaveOurs, false);
    Register("save_10000/peer", SavePeer);
    // Each iteration also waits for the write outside the timing: a fixed count keeps it short.
    Register("save_10000_frame/hueleaf", SaveHandedOver)->Iterations(300);
    Register("load_10000/hueleaf", LoadOurs);
    Register("load_10000/peer", LoadPeer);
    Register("pref_set/hueleaf", SetOurs);
    Register("pref_set/peer", SetPeer);
    Register("pref_get/hueleaf", GetOurs);
    Register("pref_get/peer", GetPeer);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::pair<const char*, double> targets[] = {
        {"save_10000", 1000}, {"load_10000", 1000}, {"pref_set", 50}, {"pref_get", 50}};
    for (const auto& [kind, target] : targets) {
        const std::string ours = std::string(kind) + "/hueleaf", peer = std::string(kind) + "/peer";
        const auto ratio = reporter.Ratio(ours, peer);
        if (!ratio) continue;
        std::printf("%s: hueleaf %.1f us (target <= %.0f us), peer %.1f us, ratio %.2f\n", kind,
                    *reporter.Median(ours), target, *reporter.Median(peer), *ratio);
    }
    if (const auto ratio = reporter.Ratio("save_10000_frame/hueleaf", "save_10000/hueleaf"))
        std::printf(
            "save_10000 on the frame (background writer): %.1f us (target <= 200 us), the save made "
            "at once %.1f us, ratio %.2f\n",
            *reporter.Median("save_10000_frame/hueleaf"), *reporter.Median("save_10000/hueleaf"), *ratio);
    Fixture& f = Shared();
    sqlite3_finalize(f.fullSyncUpsert);
    sqlite3_close(f.fullSync);
    f.storage->SetStore(nullptr);
    f.store.reset();
    std::filesystem::remove_all(f.folder);
    benchmark::Shutdown();
    return 0;
}
