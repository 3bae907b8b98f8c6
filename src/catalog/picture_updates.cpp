/*
 * Finds pictures whose catalog version is ahead of the recorded one, has their files fetched and
 * swaps them in once all have arrived. Check opens one entry per picture in the shared state and
 * hands a callback to each download; the callbacks lead to Ended, which counts them down and
 * passes a complete set to Install. The entry is also the mark that keeps a later Check from
 * asking twice, so it is erased on success and failure alike. The recorded version moves last,
 * after the files, so an update that stops early is still seen as due.
 */
#include "catalog/picture_updates.h"

#include <atomic>
#include <utility>

#include "catalog/catalog_storage.h"
#include "catalog/cloud_storage_manager.h"
#include "catalog/file_manager.h"
#include "catalog/save_manager.h"
#include "platform/log.h"
#include "session/game_session.h"

namespace hueleaf {

struct PictureUpdates::State {
    struct Update {
        std::shared_ptr<ColoringItem> item;
        int32_t version = 1;
        int pending = 0;  // downloads not ended yet
        bool failed = false;
        bool drawing = false;  // a new drawing was asked for
        // Handed to the drawing's download to take the part count. While it is still -1 it equals
        // no record's flag count, so progress is not kept on an uncounted drawing.
        std::shared_ptr<std::atomic<int64_t>> parts = std::make_shared<std::atomic<int64_t>>(-1);
    };
    std::map<std::string, Update> underWay;  // by id
    Refreshed refreshed;
};

PictureUpdates::PictureUpdates() : state_(std::make_shared<State>()) {}

size_t PictureUpdates::UnderWay() const {
    return state_->underWay.size();
}

void PictureUpdates::Check(CatalogStorage& storage, const std::vector<std::shared_ptr<ColoringItem>>& items,
                           Refreshed refreshed) {
    // Replaces the callback for updates already under way too: Install reads it when a picture is
    // finished, not when its download began.
    state_->refreshed = std::move(refreshed);
    CloudStorageManager* cloud = CloudStorageManager::Instance();
    const GameSession* session = FindSession();
    for (const std::shared_ptr<ColoringItem>& item : items) {
        if (!item || !FileManager::IsValidId(item->data.id)) continue;
        const std::string& id = item->data.id;
        const int32_t kept = SaveManager::GetDrawingVersion(storage, id);
        // With version 2 kept, a catalog version of 2 is passed over and 3 goes on. A version that
        // rises again during a fetch waits until the entry is gone.
        if (item->data.version <= kept || state_->underWay.count(id)) continue;
        const bool hasSvg = FileManager::IsSvgAvailable(storage, id);
        const bool hasPng = FileManager::IsPngAvailable(storage, id);
        // Needs no download, so it is settled ahead of the test for the cloud manager.
        if (!hasSvg && !hasPng) {
            SaveManager::SetDrawingVersion(storage, id, item->data.version);
            continue;
        }
        if (!cloud) return;
        if (session && session->picture.currentColoringItem &&
            session->picture.currentColoringItem->data.id == id) {
            continue;  // not under the player's taps; the next check takes it
        }
        Log::Info("Picture " + id + ": version " + std::to_string(item->data.version) + " replaces version " +
                  std::to_string(kept) + "; its files are fetched again");
        State::Update& update = state_->underWay[id];
        update.item = item;
        update.version = item->data.version;
        // Both downloads are counted before either starts. Counted one by one, a first download
        // that ends inside its call would bring the count to 0 and close the update without the
        // second.
        update.pending = (hasSvg ? 1 : 0) + (hasPng ? 1 : 0);
        update.drawing = hasSvg;
        const std::shared_ptr<std::atomic<int64_t>> parts = update.parts;
        const std::weak_ptr<State> weak = state_;
        // Offline, each ends inside its call; `update` may be gone after the first.
        const int32_t version = item->data.version;
        if (hasPng)
            cloud->DownloadUpdate(id, version, false, nullptr, [weak, id](bool ok) { Ended(weak, id, ok); });
        if (hasSvg)
            cloud->DownloadUpdate(id, version, true, parts, [weak, id](bool ok) { Ended(weak, id, ok); });
    }
}

void PictureUpdates::Ended(const std::weak_ptr<State>& weak, const std::string& id, bool success) {
    const std::shared_ptr<State> state = weak.lock();
    if (!state) return;
    const auto it = state->underWay.find(id);
    if (it == state->underWay.end()) return;
    State::Update& update = it->second;
    // A failure does not close the entry while the other download runs. With two pending, a failed
    // white image leaves 1 and returns; the drawing then brings it to 0, and the failure is acted
    // on here even if the drawing arrived.
    if (!success) update.failed = true;
    if (--update.pending > 0) return;
    if (update.failed) {
        Log::Warning("Picture " + id + ": version " + std::to_string(update.version) +
                     " did not arrive whole; the kept files stay, and it is asked for again later");
        state->underWay.erase(it);
        return;
    }
    Install(*state, id);
}

void PictureUpdates::Install(State& state, const std::string& id) {
    const auto it = state.underWay.find(id);
    // Taken out of the map first, so each return below leaves the picture free for the next Check,
    // and `refreshed` may itself start one.
    const State::Update update = std::move(it->second);
    state.underWay.erase(it);
    const GameSession* session = FindSession();
    // Asked again because the player may have opened the picture while its files were being
    // fetched.
    if (session && session->picture.currentColoringItem &&
        session->picture.currentColoringItem->data.id == id) {
        Log::Info("Picture " + id + " is being coloured; its new version waits for the next check");
        return;
    }
    // The running engine's: the manager that owns the updates lives in it.
    CatalogStorage* found = FindStorage();
    if (!found) return;
    CatalogStorage& storage = *found;
    const std::string version = std::to_string(update.version);
    if (update.drawing) {
        const std::optional<SaveData> progress = FileManager::LoadState(storage, id);
        const int64_t parts = update.parts->load();
        if (progress && static_cast<int64_t>(progress->filledColors.size()) != parts) {
            // The name carries the version still on record, the one the progress was made with:
            // going from 2 to 3 it is "v2". This must therefore run before SetDrawingVersion
            // below.
            const std::vector<std::string> moved = FileManager::MoveProgressAside(
                storage, id, "v" + std::to_string(SaveManager::GetDrawingVersion(storage, id)));
            Log::Warning("Picture " + id + ": version " + version + " has " + std::to_string(parts) +
                         " parts, the progress had " + std::to_string(progress->filledColors.size()) +
                         "; the progress was moved aside" + (moved.empty() ? "" : " to " + moved.front()) +
                         " and the picture starts afresh");
        } else {
            // The same parts: the progress stands; its thumbnail is drawn again from the new drawing.
            if (progress) Log::Info("Picture " + id + ": version " + version + " keeps the progress");
            FileManager::DeleteCurrentTexture(storage, id);
        }
    }
    if (!FileManager::InstallUpdate(storage, id)) return;
    // Recorded only after the files are in place; the other way round, a failed installation would
    // look up to date and not be asked for again.
    SaveManager::SetDrawingVersion(storage, id, update.version);
    if (update.drawing) SaveManager::SetSvgDownloaded(storage, id, true);
    // The item's text and thumbnails stem from the replaced files, so they are dropped before
    // `refreshed` hands the item on.
    update.item->textAsset.reset();
    update.item->ReleaseThumbnails();
    Log::Info("Picture " + id + ": version " + version + " is in place");
    if (state.refreshed) state.refreshed(update.item);
}

}  // namespace hueleaf
