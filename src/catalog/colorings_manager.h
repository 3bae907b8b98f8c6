// ColoringsManager: holds the catalog for the whole run and the picture being coloured.
//
// It lives in the menu scene and keeps itself across scene loads; a copy made by a later load of
// the menu removes itself when it is created, so Instance() is always the first manager. The
// picture the menu opened is the session's PictureRun::currentColoringItem.
//
// At its first frame it fetches the catalog file through the cloud downloads. A catalog kept from
// an earlier run is parsed and shown at once, the fetch going on behind it: a fresh catalog that
// lists other pictures replaces it when it arrives (the menu keeps its tab and its scrolling), and
// one that does not arrive leaves it as it is. With no catalog kept the menu shows the loading
// indicator until the fetch ends. Once parsed, the menu (the session's CatalogMenu) builds its
// tabs and grid, and a download pass runs for every missing white image and drawing. Each finished download
// refreshes the menu's buttons. Main thread only; completions arrive through the main-thread queue.
//
// A pass starts every missing white image at once and the first missing drawing beside them; the
// other drawings wait until the pass's last white image has ended, successfully or not. A failed
// download is asked for again by the next pass (InitData runs one each time the menu is shown).
// Passes may overlap: a file still downloading for an earlier pass is not asked for again; a
// white image the new pass is missing and finds under way is taken over by that pass, so its end
// counts for the new pass's queue. The end of a download no pass waits on any more only refreshes
// the menu. Completions hold weak handles: the manager or the menu may be gone when they arrive.
//
// A long catalog (more than `eagerPictures` entries) is fetched lazily instead: a pass asks for
// nothing by itself. The menu names the pictures its grid shows and those near them (WantFiles);
// their missing white images, then their drawings, are asked for in that order, at most
// kParallelDownloads at a time, ahead of what was wanted before (kept behind, up to kQueueLimit).
// A file that failed is not asked for again until the next pass. FetchDrawing asks for one
// drawing at once, ahead of everything, for a picture the player tapped.
//
// Each pass also checks the catalog's versions (PictureUpdates): a picture whose version rose
// has its files on the device fetched again and replaced once they are whole.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "catalog/coloring_item.h"
#include "catalog/picture_updates.h"
#include "engine/handle.h"
#include "engine/object.h"

namespace hueleaf {

class ColoringsManager : public Component {
  public:
    // The surviving manager (null before the menu scene made one, or once it is gone).
    static ColoringsManager* Instance();

    bool dataLoaded = false;  // the catalog was parsed in this run
    // Set by the scene that makes the manager, before its first frame: the catalog is then
    // `debugColoringItems` (items that may carry their SVG text) and nothing is downloaded.
    bool isDebugItems = false;
    std::vector<std::shared_ptr<ColoringItem>> debugColoringItems;
    std::vector<std::shared_ptr<ColoringItem>> coloringItems;  // the catalog, in catalog order
    std::vector<std::string> pngLoadQueue;  // white images being downloaded in the current pass
    std::vector<std::string> svgLoadQueue;  // drawings missing in the current pass
    // Catalogs of up to this many pictures get every missing file at each pass (which keeps a
    // small catalog playable offline after its first start); longer ones are fetched lazily.
    size_t eagerPictures = 64;
    static constexpr int kParallelDownloads = 6;  // lazy fetching: downloads under way at most
    static constexpr size_t kQueueLimit = 256;    // lazy fetching: files waiting at most

    void Awake() override;
    void Start() override;

    // Parses the catalog if needed, then builds the menu and runs a download pass.
    void InitData();
    // For a menu shown while the catalog is not loaded (after a picture opened first, say): the
    // loading indicator while the catalog's fetch is under way, else the message of the load that
    // failed; nothing before the first load has begun.
    void ShowCatalogState();
    // Whether a fetch of the catalog file has begun and not ended yet.
    bool CatalogFetchUnderWay() const { return catalogDownloading_; }
    // Logs "Retry load data..." and runs the catalog load again.
    void RetryLoadColoringData();
    // Switches to the debug catalog and builds the menu from it; downloads nothing.
    void LoadDebugData();

