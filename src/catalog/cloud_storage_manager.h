// CloudStorageManager: fetches the catalog file, a picture's drawing and its white image from the
// cloud file store (CloudStoreService) straight into the data folder.
//
//   catalog        "colorings/info.json" of the bucket                 -> FileManager::PathJSON()
//   drawing        bucket URL + "colorings/svg/" + id + ".svg"        -> PathSVG() + id
//   white image    bucket URL + "colorings/png_white/" + id + ".png"  -> PathWhitePNG() + id
//
// The menu scene carries it. A second copy, made while the first still lives, removes its own
// object when it is created; the component does not survive a scene load, and the copy of a newly
// loaded menu becomes Instance() again.
//
// Each kind of file has a size cap (`caps`, which the scene sets), and a file must pass a check of
// its kind before it replaces the local one: the catalog must parse as a catalog listing at least
// one picture, a drawing must import (a white image has its cap alone). The checks run on
// the store's download threads, on the downloaded file alone. A file that breaks either is
// refused and removed, and the local file kept from before stays as it was (the catalog manager
// then parses that one).
//
// The catalog is asked for conditionally: the ETag and Last-Modified of the answer that brought
// the kept catalog are stored beside it (FileManager::PathJSONValidators(), with the kept file's
// size), and sent again; a 304 keeps the catalog as it is, which counts as a catalog that arrived.
//
// Every request calls its callback exactly once: inside the call when the device is offline (a
// bucket on the device, file://, is reachable offline) or the id cannot name a file, otherwise on
// the main thread when the download ends, true when the file arrived whole. A request keeps only
// its own id and callback: one still running when the menu scene is unloaded completes, and its
// callback runs, with the component gone. Nothing is retried or timed out here; the store gives
// up on a stalled transfer.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/object.h"
#include "platform/cloud_store.h"

namespace hueleaf {

// The most bytes each kind of download may have.
struct DownloadCaps {
    uint64_t catalogBytes = 8u << 20;
    uint64_t drawingBytes = 16u << 20;
    uint64_t whiteImageBytes = 8u << 20;
};

class CloudStorageManager : public Component {
  public:
    using Callback = std::function<void(bool)>;
    // The catalog's: whether the file arrived, and whether the store answered at all (offline,
    // or with no connection to the host, false: the menu then says there is no connection).
    using CatalogCallback = std::function<void(bool success, bool answered)>;

    DownloadCaps caps;  // set by the scene

    // Why a downloaded file at `path` cannot serve as what it claims to be, or empty when it can.
    // Safe on any thread: each reads that one file and nothing else.
    static std::string CheckCatalogFile(const std::string& path);
    static std::string CheckDrawingFile(const std::string& path);

    // The live component, or null.
    static CloudStorageManager* Instance();

    void Awake() override;

    // Downloads the catalog over the local catalog file, logging its progress as warnings.
    void DownloadJSONInfo(CatalogCallback callback);
    // Downloads one drawing; on success sets its downloaded flag before the callback runs.
    void DownloadSVG(const std::string& id, Callback callback);
    // Downloads one white image; its downloaded flag is the caller's to set.
    void DownloadPNG(const std::string& id, Callback callback);
    // Downloads a new version of a picture's drawing (`drawing`) or white image to the update
    // path of its kind (FileManager::PathUpdateSVG/PNG), with the same cap and check, and no flag
    // set. For a drawing, `parts` gets its number of parts, counted as the colouring scene counts
    // them, before the callback runs.
    // The file is asked for with "?v=<version>" after its path, so a cache in front of the bucket
    // that still holds the old file does not answer for the new one.
    void DownloadUpdate(const std::string& id, int32_t version, bool drawing,
                        std::shared_ptr<std::atomic<int64_t>> parts, Callback callback);

    // The validators to send for the kept catalog: none when there is no catalog, no record, or
    // a record of a catalog of another size (the file was changed behind the record's back).
    static DownloadRules CatalogValidators();
    // Keeps the validators of the answer that brought the catalog now at PathJSON().
    static void KeepCatalogValidators(const DownloadOutcome& outcome);

  private:
    static bool InternetReachable();
    // Starts the download of bucket URL + `remotePath` to `localPath`, or fails at once.
    static void DownloadPicturePart(const std::string& id, const std::string& remotePath,
                                    const std::string& localPath, DownloadRules rules,
                                    std::function<void(bool)> done);
};

}  // namespace hueleaf
