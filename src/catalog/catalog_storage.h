// CatalogStorage: where the catalog keeps what outlives a run, for one game (or one tool, or one
// test): the data folder and the downloads' folder, the background writer of progress and images,
// the preference store, and the settings of the progress codec and the image builder.
//
// FileManager, SaveManager and ImageBuilder are static and stateless: each operation takes the
// storage it works on. The app makes one storage before scene 0 and hands it to the engine
// (ProvideService), as it does the game session; components reach it with Storage().
//
//     auto storage = std::make_shared<CatalogStorage>(CatalogStorageSettings{.dataFolder = dir});
//     storage->SetStore(SqlitePreferenceStore::OpenInFolderOrMemory(dir));
//     const CatalogStorage::WriterScope writing(*storage, writer);
//     ProvideService(storage);                                    // once the engine runs
//     FileManager::SaveState(Storage(), record, id);              // a component
//
// The folders, the writer and the store are set on the main thread, at start (a test may change
// them between its steps); what the background writer's thread needs of them is copied into each
// write when it is handed over, so that thread reads nothing here.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "catalog/background_writer.h"
#include "catalog/image_builder.h"
#include "catalog/save_data.h"
#include "platform/preferences.h"

namespace hueleaf {

struct CatalogStorageSettings {
    // The app's writable persistent folder (trailing '/' dropped); empty: the working folder.
    std::string dataFolder;
    // Where downloads go, files the game fetches again when they are gone; empty: the data folder.
    std::string cacheFolder;
    SaveDataCodecSettings codec;  // how progress files are written
    ImageBuilderSettings image;   // how thumbnails and finished pictures are rendered
};

class CatalogStorage {
  public:
    // The working folder, no writer, and an in-memory store until one is set.
    CatalogStorage() : CatalogStorage(CatalogStorageSettings{}) {}
    explicit CatalogStorage(CatalogStorageSettings settings);
    CatalogStorage(const CatalogStorage&) = delete;
    CatalogStorage& operator=(const CatalogStorage&) = delete;

    // The data folder without a trailing '/' (the root is ""; no folder is ".").
    std::string DataFolder() const;
    void SetDataFolder(std::string folder);
    // The downloads' folder: the one set, else the data folder.
    std::string CacheFolder() const;
    void SetCacheFolder(std::string folder);

    // The writer of progress files, current-state images, colour orders and tessellation caches;
    // null: they are written at once, on the calling thread. Back to null before the writer goes.
    BackgroundWriter* Writer() const;
    void SetWriter(BackgroundWriter* writer);
    // Sets the writer for its lifetime, then back to none.
    struct WriterScope {
        WriterScope(CatalogStorage& storage, BackgroundWriter& writer) : storage_(storage) {
            storage_.SetWriter(&writer);
        }
        ~WriterScope() { storage_.SetWriter(nullptr); }
        WriterScope(const WriterScope&) = delete;
        WriterScope& operator=(const WriterScope&) = delete;

      private:
        CatalogStorage& storage_;
    };

    // The preference store. Until one is set (or after null was set) an in-memory store is used,
    // made at the first use with one warning.
    std::shared_ptr<IPreferenceStore> Store();
    void SetStore(std::shared_ptr<IPreferenceStore> store);

    SaveDataCodecSettings CodecSettings() const;
    void SetCodecSettings(SaveDataCodecSettings settings);
    ImageBuilderSettings ImageSettings() const;
    void SetImageSettings(const ImageBuilderSettings& settings);

  private:
    mutable std::mutex mutex_;  // guards every field: tests set them while a writer may run
    std::string dataFolder_;
    std::string cacheFolder_;  // empty: the data folder
    BackgroundWriter* writer_ = nullptr;
    std::shared_ptr<IPreferenceStore> store_;
    SaveDataCodecSettings codec_;
    ImageBuilderSettings image_;
};

// The running engine's storage, or null (no engine, or none was provided).
CatalogStorage* FindStorage();
// The running engine's storage. An engine without one gets a fresh one (the working folder, an
// in-memory store) with a warning, so game code always has one while an engine runs; with no
// engine at all this throws std::logic_error (a hook or sequence that throws is logged and ends).
CatalogStorage& Storage();

}  // namespace hueleaf
