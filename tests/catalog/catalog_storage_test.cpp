// Two catalog storages in one process, each with its own data folder, SQLite preferences and
// background writer: what goes through one lands in its own folder and nowhere else.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "backends/sqlite/sqlite_preference_store.h"
#include "catalog/background_writer.h"
#include "catalog/catalog_storage.h"
#include "catalog/file_manager.h"
#include "catalog/save_manager.h"
#include "engine/engine.h"
#include "platform/log.h"
#include "storage_fixture.h"

namespace hueleaf::testing {
namespace {

namespace fs = std::filesystem;

// One game's storage: a data folder of its own under `root`, its database there, its writer.
struct Game {
    Game(const TempFolder& root, const std::string& name, const std::string& libraryName)
        : folder(root / name), writer(std::make_unique<BackgroundWriter>()) {
        fs::create_directories(folder);
        CatalogStorageSettings settings;
        settings.dataFolder = folder;
        settings.codec.libraryName = libraryName;
        storage = std::make_shared<CatalogStorage>(std::move(settings));
        storage->SetStore(SqlitePreferenceStore::OpenInFolder(folder));
        storage->SetWriter(writer.get());
    }
    ~Game() { storage->SetWriter(nullptr); }

    std::string folder;
    std::unique_ptr<BackgroundWriter> writer;
    std::shared_ptr<CatalogStorage> storage;
};

// The preference the database in `folder` holds for `key`, read with a connection of its own.
std::optional<int32_t> StoredPreference(const std::string& folder, const std::string& key) {
    auto store = SqlitePreferenceStore::OpenInFolder(folder);
    if (!store) return std::nullopt;
    return store->GetInt(key);
}

TEST(CatalogStorages, TwoInOneProcessKeepTheirProgressAndPreferencesApart) {
    TempFolder root;
    ASSERT_FALSE(root.Path().empty());
    Game a(root, "a", "Library A");
    Game b(root, "b", "Library B, Version=2");

    // The same picture in both, different progress; preferences and thumbnails through each.
    ASSERT_TRUE(FileManager::SaveState(*a.storage, {"7", {true, false}}, "7"));
    ASSERT_TRUE(FileManager::SaveState(*b.storage, {"7", {false, true, true}}, "7"));
    ASSERT_TRUE(FileManager::SaveColorOrder(*a.storage, {1, 0}, "7"));
    ASSERT_TRUE(FileManager::SaveCurrentTexture(*b.storage, Texture(3, 2), "7"));
    SaveManager::SetHintCount(*a.storage, 4);
    SaveManager::UnlockImage(*b.storage, "7");
    SaveManager::SetPpAccepted(*b.storage, true);
    a.writer->Flush();
    b.writer->Flush();

    // Each reads its own back.
    EXPECT_EQ(FileManager::LoadState(*a.storage, "7"), (SaveData{"7", {true, false}}));
    EXPECT_EQ(FileManager::LoadState(*b.storage, "7"), (SaveData{"7", {false, true, true}}));
    EXPECT_EQ(FileManager::LoadColorOrder(*a.storage, "7"), (std::vector<uint32_t>{1, 0}));
    EXPECT_EQ(FileManager::LoadColorOrder(*b.storage, "7"), std::nullopt);
    EXPECT_TRUE(FileManager::IsCurrentTextureExists(*b.storage, "7"));
    EXPECT_FALSE(FileManager::IsCurrentTextureExists(*a.storage, "7"));
    EXPECT_EQ(SaveManager::GetHintCount(*a.storage), 4);
    EXPECT_EQ(SaveManager::GetHintCount(*b.storage), 0);
    EXPECT_FALSE(SaveManager::IsImageUnlocked(*a.storage, "7"));
    EXPECT_TRUE(SaveManager::IsImageUnlocked(*b.storage, "7"));

    // On disk: each folder holds exactly its own files, each record with its own library name.
    const auto names = [](const std::string& folder) {
        std::set<std::string> out;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (!name.starts_with(SqlitePreferenceStore::kFileName)) out.insert(name);
        }
        return out;
    };
    EXPECT_EQ(names(a.folder), (std::set<std::string>{"coloringStateData7", "colorOrder_7"}));
    EXPECT_EQ(names(b.folder), (std::set<std::string>{"coloringStateData7", "currentTexture_7"}));
    EXPECT_EQ(ReadAll(a.folder + "/coloringStateData7"),
              SaveDataCodec::Encode({"7", {true, false}}, "Library A"));
    EXPECT_EQ(ReadAll(b.folder + "/coloringStateData7"),
              SaveDataCodec::Encode({"7", {false, true, true}}, "Library B, Version=2"));
    EXPECT_EQ(StoredPreference(a.folder, "hintCount"), 4);
    EXPECT_EQ(StoredPreference(b.folder, "hintCount"), std::nullopt);
    EXPECT_EQ(StoredPreference(a.folder, "isImageUnlocked_7"), std::nullopt);
    EXPECT_EQ(StoredPreference(b.folder, "isImageUnlocked_7"), 1);
    EXPECT_EQ(StoredPreference(b.folder, "ppAccepted"), 1);

    // Emptying one store leaves the other's preferences.
    SaveManager::DeleteAll(*b.storage);
    EXPECT_EQ(SaveManager::GetHintCount(*a.storage), 4);
    EXPECT_FALSE(SaveManager::GetPpAccepted(*b.storage));
}

// A save handed to the writer is written as the storage stood when it was handed over: the
// writer's thread reads nothing of the storage, so a change that follows does not reach it.
TEST(CatalogStorages, AWriteHandedOverKeepsTheSettingsItWasHandedWith) {
    TempFolder root;
    ASSERT_FALSE(root.Path().empty());
    Game game(root, "game", "Before");
    std::mutex mutex;
    std::condition_variable released;
    bool go = false;
    // Holds the writer's thread until the settings below have changed.
    game.writer->Write(game.folder + "/hold", [&]() -> std::optional<std::vector<uint8_t>> {
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return go; });
        return std::vector<uint8_t>{1};
    });
    ASSERT_TRUE(FileManager::SaveState(*game.storage, {"1", {true}}, "1"));
    game.storage->SetCodecSettings({.libraryName = "After"});
    game.storage->SetDataFolder(root / "elsewhere");
    {
        std::lock_guard lock(mutex);
        go = true;
    }
    released.notify_all();
    game.writer->Flush();
    EXPECT_EQ(ReadAll(game.folder + "/coloringStateData1"), SaveDataCodec::Encode({"1", {true}}, "Before"));
    EXPECT_FALSE(fs::exists(root / "elsewhere"));
}

// Components find the storage the app handed to the engine; an engine without one gets a fresh
// one (logged) rather than none.
TEST(CatalogStorages, TheEngineHandsOutTheStorageItWasGiven) {
    EXPECT_EQ(FindStorage(), nullptr);
    EXPECT_THROW(Storage(), std::logic_error) << "no engine at all";
    {
        Engine engine;
        const auto given = std::make_shared<CatalogStorage>();
        ProvideService(given);
        EXPECT_EQ(&Storage(), given.get());
    }
    Engine engine;
    Log::ScopedCapture log;
    CatalogStorage& fresh = Storage();
    EXPECT_EQ(&Storage(), &fresh);
    EXPECT_EQ(fresh.DataFolder(), ".");
    EXPECT_TRUE(log.Contains("no catalog storage"));
}

}  // namespace
}  // namespace hueleaf::testing
