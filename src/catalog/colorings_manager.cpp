#include "catalog/colorings_manager.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "catalog/catalog_menu.h"
#include "catalog/catalog_storage.h"
#include "catalog/cloud_storage_manager.h"
#include "catalog/file_manager.h"
#include "catalog/own_pictures.h"
#include "catalog/save_manager.h"
#include "platform/application.h"
#include "platform/log.h"
#include "session/game_session.h"

namespace hueleaf {

namespace {

// The menu as the catalog sees it, or null when there is none (or it is gone).
CatalogMenu* Menu() {
    const GameSession* session = FindSession();
    return session ? session->singletons.Menu() : nullptr;
}

// A white image that arrived after the manager that asked for it was gone: flagged in the running
// engine's storage; with no engine left the flag stays unset, so the image is fetched again.
void MarkPngDownloaded(const std::string& id) {
    if (CatalogStorage* storage = FindStorage()) {
        SaveManager::SetPngDownloaded(*storage, id, true);
    } else {
        Log::Info("Picture " + id + ": its white image arrived after the game stopped; it is fetched again");
    }
}

}  // namespace

ColoringsManager* ColoringsManager::Instance() {
    const GameSession* session = FindSession();
    return session ? session->singletons.catalog.get() : nullptr;
}

void ColoringsManager::Awake() {
    // A reference, so the assignment below writes the session's own handle.
    Handle<ColoringsManager>& instance = Session().singletons.catalog;
    if (instance && instance.get() != this) {
        Destroy(&gameObject());
        return;
    }
    instance = this;
    DontDestroyOnLoad(&gameObject());
}

void ColoringsManager::Start() {
    coloringItems.clear();
    if (isDebugItems) {
        LoadDebugData();
    } else {
        LoadColoringData();
    }
}

void ColoringsManager::LoadColoringData() {
    // A catalog kept from an earlier run is shown at once and the fetch refreshes it behind the
    // player's back; the loading indicator only shows while there is nothing to show.
    const bool keptShown = dataLoaded || KeptCatalogUsable();
    if (!keptShown) {
        if (CatalogMenu* menu = Menu()) menu->StartConnection();
    }
    // The fetch under way ends this load as well.
    if (catalogDownloading_) return;
    CloudStorageManager* cloud = CloudStorageManager::Instance();
    if (!cloud) {
        Log::Warning("Catalog: no cloud downloads in this scene; the catalog file kept here is used");
        catalogAnswered_ = true;  // no network was asked: what the kept file holds is the answer
        catalogEnded_ = true;
        if (CatalogMenu* menu = Menu()) menu->EndConnection();
        InitData();
        return;
    }
    catalogDownloading_ = true;
    cloud->DownloadJSONInfo([self = Handle<ColoringsManager>(this)](bool success, bool answered) {
        if (self) self->OnCatalogFetched(success, answered);
    });
    // Offline, the fetch has ended inside the call and the menu is built already.
    if (keptShown && !dataLoaded) InitData();
}

void ColoringsManager::OnCatalogFetched(bool success, bool answered) {
    catalogDownloading_ = false;
    catalogAnswered_ = answered;
    catalogEnded_ = true;
    if (!dataLoaded) {
        // Nothing was shown: the catalog is parsed from the file present now, a fresh one or the
        // one kept from an earlier run, or the menu says why there is none.
        if (CatalogMenu* menu = Menu()) menu->EndConnection();
        InitData();
        return;
    }
    if (!success) {
        Log::Info("Catalog: the catalog shown stays; the fresh one did not arrive");
        return;
    }
    if (!ReplaceCatalog()) return;
    if (CatalogMenu* menu = Menu()) menu->InitButtonsInCurrentCategory();
    CreateLoadQueue();
}

bool ColoringsManager::KeptCatalogUsable() const {
    if (!FileManager::JSONFileExists(Storage())) return false;
    const std::optional<ColoringPack> pack = ColoringPack::FromJson(FileManager::GetInfoJSON(Storage()));
    return pack && pack->IsUsable();
}

std::vector<std::shared_ptr<ColoringItem>> ColoringsManager::MakeItems(ColoringPack pack) const {
    // The player's own pictures come first: their category, "Мои", is the first tab when it
    // holds any. An entry that is as it was keeps its item (its thumbnails and marks).
    std::vector<ColoringItemData> own = OwnPictures::List(Storage());
    std::vector<std::shared_ptr<ColoringItem>> items;
    items.reserve(own.size() + pack.colorings.size());
    auto add = [&](ColoringItemData& data) {
        const auto same = std::find_if(coloringItems.begin(), coloringItems.end(), [&](const auto& item) {
            return item && item->data == data && std::find(items.begin(), items.end(), item) == items.end();
        });
        items.push_back(same != coloringItems.end() ? *same
                                                    : std::make_shared<ColoringItem>(std::move(data)));
    };
    for (ColoringItemData& data : own) add(data);
    for (ColoringItemData& data : pack.colorings) add(data);
    return items;
}

bool ColoringsManager::ReplaceCatalog() {
    if (!FileManager::JSONFileExists(Storage())) return false;
    std::optional<ColoringPack> pack = ColoringPack::FromJson(FileManager::GetInfoJSON(Storage()));
    if (!pack || !pack->IsUsable()) {
        Log::Warning("Catalog: the fresh " + FileManager::PathJSON(Storage()) +
                     " is no usable catalog; the one shown stays");
        return false;
    }
    std::vector<std::shared_ptr<ColoringItem>> items = MakeItems(std::move(*pack));
    if (items == coloringItems) return false;
    Log::Info("Catalog: a fresh catalog of " + std::to_string(items.size()) +
              " pictures replaces the one shown");
    coloringItems = std::move(items);
    return true;
}

void ColoringsManager::InitData() {
    if (!TryParseJsonData()) {
        // One message: the store answered but gave nothing usable (a 404, a refused redirect, an
        // empty or unreadable catalog), or nothing answered at all.
        if (CatalogMenu* menu = Menu()) {
            if (catalogAnswered_) {
                menu->JsonError();
            } else {
                menu->ConnectionError();
            }
        }
        return;
    }
    if (CatalogMenu* menu = Menu()) menu->InitButtonsInCurrentCategory();
    CreateLoadQueue();
}

void ColoringsManager::ShowCatalogState() {
    if (dataLoaded) return;
    if (catalogDownloading_) {
        if (CatalogMenu* menu = Menu()) menu->StartConnection();
    } else if (catalogEnded_) {
        InitData();  // the file is still unusable: the message again
    }
}

bool ColoringsManager::TryParseJsonData() {
    // Parsed once; a catalog fetched later in the run comes in through ReplaceCatalog().
    if (dataLoaded) return true;
    if (!FileManager::JSONFileExists(Storage())) return false;
    std::optional<ColoringPack> pack = ColoringPack::FromJson(FileManager::GetInfoJSON(Storage()));
    coloringItems.clear();
    // The mapping has said why.
    if (!pack) return false;
    if (!pack->IsUsable()) {
        Log::Warning("Catalog: " + FileManager::PathJSON(Storage()) + " lists no pictures");
        return false;
    }
    coloringItems = MakeItems(std::move(*pack));
    dataLoaded = true;
    if (CatalogMenu* menu = Menu()) menu->ClearErrors();
    return true;
}

void ColoringsManager::CreateLoadQueue() {
    CloudStorageManager* cloud = CloudStorageManager::Instance();
    if (!cloud) {
        Log::Warning("Catalog: no cloud downloads in this scene; missing pictures wait for the menu");
        return;
    }
    updates_.Check(Storage(), coloringItems, [](const std::shared_ptr<ColoringItem>&) {
        if (CatalogMenu* menu = Menu()) menu->UpdateButtons();
    });
    ++pass_;
    const uint64_t pass = pass_;
    pngLoadQueue.clear();
    svgLoadQueue.clear();
    svgRequested_.clear();
    if (LazyFiles()) {
        // Nothing is asked for by the pass itself: what failed in the last one may be asked for
        // again, the menu's pictures first.
        failedPng_.clear();
        failedSvg_.clear();
        const std::vector<std::string> wanted = wanted_;
        WantFiles(wanted);
        return;
    }
    const Handle<ColoringsManager> self = this;
    // Offline, completions run inside the calls below and may start drawings from this loop.
    for (size_t i = 0; i < coloringItems.size(); ++i) {
        const std::shared_ptr<ColoringItem> item = coloringItems[i];
        if (!item) continue;
        const std::string id = item->data.id;
        if (!FileManager::IsPngAvailable(Storage(), id)) {
            pngLoadQueue.push_back(id);
            const auto underWay = pngDownloads_.find(id);
            if (underWay != pngDownloads_.end()) {
                // Taken over from an earlier pass (or a second entry with this id): its end
                // counts for this pass.
                PngDownload& download = underWay->second;
                download.pass = pass;
                if (std::find(download.items.begin(), download.items.end(), item) == download.items.end())
                    download.items.push_back(item);
            } else {
                pngDownloads_[id] = PngDownload{pass, {item}};
                cloud->DownloadPNG(id, [self, id](bool success) {
                    if (self) {
                        self->OnPngDownloaded(id, success);
                    } else if (success) {
                        // The file is in place whoever asked for it.
                        MarkPngDownloaded(id);
                    }
                });
            }
        }
        if (!FileManager::IsSvgAvailable(Storage(), id)) svgLoadQueue.push_back(id);
        // A completion inside the loop may have run a pass of its own (through the menu).
        if (pass_ != pass) return;
    }
    if (!svgLoadQueue.empty()) {
        const std::string first = svgLoadQueue.front();
        svgLoadQueue.erase(svgLoadQueue.begin());
        StartSvgDownload(first);
    }
    CheckPngQueue();
}

void ColoringsManager::CheckPngQueue() {
    if (!pngLoadQueue.empty()) return;
    // The ids stay in the queue; copied, since a completion inside the loop may change it.
    const std::vector<std::string> waiting = svgLoadQueue;
    const uint64_t pass = pass_;
    for (const std::string& id : waiting) {
        if (pass_ != pass) return;
        StartSvgDownload(id);
    }
}

void ColoringsManager::StartSvgDownload(const std::string& id) {
    if (!svgRequested_.insert(id).second || svgDownloads_.count(id)) return;
    if (!CloudStorageManager::Instance()) return;
    svgDownloads_[id];
    LaunchSvgDownload(id);
}

void ColoringsManager::LaunchSvgDownload(const std::string& id) {
    CloudStorageManager* cloud = CloudStorageManager::Instance();
    if (!cloud) {
        OnSvgDownloaded(id, false);
        return;
    }
    if (LazyFiles()) ++lazyUnderWay_;
    // On success the downloads have set the drawing's flag already; a failed drawing is not marked
    // on the item: its button keeps the drawing's loading mark until a later pass (or a tap) gets it.
    cloud->DownloadSVG(id, [self = Handle<ColoringsManager>(this), id](bool success) {
        if (self) self->OnSvgDownloaded(id, success);
    });
}

void ColoringsManager::OnPngDownloaded(const std::string& id, bool success) {
    PngDownload download;
    if (const auto it = pngDownloads_.find(id); it != pngDownloads_.end()) {
        download = std::move(it->second);
        pngDownloads_.erase(it);
    }
    if (success) {
        SaveManager::SetPngDownloaded(Storage(), id, true);
    } else {
        // Kept for the rest of the run, even once a later pass gets the file.
        for (const auto& item : download.items) item->loadError = true;
    }
    const bool ofThisPass = download.pass == pass_;
    // One download serves every entry of the pass waiting on it.
    if (ofThisPass) std::erase(pngLoadQueue, id);
    if (CatalogMenu* menu = Menu()) menu->UpdateButtons();
    if (ofThisPass) CheckPngQueue();
}

void ColoringsManager::OnSvgDownloaded(const std::string& id, bool success) {
    std::vector<std::function<void(bool)>> waiting;
    if (const auto it = svgDownloads_.find(id); it != svgDownloads_.end()) {
        waiting = std::move(it->second);
        svgDownloads_.erase(it);
    }
    const bool lazy = LazyFiles();
    if (lazy) {
        if (lazyUnderWay_ > 0) --lazyUnderWay_;
        if (!success) failedSvg_.insert(id);
    }
    if (CatalogMenu* menu = Menu()) menu->UpdateButtons();
    const bool available = FileManager::IsSvgAvailable(Storage(), id);
    for (const auto& done : waiting)
        if (done) done(available);
    if (lazy) PumpLazyQueue();
}

void ColoringsManager::WantFiles(const std::vector<std::string>& ids) {
    if (isDebugItems || !LazyFiles()) return;
    wanted_ = ids;
    std::deque<LazyFile> queue;
    auto add = [&queue](bool drawing, const std::string& id) {
        LazyFile file{drawing, id};
        if (std::find(queue.begin(), queue.end(), file) == queue.end()) queue.push_back(std::move(file));
    };
    // The thumbnails first: they are what the grid shows; then the drawings a tap opens.
    for (const std::string& id : ids)
        if (!pngDownloads_.count(id) && !failedPng_.count(id) && !FileManager::IsPngAvailable(Storage(), id))
            add(false, id);
    for (const std::string& id : ids)
        if (!svgDownloads_.count(id) && !failedSvg_.count(id) && !FileManager::IsSvgAvailable(Storage(), id))
            add(true, id);
    // What was wanted before waits behind, while there is room.
    for (const LazyFile& file : lazyQueue_) {
        if (queue.size() >= kQueueLimit) break;
        add(file.drawing, file.id);
    }
    lazyQueue_ = std::move(queue);
    PumpLazyQueue();
}

void ColoringsManager::FetchDrawing(const std::string& id, std::function<void(bool)> done) {
    if (FileManager::IsSvgAvailable(Storage(), id)) {
        if (done) done(true);
        return;
    }
    if (isDebugItems || !CloudStorageManager::Instance()) {
        Log::Warning("Catalog: the drawing of picture " + id +
                     " is not on the device and cannot be downloaded here");
        if (done) done(false);
        return;
    }
    if (const auto it = svgDownloads_.find(id); it != svgDownloads_.end()) {
        it->second.push_back(std::move(done));
        return;
    }
    // Asked for by the player: ahead of any queue, and whatever failed before.
    svgRequested_.insert(id);
    failedSvg_.erase(id);
    svgDownloads_[id].push_back(std::move(done));
    LaunchSvgDownload(id);
}

void ColoringsManager::PumpLazyQueue() {
    // Offline, downloads end inside the calls below, and their ends pump again: this loop goes on.
    if (pumping_) return;
    pumping_ = true;
    while (lazyUnderWay_ < kParallelDownloads && !lazyQueue_.empty() && CloudStorageManager::Instance()) {
        const LazyFile file = std::move(lazyQueue_.front());
        lazyQueue_.pop_front();
        if (file.drawing) {
            if (svgDownloads_.count(file.id) || failedSvg_.count(file.id) ||
                FileManager::IsSvgAvailable(Storage(), file.id))
                continue;
            svgDownloads_[file.id];
            LaunchSvgDownload(file.id);
        } else {
            if (pngDownloads_.count(file.id) || failedPng_.count(file.id) ||
                FileManager::IsPngAvailable(Storage(), file.id))
                continue;
            StartLazyPng(file.id);
        }
    }
    pumping_ = false;
}

void ColoringsManager::StartLazyPng(const std::string& id) {
    pngDownloads_[id] = PngDownload{pass_, {}};
    ++lazyUnderWay_;
    CloudStorageManager::Instance()->DownloadPNG(id,
                                                 [self = Handle<ColoringsManager>(this), id](bool success) {
                                                     if (self) {
                                                         self->OnLazyPngDownloaded(id, success);
                                                     } else if (success) {
                                                         MarkPngDownloaded(id);
                                                     }
                                                 });
}

void ColoringsManager::OnLazyPngDownloaded(const std::string& id, bool success) {
    pngDownloads_.erase(id);
    if (lazyUnderWay_ > 0) --lazyUnderWay_;
    if (success) {
        SaveManager::SetPngDownloaded(Storage(), id, true);
    } else {
        // As in an eager pass: the mark stays for the run; the next pass asks again.
        failedPng_.insert(id);
        for (const auto& item : coloringItems)
            if (item && item->data.id == id) item->loadError = true;
    }
    if (CatalogMenu* menu = Menu()) menu->UpdateButtons();
    PumpLazyQueue();
}

void ColoringsManager::RetryLoadColoringData() {
    Log::Warning("Retry load data...");
    LoadColoringData();
}

void ColoringsManager::LoadDebugData() {
    // The same items as the debug list: what one changes, the other sees.
    coloringItems = debugColoringItems;
    if (CatalogMenu* menu = Menu()) menu->InitButtonsInCurrentCategory();
}

void ColoringsManager::ClearData() {
    for (const auto& item : coloringItems) {
        if (!item) continue;
        item->ClearCurrentSprite(Storage());
        item->ClearWhiteSprite(Storage());
        if (item->MainCategory() == kOwnCategory)
            OwnPictures::Remove(Storage(), item->data.id);  // its files and its entry in the list
        else
            FileManager::DeleteAllFilesById(Storage(), item->data.id);
    }
    FileManager::DeleteJSON(Storage());
}

bool ColoringsManager::RemoveOwnPicture(const std::string& id) {
    const std::shared_ptr<ColoringItem> item = ItemById(id);
    if (!item || item->MainCategory() != kOwnCategory) return false;
    if (!OwnPictures::Remove(Storage(), id)) {
        Log::Warning("Catalog: own picture " + id + " could not be removed; it stays listed");
        return false;
    }
    item->ClearCurrentSprite(Storage());
    item->ClearWhiteSprite(Storage());
    std::erase(coloringItems, item);
    std::erase(debugColoringItems, item);
    Log::Info("Catalog: own picture " + id + " removed");
    return true;
}

std::shared_ptr<ColoringItem> ColoringsManager::ItemById(const std::string& id) const {
    for (const auto& item : coloringItems)
        if (item && item->data.id == id) return item;
    return nullptr;
}

namespace {

using Progress = ColoringsManager::Progress;

Progress RecordedProgress(const std::shared_ptr<ColoringItem>& item) {
    return item ? ColoringsManager::ProgressOf(item->data.id) : Progress::None;
}

}  // namespace

ColoringsManager::Progress ColoringsManager::ProgressOf(const std::string& id) {
    // The progress record alone says a picture is finished: its flags are all set (a part count
    // from the drawing would mean loading every drawing of the catalog).
    const std::optional<SaveData> record = FileManager::LoadState(Storage(), id);
    if (!record) return Progress::None;
    if (record->AllFlagsSet()) return Progress::Finished;
    if (std::find(record->filledColors.begin(), record->filledColors.end(), true) ==
        record->filledColors.end())
        return Progress::None;
    // A picture only opened has its white and black parts set too: the colour order, which lists
    // the parts the player coloured, tells. A record kept without an order has its flags alone.
    const std::optional<std::vector<uint32_t>> order = FileManager::LoadColorOrder(Storage(), id);
    return !order || !order->empty() ? Progress::Begun : Progress::None;
}

std::vector<std::string> ColoringsManager::CategoryList() const {
    std::vector<std::string> names;
    for (const auto& item : coloringItems) {
        if (!item) continue;
        for (std::string& name : item->Categories())
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
    }
    bool begun = false, finished = false;
    for (const auto& item : coloringItems) {
        if (begun && finished) break;
        const Progress progress = RecordedProgress(item);
        begun = begun || progress == Progress::Begun;
        finished = finished || progress == Progress::Finished;
    }
    const auto listed = [&names](const char* name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    if (finished && !listed(kFinishedCategory)) names.emplace_back(kFinishedCategory);
    if (begun && !listed(kInProgressCategory)) names.insert(names.begin(), kInProgressCategory);
    return names;
}

std::vector<std::shared_ptr<ColoringItem>> ColoringsManager::FinishedItems() const {
    std::vector<std::shared_ptr<ColoringItem>> items;
    for (const auto& item : coloringItems) {
        if (!item || std::find(items.begin(), items.end(), item) != items.end()) continue;
        if (RecordedProgress(item) == Progress::Finished) items.push_back(item);
    }
    return items;
}

std::vector<std::shared_ptr<ColoringItem>> ColoringsManager::InProgressItems() const {
    struct Begun {
        std::shared_ptr<ColoringItem> item;
        std::filesystem::file_time_type saved;
    };
    std::vector<Begun> begun;
    for (const auto& item : coloringItems) {
        if (!item || RecordedProgress(item) != Progress::Begun) continue;
        if (std::any_of(begun.begin(), begun.end(), [&](const Begun& b) { return b.item == item; })) continue;
        std::error_code ec;
        const auto saved =
            std::filesystem::last_write_time(FileManager::PathState(Storage()) + item->data.id, ec);
        begun.push_back({item, ec ? std::filesystem::file_time_type::min() : saved});
    }
    std::stable_sort(begun.begin(), begun.end(),
                     [](const Begun& a, const Begun& b) { return a.saved > b.saved; });
    std::vector<std::shared_ptr<ColoringItem>> items;
    items.reserve(begun.size());
    for (Begun& b : begun) items.push_back(std::move(b.item));
    return items;
}

std::vector<std::shared_ptr<ColoringItem>> ColoringsManager::ColoringItemsByCategory(
    const std::string& categoryName) const {
    if (categoryName == kFinishedCategory) return FinishedItems();
    if (categoryName == kInProgressCategory) return InProgressItems();
    std::vector<std::shared_ptr<ColoringItem>> items;
    for (const auto& item : coloringItems) {
        if (!item) continue;
        const std::vector<std::string> categories = item->Categories();
        if (std::find(categories.begin(), categories.end(), categoryName) != categories.end())
            items.push_back(item);
    }
    return items;
}

std::shared_ptr<ColoringItem> ColoringsManager::RandomBonusColoringItem() const {
    std::vector<std::shared_ptr<ColoringItem>> locked;
    for (const auto& item : coloringItems)
        if (item && item->data.isBonus && !item->IsUnlocked(Storage())) locked.push_back(item);
    if (locked.empty()) return nullptr;
    return locked[static_cast<size_t>(Random::Range(0, static_cast<int>(locked.size())))];
}

}  // namespace hueleaf
