/*
 * Downloads the catalog, the drawings and the white images through the cloud store and reports
 * each result to a callback. A request first tests the connection, then hands the store a
 * destination, a size cap and, for catalogs and drawings, a check of the content. The catalog's
 * server validators are kept in a file of their own, so that the next request can be answered with
 * "unchanged". Picture files share DownloadPicturePart, and updates go to paths of their own,
 * apart from the files of a first download.
 */
#include "catalog/cloud_storage_manager.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "catalog/catalog_records.h"
#include "catalog/catalog_storage.h"
#include "catalog/file_manager.h"
#include "catalog/picture_loader.h"
#include "catalog/save_manager.h"
#include "platform/application.h"
#include "platform/cloud_store.h"
#include "platform/files.h"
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

// The size of the regular file at `path` (a link is not followed), or none.
std::optional<uint64_t> OwnFileSize(const std::string& path) {
    std::error_code ec;
    // Describes a link itself, so a link fails the type test below. The test has to come before
    // file_size, which would follow the link and measure its target.
    const auto status = std::filesystem::symlink_status(path, ec);
    if (ec || status.type() != std::filesystem::file_type::regular) return std::nullopt;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) return std::nullopt;
    return static_cast<uint64_t>(size);
}

}  // namespace

// The text returned is the reason for refusing the file; an empty one accepts it. The drawing
// checks follow the same rule.
std::string CloudStorageManager::CheckCatalogFile(const std::string& path) {
    const std::optional<std::string> text = ReadDownloaded(path);
    if (!text) return "the downloaded catalog cannot be read";
    std::string_view json = *text;
    if (json.starts_with("\xEF\xBB\xBF")) json.remove_prefix(3);  // as the catalog's reader skips it
    const std::optional<ColoringPack> pack = ColoringPack::FromJson(json);
    if (!pack) return "not a catalog (" + std::to_string(text->size()) + " bytes)";
    // Text such as {"colorings": []} is valid and gives a pack, so it has to be refused
    // separately, or an empty list would replace the kept pictures.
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
    // The first instance stays registered: a later one destroys its own game object and returns
    // before it can take the place.
    if (instance && instance.get() != this) {
        Destroy(&gameObject());
        return;
    }
    instance = this;
}

bool CloudStorageManager::InternetReachable() {
    // A local store needs no network, so it counts as reachable whatever the device reports.
    return CloudStoreService::Get().IsLocal() ||
           Application::InternetReachability() != NetworkReachability::NotReachable;
}

// The callback's first flag tells whether a usable catalog is in place, the second whether
// anything answered. Offline gives (false, false), before this method returns; a failed download
// passes on outcome.answered; a new or unchanged catalog gives (true, true).
void CloudStorageManager::DownloadJSONInfo(CatalogCallback callback) {
    if (!InternetReachable()) {
        Log::Warning("Internet connection error");
        if (callback) callback(false, false);
        return;
    }
    Log::Warning("Try download JSON...");
    // Only a file that reads as a catalog replaces the one kept: an answer that is not one (a
    // captive portal's page, an empty or cut body) leaves the pictures the menu has.
    DownloadRules rules = CatalogValidators();
    rules.maxBytes = caps.catalogBytes;
    rules.check = CheckCatalogFile;
    CloudStoreService::Get().DownloadPath(
        "colorings/info.json", FileManager::PathJSON(Storage()),
        [callback = std::move(callback)](const DownloadOutcome& outcome) {
            if (!outcome.Succeeded()) {
                Log::Warning(std::string("Json download error:\nStatus:") +
                             DownloadOutcome::StatusName(outcome.status) + "\nMessage:" + outcome.message);
                if (callback) callback(false, outcome.answered);
                return;
            }
            // No new file came, so the kept catalog and its validators still belong together and
            // neither is rewritten.
            if (outcome.notModified) {
                Log::Info("Catalog: unchanged on the server (304); the kept catalog is used");
            } else {
                Log::Warning("JSON file downloaded.");
                // Has to follow the download, since it records the size of the catalog now on
                // disk.
                KeepCatalogValidators(outcome);
            }
            if (callback) callback(true, true);
        },
        std::move(rules));
}

