// GameSession: what the game's components share across objects and scenes, for the whole run.
//
// The app makes one before scene 0 and hands it to the engine (ProvideService); it lives until
// the process ends. Components reach it with Session(); tests make a fresh one per test. It is
// plain data in small structs by owner, each with the defaults a fresh run starts from: nothing
// here is reset by a scene load.
//
//     Session().picture.currentColoringItem = item;          // the menu, before loading scene 1
//     Session().ads.BannerLoaded.Connect([this] { ... });    // the colouring scene
//
// Main thread only, apart from the remote configuration's state, which has its own locks.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/handle.h"
#include "engine/object.h"
#include "platform/remote_config.h"
#include "platform/signal.h"
#include "platform/types.h"

namespace hueleaf {

class AdsController;
class AnalManager;
class CatalogMenu;
class CloudStorageManager;
class ColoringItem;
class ColoringsManager;
class DebugManager;
class SoundManager;
class SVGController;

// The tuning values the remote configuration writes for the colouring scene and the menu. Until
// the first apply they hold a fresh run's values. `Changed` is raised after an apply wrote them.
struct GameTuning {
    int32_t iconNum = 0;       // hint icon variant; remote "hint_icon_option"
    bool sharingHint = false;  // sharing a finished picture earns a hint; remote "sharing_hint"
    int32_t countToBonus = 0;  // finished pictures between two bonus offers, 0: no offer;
                               // remote "bonus_level_offer"
    Signal<> Changed;
};

// The picture being coloured and the colouring scene's run state. The flags outlive a scene
// load on purpose: colour-again sets `isRestart` for the set-up the reload runs.
struct PictureRun {
    // Set by the menu (or the bonus window) before it loads the colouring scene. Shared with the
    // catalog list, so it stays valid whatever happens to the list.
    std::shared_ptr<ColoringItem> currentColoringItem;
    bool inProgress = false;  // set-up or hint running: taps, gestures and hints wait
    bool isDone = false;      // picture finished or shown finished; cleared at each start
    bool isRestart = false;   // set by colour-again: the next set-up skips its "Start" event
    Color currentColor{0.0f, 0.0f, 0.0f, 0.0f};  // the selected palette colour
    // Parts are numbered across the pictures of a run: each part raises the sorting order by 3
    // (its reveal takes the two above) and the index by 1 (its name Part_<index>).
    int partSortingOrder = 1;
    int partIndex = 0;
    // Raised by the picture controller whenever `inProgress` changes (a set-up or a hint run
    // starts or ends), so what depends on it (the hint window's use button) follows at once.
    Signal<> InProgressChanged;
};

// The menu's state across scenes.
struct MenuState {
    std::optional<std::string> currentCategory;  // the category shown; none until chosen
    bool storageNoticeShown = false;             // the player was told preferences are not kept
    // How far each category's grid was scrolled down, canvas units, by category name: each keeps
    // its own for the run (one never shown starts at its top); clamped to the content when shown.
    std::map<std::string, float> gridOffsets;
};

// Modal windows: one flag for all windows together (set by any Open, cleared by any Close).
struct WindowState {
    bool isWindowOpen = false;
    // A short message for the player over whatever shows (a link nothing could open, say); the
    // scene's NoticeText shows it for a few seconds.
    Signal<std::string> Notice;
    // A message said before any scene could show it (an import of the command line that failed):
    // the next NoticeText made shows it, once.
    std::string waitingNotice;
};

// Debug mode and the touch codes' hidden windows.
struct DebugState {
    // The loaded scene's debug manager, which a debug-mode toggle updates; null when there is none.
    Handle<DebugManager> activeManager;
    // The offset of the fake error window's newest copy: 0 until one is made, back to 0 when the
    // window closes, shared by every such window.
    float errorWindowOffset = 0.0f;
};

// The ad controller's events, for the windows and scenes that wait on adverts.
struct AdsEvents {
    Signal<> OnVideoLoaded;       // the rewarded video's availability changed
    Signal<> OnRewardEarned;      // a rewarded video granted its reward (or rewarded videos are off)
    Signal<> BannerLoaded;        // the bottom banner has loaded: layouts make room for it
    Signal<> InterstitialClosed;  // an interstitial the ad controller showed has closed
};

// The player's hint balance changed (the new balance), and the hints used but not charged yet.
struct HintEvents {
    Signal<int32_t> BalanceChanged;
    // Hints used whose run's parts are not on disk yet: each is charged (the stored balance goes
    // down) once the progress holding its parts is saved, and counts as spent until then.
    int32_t unchargedSpends = 0;
};

// The components that exist once per run (or per scene), as weak handles: null before one was
// made and once it is gone.
struct Singletons {
    Handle<AdsController> ads;
    Handle<ColoringsManager> catalog;
    // The menu scene's controller as the catalog manager sees it (catalog/catalog_menu.h): set by
    // the controller when it is created, null once its object is gone.
    CatalogMenu* Menu() const { return menu ? menuView : nullptr; }
    void SetMenu(Component* owner, CatalogMenu* view) {
        menu = owner;
        menuView = view;
    }
    Handle<CloudStorageManager> cloudStorage;  // the menu scene's downloads; gone with that scene
    Handle<SoundManager> sounds;
    Handle<AnalManager> analytics;  // the logger that started first and still lives
    bool analyticsStarted = false;  // a logger has started in this run
    Handle<SVGController> picture;  // the colouring scene's picture controller made last

  private:
    Handle<Component> menu;
    CatalogMenu* menuView = nullptr;
};

// The remote configuration's bookkeeping. Shared with the service's completions, which may run
// on other threads and after a test's session is gone, so it is held by a shared pointer. Each
// list has its own lock, which also guards its flag; no callback runs while either is held.
struct RemoteConfigState {
    std::vector<std::function<void(DependencyStatus)>> initializedCallbacks;
    std::vector<std::function<void()>> activateFetchCallbacks;
    DependencyStatus dependencyStatus = DependencyStatus::UnavailableOther;
    bool initialized = false;
    bool activateFetched = false;
    std::mutex initializedLock;    // guards initializedCallbacks, initialized and dependencyStatus
    std::mutex activateFetchLock;  // guards activateFetchCallbacks and activateFetched
};

class GameSession {
  public:
    GameTuning tuning;
    PictureRun picture;
    MenuState menu;
    WindowState windows;
    DebugState debug;
    AdsEvents ads;
    HintEvents hints;
    Singletons singletons;
    std::shared_ptr<RemoteConfigState> remoteConfig = std::make_shared<RemoteConfigState>();
};

// The running engine's session, or null (no engine, or none was provided).
GameSession* FindSession();
// The running engine's session. An engine without one gets a fresh session (with a warning), so
// game code always has one while an engine runs; with no engine at all this throws
// std::logic_error (a hook or sequence that throws is logged and ends).
GameSession& Session();
// Makes a fresh session and hands it to the running engine.
std::shared_ptr<GameSession> ProvideFreshSession();

}  // namespace hueleaf
