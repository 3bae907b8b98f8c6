#include "catalog/cloud_storage_manager.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>

#include "catalog/catalog_records.h"
#include "catalog/file_manager.h"
#include "catalog/picture_loader.h"
#include "catalog/save_manager.h"
#include "platform/application.h"
#include "platform/cloud_store.h"
#include "platform/log.h"
#include "session/game_session.h"

namespace hueleaf {

namespace {

// The whole of the file at `path`, or none when it cannot be read.
std::optional<std::string> ReadDownloaded(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return std::nullopt;
    return text;
}

}  // namespace

std::string CloudStorageManager::CheckCatalogFile(const std::string& path) {
    const std::optional<std::string> text = ReadDownloaded(path);
    if (!text) return "the downloaded catalog cannot be read";
    std::string_view json = *text;
    if (json.starts_with("\xEF\xBB\xBF")) json.remove_prefix(3);  // as the catalog's reader skips it
    const std::optional<ColoringPack> pack = ColoringPack::FromJson(json);
    if (!pack) return "not a catalog (" + std::to_string(text->size()) + " bytes)";
    if (!pack->IsUsable()) return "a catalog that lists no pictures";
    return {};
}

std::string CloudStorageManager::CheckDrawingFile(const std::string& path) {
    // The import alone: enough to tell a cut or foreign file from a drawing, at a fraction of a
    // whole load's cost (the tessellation waits for the picture to be shown).
    const std::optional<std::string> text = ReadDownloaded(path);
    if (!text) return "the downloaded drawing cannot be read";
    const SvgImportResult imported = ImportSvg(*text, ColoringImportSettings());
    if (!imported.ok) return "not a drawing that imports: " + imported.error;
    return {};
}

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
    // Only a file that reads as a catalog replaces the one kept: an answer that is not one (a
    // captive portal's page, an empty or cut body) leaves the pictures the menu has.
    CloudStoreService::Get().DownloadPath(
        "colorings/info.json", FileManager::PathJSON(),
        [callback = std::move(callback)](const DownloadOutcome& outcome) {
            if (!outcome.Succeeded()) {
                Log::Warning(std::string("Json download error:\nStatus:") +
                             DownloadOutcome::StatusName(outcome.status) + "\nMessage:" + outcome.message);
                if (callback) callback(false, outcome.answered);
                return;
            }
            Log::Warning("JSON file downloaded.");
            if (callback) callback(true, true);
        },
        DownloadRules{caps.catalogBytes, CheckCatalogFile});
}

void CloudStorageManager::DownloadSVG(const std::string& id, Callback callback) {
    // A drawing is flagged downloaded only once it imports: a cut one is asked for again.
    DownloadPicturePart(id, "colorings/svg/" + id + ".svg", FileManager::PathSVG() + id,
                        DownloadRules{caps.drawingBytes, CheckDrawingFile},
                        [id, callback = std::move(callback)](bool success) {
                            if (success) SaveManager::SetSvgDownloaded(id, true);
                            if (callback) callback(success);
                        });
}

void CloudStorageManager::DownloadPNG(const std::string& id, Callback callback) {
    DownloadPicturePart(id, "colorings/png_white/" + id + ".png", FileManager::PathWhitePNG() + id,
                        DownloadRules{caps.whiteImageBytes, nullptr},
                        [callback = std::move(callback)](bool success) {
                            if (callback) callback(success);
                        });
}

void CloudStorageManager::DownloadPicturePart(const std::string& id, const std::string& remotePath,
                                              const std::string& localPath, DownloadRules rules,
                                              std::function<void(bool)> done) {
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
        [done = std::move(done)](const DownloadOutcome& outcome) { done(outcome.Succeeded()); },
        std::move(rules));
}

}  // namespace hueleaf