// Gives the validators for a conditional request, but only when the kept catalog is a regular file
// of the size recorded with them. If the record says 5120 bytes and the file has 4096, the rules
// come back empty and the whole catalog is fetched. Without this tie an "unchanged" answer could
// leave the game with a missing or cut catalog.
DownloadRules CloudStorageManager::CatalogValidators() {
    DownloadRules rules;
    const std::optional<uint64_t> size = OwnFileSize(FileManager::PathJSON(Storage()));
    if (!size) return rules;
    const std::optional<std::string> text =
        Files::ReadText(FileManager::PathJSONValidators(Storage()), FileReadOptions{.followLinks = false});
    if (!text) return rules;
    const nlohmann::json record = nlohmann::json::parse(*text, nullptr, false);
    // A record that does not parse is a discarded value, not an object, so it ends here as well.
    // The object test comes first because value() throws on other types. A missing "bytes" reads
    // as 0, which differs from the size of a catalog with content.
    if (!record.is_object() || record.value("bytes", uint64_t{0}) != *size) return rules;
    const auto field = [&record](const char* name) {
        const auto it = record.find(name);
        return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    // Either field may be empty, since a record is kept when the server sent just one of the two.
    rules.ifNoneMatch = field("etag");
    rules.ifModifiedSince = field("lastModified");
    return rules;
}

void CloudStorageManager::KeepCatalogValidators(const DownloadOutcome& outcome) {
    const std::optional<uint64_t> size = OwnFileSize(FileManager::PathJSON(Storage()));
    // One validator is enough to keep a record. With neither, the old record is removed, so that
    // validators of an earlier catalog are not sent for this one if the sizes happen to match.
    if (!size || (outcome.etag.empty() && outcome.lastModified.empty())) {
        Files::Remove(FileManager::PathJSONValidators(Storage()));
        return;
    }
    const nlohmann::json record = {
        {"etag", outcome.etag}, {"lastModified", outcome.lastModified}, {"bytes", *size}};
    Files::WriteAtomic(FileManager::PathJSONValidators(Storage()), record.dump());
}

void CloudStorageManager::DownloadSVG(const std::string& id, Callback callback) {
    // A drawing is flagged downloaded only once it imports: a cut one is asked for again.
    DownloadPicturePart(id, "colorings/svg/" + id + ".svg", FileManager::PathSVG(Storage()) + id,
                        DownloadRules{caps.drawingBytes, CheckDrawingFile},
                        [id, callback = std::move(callback)](bool success) {
                            // With no engine left the flag stays unset: the drawing is fetched again.
                            CatalogStorage* storage = FindStorage();
                            // Uses FindStorage because Storage() throws when no engine runs. The
                            // flag is set before the callback, which therefore finds the picture
                            // already marked.
                            if (success && storage) SaveManager::SetSvgDownloaded(*storage, id, true);
                            if (callback) callback(success);
                        });
}

void CloudStorageManager::DownloadPNG(const std::string& id, Callback callback) {
    // Only the size is limited here: a white image has no content check, and no downloaded flag is
    // set for it.
    DownloadPicturePart(id, "colorings/png_white/" + id + ".png", FileManager::PathWhitePNG(Storage()) + id,
                        DownloadRules{caps.whiteImageBytes, nullptr},
                        [callback = std::move(callback)](bool success) {
                            if (callback) callback(success);
                        });
}

// Fetches one file of a newer version, the drawing or the white image, to its update path. `parts`
// is written only for a drawing that loads, so it is worth reading only after the callback reports
// success; it may be null.
void CloudStorageManager::DownloadUpdate(const std::string& id, int32_t version, bool drawing,
                                         std::shared_ptr<std::atomic<int64_t>> parts, Callback callback) {
    // DownloadPicturePart calls its `done` without testing it, and calling an empty std::function
    // throws, so an absent callback is caught here.
    auto done = [callback = std::move(callback)](bool success) {
        if (callback) callback(success);
    };
    if (!drawing) {
        DownloadRules rules{caps.whiteImageBytes, nullptr};
        // Version 3 gives "?v=3", which sets the request apart from one for an earlier version of
        // the same picture.
        rules.query = "?v=" + std::to_string(version);
        DownloadPicturePart(id, "colorings/png_white/" + id + ".png",
                            FileManager::PathUpdatePNG(Storage()) + id, std::move(rules), std::move(done));
        return;
    }
    // The whole load, as the colouring scene makes it: the number of parts decides whether the
    // kept progress still fits the drawing. On the store's thread, off the frame.
    auto check = [id, parts](const std::string& path) -> std::string {
        const PictureLoadResult picture = LoadPicture(ReadDownloaded(path), {.name = "Picture " + id});
        if (!picture.Imported()) return "not a drawing that loads: " + picture.error;
        // Atomic because the check runs on the store's thread. The lambda's copy of the shared
        // pointer keeps the counter alive until the download is over, even if the caller has let
        // it go.
        if (parts) parts->store(static_cast<int64_t>(picture.GeometryCount()));
        return {};
    };
    DownloadRules rules{caps.drawingBytes, std::move(check)};
    rules.query = "?v=" + std::to_string(version);
    DownloadPicturePart(id, "colorings/svg/" + id + ".svg", FileManager::PathUpdateSVG(Storage()) + id,
                        std::move(rules), std::move(done));
}

// Each path either calls `done` or hands it to the store, so `done` must not be empty. The two
// refusals call it before this method returns, so a caller has to be ready for its callback at
// once.
void CloudStorageManager::DownloadPicturePart(const std::string& id, const std::string& remotePath,
                                              const std::string& localPath, DownloadRules rules,
                                              std::function<void(bool)> done) {
    if (!InternetReachable()) {
        done(false);
        return;
    }
    // The id is part of both the remote and the local path. The callers have already built them,
    // so this is the last point to refuse it before a file is requested.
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
