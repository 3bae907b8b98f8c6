/*
 * Keeps the catalog's folders, writer, preference store and settings behind one mutex, and finds
 * or starts the storage of the running engine. Getters return copies made under the lock, so a
 * caller's value does not change when a setter runs later; the writer is a bare pointer that this
 * class does not own. FindStorage only looks, while Storage also creates and registers one.
 */
#include "catalog/catalog_storage.h"

#include <stdexcept>

#include "engine/engine.h"
#include "engine/services.h"
#include "platform/log.h"

namespace hueleaf {

namespace {

// Every path suffix starts with '/', so trailing ones go (the root becomes ""); no folder means
// the working folder.
std::string DataFolderPath(std::string folder) {
    // Tested before the loop because an empty result of the loop means the root: "/" ends as "",
    // so adding "/x" gives "/x", whereas no folder has to give ".".
    if (folder.empty()) return ".";
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    return folder;
}

// Keeps one '/' for the root, unlike the data folder's path, because an empty cache folder means
// "not set" and would send downloads to the data folder. "/tmp/dl//" becomes "/tmp/dl" and "/"
// stays.
std::string CacheFolderPath(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

}  // namespace

CatalogStorage::CatalogStorage(CatalogStorageSettings settings)
    : dataFolder_(DataFolderPath(std::move(settings.dataFolder))),
      cacheFolder_(CacheFolderPath(std::move(settings.cacheFolder))),
      codec_(std::move(settings.codec)),
      image_(settings.image) {}

std::string CatalogStorage::DataFolder() const {
    std::lock_guard lock(mutex_);
    return dataFolder_;
}

void CatalogStorage::SetDataFolder(std::string folder) {
    std::string path = DataFolderPath(std::move(folder));
    std::lock_guard lock(mutex_);
    dataFolder_ = std::move(path);
}

std::string CatalogStorage::CacheFolder() const {
    std::lock_guard lock(mutex_);
    // The fallback is chosen at each call, so with no cache folder set a later SetDataFolder moves
    // the downloads as well.
    return cacheFolder_.empty() ? dataFolder_ : cacheFolder_;
}

void CatalogStorage::SetCacheFolder(std::string folder) {
    std::string path = CacheFolderPath(std::move(folder));
    std::lock_guard lock(mutex_);
    cacheFolder_ = std::move(path);
}

BackgroundWriter* CatalogStorage::Writer() const {
    std::lock_guard lock(mutex_);
    return writer_;
}

void CatalogStorage::SetWriter(BackgroundWriter* writer) {
    std::lock_guard lock(mutex_);
    writer_ = writer;
}

std::shared_ptr<IPreferenceStore> CatalogStorage::Store() {
    std::lock_guard lock(mutex_);
    // Made and kept under the lock, so two first callers share one store. A store set later
    // replaces it, and nothing here carries the values over.
    if (!store_) {
        Log::Warning("No preference store was set: preferences are kept in memory for this run");
        store_ = std::make_shared<MemoryPreferenceStore>();
    }
    return store_;
}

void CatalogStorage::SetStore(std::shared_ptr<IPreferenceStore> store) {
    std::lock_guard lock(mutex_);
    store_ = std::move(store);
}

SaveDataCodecSettings CatalogStorage::CodecSettings() const {
    std::lock_guard lock(mutex_);
    return codec_;
}

void CatalogStorage::SetCodecSettings(SaveDataCodecSettings settings) {
    std::lock_guard lock(mutex_);
    codec_ = std::move(settings);
}

ImageBuilderSettings CatalogStorage::ImageSettings() const {
    std::lock_guard lock(mutex_);
    return image_;
}

void CatalogStorage::SetImageSettings(const ImageBuilderSettings& settings) {
    std::lock_guard lock(mutex_);
    image_ = settings;
}

CatalogStorage* FindStorage() {
    return FindService<CatalogStorage>();
}

CatalogStorage& Storage() {
    if (CatalogStorage* storage = FindStorage()) return *storage;
    if (!Engine::Current()) throw std::logic_error("the catalog storage is asked for with no engine running");
    Log::Warning("The engine has no catalog storage; starting one in the working folder");
    auto storage = std::make_shared<CatalogStorage>();
    // Registering it lets later calls find this same storage instead of starting another.
    ProvideService(storage);
    return *storage;
}

}  // namespace hueleaf
