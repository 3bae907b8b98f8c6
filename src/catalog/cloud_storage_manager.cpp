#include "catalog/cloud_storage_manager.h"

#include <utility>

#include "catalog/file_manager.h"
#include "catalog/save_manager.h"
#include "platform/application.h"
#include "platform/cloud_store.h"
#include "platform/log.h"
#include "session/game_session.h"

namespace hueleaf {

CloudStorageManager* CloudStorageManager::Instance() {
    const GameSession* session = FindSession();
    return session ? session->singletons.cloudStorage.get() : nullptr;
}

void CloudStorageManager::Awake() {
    Handle<CloudStorageManager>& instance = Session().singletons.cloudStorage;
    if (instance && instance.get() != this) {
        Destroy(&gameObject());
        return;
    }
    instance = this;
}

bool CloudStorageManager::InternetReachable() {
    return CloudStoreService::Get().IsLocal() ||
           Application::InternetReachability() != NetworkReachability::NotReachable;
}

void CloudStorageManager::DownloadJSONInfo(CatalogCallback callback) {
    if (!InternetReachable()) {
        Log::Warning("Internet connection error");
        if (callback) callback(false, false);
        return;
    }
    Log::Warning("Try download JSON...");
    CloudStoreService::Get().DownloadPath("colorings/info.json", FileManager::PathJSON(),
                                          [callback = std::move(callback)](const DownloadOutcome& outcome) {
                                              if (!outcome.Succeeded()) {
                                                  Log::Warning(std::string("Json download error:\nStatus:") +
                                                               DownloadOutcome::StatusName(outcome.status) +
                                                               "\nMessage:" + outcome.message);
                                                  if (callback) callback(false, outcome.answered);
                                                  return;
                                              }
                                              Log::Warning("JSON file downloaded.");
                                              if (callback) callback(true, true);
                                          });
}

void CloudStorageManager::DownloadSVG(const std::string& id, Callback callback) {
    DownloadPicturePart(id, "colorings/svg/" + id + ".svg", FileManager::PathSVG() + id,
                        [id, callback = std::move(callback)](bool success) {
                            if (success) SaveManager::SetSvgDownloaded(id, true);
                            if (callback) callback(success);
                        });
}

void CloudStorageManager::DownloadPNG(const std::string& id, Callback callback) {
    DownloadPicturePart(id, "colorings/png_white/" + id + ".png", FileManager::PathWhitePNG() + id,
                        [callback = std::move(callback)](bool success) {
                            if (callback) callback(success);
                        });
}

void CloudStorageManager::DownloadPicturePart(const std::string& id, const std::string& remotePath,
                                              const std::string& localPath, std::function<void(bool)> done) {
    if (!InternetReachable()) {
        done(false);
        return;
    }
    if (!FileManager::IsValidId(id)) {
        Log::Warning("Cloud download: \"" + id + "\" cannot name a picture's file; " + remotePath +
                     " is not downloaded");
        done(false);
        return;
    }
    ICloudStore& store = CloudStoreService::Get();
    store.DownloadUrl(
        store.BucketUrl() + remotePath, localPath,
        [done = std::move(done)](const DownloadOutcome& outcome) { done(outcome.Succeeded()); });
}

}  // namespace hueleaf