    // The first item with this id; null for an empty catalog or an id no item has.
    std::shared_ptr<ColoringItem> ItemById(const std::string& id) const;
    // The gallery: not a category of the catalog but every picture the player has finished.
    static constexpr const char* kFinishedCategory = "Мои работы";
    // Not a category of the catalog either: the pictures begun and not finished.
    static constexpr const char* kInProgressCategory = "Продолжить";
    // kInProgressCategory while a picture is begun and not finished, then every category name
    // once, in order of first appearance (empty names count), then kFinishedCategory while a
    // picture is finished. (A catalog category of either name is listed once, where it comes.)
    std::vector<std::string> CategoryList() const;
    // The items listing this category (exact match), in catalog order; for kFinishedCategory the
    // finished ones (a progress record with every flag set), in catalog order; for
    // kInProgressCategory the begun ones, the last played first.
    std::vector<std::shared_ptr<ColoringItem>> ColoringItemsByCategory(const std::string& categoryName) const;
    // How far a picture is, from its progress record and colour order: none (no record, or only
    // opened), begun (a part coloured, not every one) or finished (every flag of the record set).
    enum class Progress { None, Begun, Finished };
    static Progress ProgressOf(const std::string& id);
    // The items whose progress record has every flag set, in catalog order.
    std::vector<std::shared_ptr<ColoringItem>> FinishedItems() const;
    // The items begun and not finished (ProgressOf), the one whose progress was saved last first
    // (then in catalog order).
    std::vector<std::shared_ptr<ColoringItem>> InProgressItems() const;
    // A random bonus picture that is still locked, or null.
    std::shared_ptr<ColoringItem> RandomBonusColoringItem() const;
    // Deletes every catalog picture's local files and the catalog file.
    void ClearData();
    // Removes one of the player's own pictures: its files, progress and list entry, and its item
    // from the catalog (the menu is then built again by whoever asked). False for a picture that
    // is not an own one or whose list could not be written (it then stays listed).
    bool RemoveOwnPicture(const std::string& id);

    // Whether this catalog's files are fetched lazily (see above).
    bool LazyFiles() const { return coloringItems.size() > eagerPictures; }
    // The pictures the menu shows now and then those near them, most wanted first. Lazy fetching
    // asks for their missing files ahead of any other; an eager catalog has them all asked for.
    void WantFiles(const std::vector<std::string>& ids);
    // Asks for the drawing of `id` now unless it is on the device or under way; `done` runs once,
    // with whether the drawing is on the device (at once when it is, or when it cannot be asked).
    void FetchDrawing(const std::string& id, std::function<void(bool)> done);

  private:
    // Fetches the catalog file (unless a fetch is under way). A usable catalog kept from an
    // earlier run is shown at once (InitData) and the fetch only refreshes it; with none, the
    // loading indicator shows until the fetch ends and InitData() runs.
    void LoadColoringData();
    // The end of a catalog fetch: InitData() when nothing is shown yet, else the fresh catalog
    // replaces the one shown when it lists other pictures (the menu is built again, keeping its
    // tab and its scrolling, and a download pass runs). A fetch that failed changes nothing.
    void OnCatalogFetched(bool success, bool answered);
    // Whether the catalog file on the device lists a usable picture.
    bool KeptCatalogUsable() const;
    // The own pictures, then `pack`'s, as items; an entry equal to one already listed keeps its item.
    std::vector<std::shared_ptr<ColoringItem>> MakeItems(ColoringPack pack) const;
    // Reads the catalog file again; true when its pictures replaced those listed.
    bool ReplaceCatalog();
    // True once the catalog is parsed; false for a missing file, one that cannot be read as a
    // catalog and one that lists no usable picture. The menu then shows the catalog error if the
    // last fetch reached the store, else the connection error.
    bool TryParseJsonData();
    // A new download pass over the catalog.
    void CreateLoadQueue();
    // Once no white image of the pass is left, starts every drawing still in the pass's queue.
    void CheckPngQueue();
    // Asks for a drawing unless this pass already did or it is under way.
    void StartSvgDownload(const std::string& id);
    // Starts the drawing download whose entry in svgDownloads_ is made.
    void LaunchSvgDownload(const std::string& id);
    void OnPngDownloaded(const std::string& id, bool success);
    void OnSvgDownloaded(const std::string& id, bool success);
    // Lazy fetching: starts queued files while fewer than kParallelDownloads are under way.
    void PumpLazyQueue();
    void StartLazyPng(const std::string& id);
    void OnLazyPngDownloaded(const std::string& id, bool success);

    // A white image under way: the last pass waiting on it and the items it is for.
    struct PngDownload {
        uint64_t pass = 0;
        std::vector<std::shared_ptr<ColoringItem>> items;
    };
    uint64_t pass_ = 0;  // the current pass's number; 0 before the first
    bool catalogDownloading_ = false;
    bool catalogAnswered_ = false;  // the last catalog fetch reached the store (see InitData)
    bool catalogEnded_ = false;     // a catalog load has ended in this run
    std::map<std::string, PngDownload> pngDownloads_;  // by id
    // Drawings under way, any pass, with who waits for each (FetchDrawing).
    std::map<std::string, std::vector<std::function<void(bool)>>> svgDownloads_;
    std::set<std::string> svgRequested_;  // drawings asked for by the current pass

    // Lazy fetching.
    struct LazyFile {
        bool drawing = false;  // else the white image
        std::string id;
        bool operator==(const LazyFile&) const = default;
    };
    std::deque<LazyFile> lazyQueue_;   // waiting, most wanted first
    std::vector<std::string> wanted_;  // the menu's last WantFiles, for the next pass
    std::set<std::string> failedPng_;  // failed in this pass: not asked for again before the next
    std::set<std::string> failedSvg_;
    int lazyUnderWay_ = 0;    // lazy downloads not ended yet
    bool pumping_ = false;    // PumpLazyQueue is running (offline ends come inside it)
    PictureUpdates updates_;  // pictures whose catalog version rose since their files came
};

}  // namespace hueleaf
