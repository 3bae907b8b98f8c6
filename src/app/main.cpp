// hueleaf: the game on the desktop. Reads the flags and the settings, opens the window (or an
// offscreen one), picks the backends, hands each component its settings, builds the scenes and
// runs the frame loop.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <vector>

#include "app/app_settings.h"
#include "app/desktop_application.h"
#include "app/game_loop.h"
#include "app/install_paths.h"
#include "app/user_folders.h"
#include "app/window_placement.h"
#include "backends/ads_services/desktop_ads_services.h"
#include "backends/assets/folder_assets.h"
#include "backends/cloud_store/assets_cloud_store.h"
#include "backends/cloud_store/curl_cloud_store.h"
#include "backends/curl/curl_http.h"
#include "backends/desktop_share/desktop_share_sheet.h"
#include "backends/gles3/gl_renderer.h"
#include "backends/openal/openal_audio.h"
#include "backends/screen_overlay/screen_overlay.h"
#include "backends/sdl/sdl_gl_window.h"
#include "backends/sdl/text_renderer.h"
#include "backends/sdl_log/sdl_log_sink.h"
#include "backends/sqlite/sqlite_preference_store.h"
#include "catalog/catalog_storage.h"
#include "catalog/coloring_item.h"
#include "catalog/colorings_manager.h"
#include "catalog/file_manager.h"
#include "catalog/image_builder.h"
#include "catalog/own_pictures.h"
#include "catalog/page_import.h"
#include "catalog/picture_loader.h"
#include "catalog/save_data.h"
#include "catalog/save_manager.h"
#include "coloring/coloring_layout.h"
#include "engine/audio_source.h"
#include "engine/engine.h"
#include "platform/assets.h"
#include "platform/cloud_store.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/job_system.h"
#include "platform/log.h"
#include "scenes/local_picture.h"
#include "scenes/scenes.h"
#include "session/game_session.h"
#include "session/scene_id.h"
#include "vector/png.h"

namespace hueleaf {
namespace {

// The log file of the run: the last run's is kept beside it, older ones go.
void StartLogFile(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path file(path);
    if (std::filesystem::exists(std::filesystem::symlink_status(file, ec)))
        std::filesystem::rename(file, path + ".1", ec);
    Log::SetFile(path);
}

// Exit code of a start on a data folder another running game holds.
constexpr int kExitFolderInUse = 3;

// Takes the data folder's lock for the run. False when another process holds it: then nothing of
// the folder may be touched, the player is told so and the game ends. A lock that cannot be taken
// at all (a read-only folder, say) is logged and the run goes on without it.
bool LockDataFolder(const std::string& dataDir, bool dataDirGiven, bool headless,
                    std::unique_ptr<FolderLock>& lock) {
    FolderLock::Status status = FolderLock::Status::Failed;
    lock = FolderLock::TryLock(dataDir, status);
    if (status != FolderLock::Status::InUse) return true;
    const std::string said = dataDirGiven
                                 ? "the data folder " + dataDir + " is in use by another running game"
                                 : "the game is already running (data folder " + dataDir + ")";
    Log::Error("Not starting: " + said);
    if (!headless) {
        const char* text =
            dataDirGiven ? "Папка данных уже используется другой запущенной игрой." : "Игра уже запущена.";
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, "Hueleaf", text, nullptr);
    }
    return false;
}

// The window's icon from a PNG of the icon theme; without one the desktop's default stays.
void SetWindowIcon(SdlGlWindow& window, const std::string& file) {
    if (file.empty()) {
        Log::Warning("No window icon found; the desktop's default is shown");
        return;
    }
    const std::optional<std::vector<uint8_t>> bytes = Files::ReadBytes(file);
    std::optional<Texture> image;
    if (bytes) image = TryDecodePng(bytes->data(), bytes->size(), {});
    if (!image) {
        Log::Warning("Window icon " + file + " cannot be read; the desktop's default is shown");
        return;
    }
    window.SetIcon(image->width, image->height, image->rgba);
}

// --picture: a picture item carrying a local drawing, for the colouring scene to open. False,
// logged, when the file cannot be read (the game then starts in the menu).
bool OpenLocalPicture(const std::string& path, GameSession& session) {
    std::optional<std::string> text = Files::ReadText(path);
    if (!text) {
        Log::Error("Picture " + path + " cannot be read; starting in the menu");
        return false;
    }
    // Line art has nothing the game can colour as it is: its regions are found between the
    // outlines and given a palette first. Only a drawing the loader reads within a small budget
    // (a line-art page takes a few million work units at most) is cut here, before the first
    // frame; any other is left to the scene's own load and refusal.
    if (LooksLikeLineArt(*text) &&
        LoadPicture(*text, {.name = "Picture " + path, .workBudget = 20'000'000}).status ==
            PictureStatus::NoColorableShape) {
        PageImportResult page = ImportPage(*text);
        if (!page.ok) {
            Log::Error("Picture " + path + " is line art that cannot be made a picture: " + page.error +
                       "; starting in the menu");
            return false;
        }
        for (const std::string& line : page.notes) Log::Info("Picture " + path + ": " + line);
        for (const std::string& line : page.dropped) Log::Warning("Picture " + path + ": " + line);
        text = std::move(page.svgText);
    }
    session.picture.currentColoringItem = LocalPictureItem(path, std::move(*text));
    return true;
}

// The bundled bucket, the UI art and the sounds: beside the executable once installed, the source
// tree's assets/ in a build tree. None, logged, when they are not found.
std::optional<std::string> FindGameFiles(const AppSettings& settings) {
    std::string error;
    std::optional<std::string> found = FindAssetsFolder({.given = settings.assetsDir,
                                                         .executableFolder = ExecutableFolder(),
                                                         .buildTree = HUELEAF_BUILD_TREE_ASSETS},
                                                        error);
    if (!found) {
        Log::Error("Not starting: " + error);
        return std::nullopt;
    }
    Log::Info("Game files: " + *found);
    return found;
}

// Data, settings, downloads and the log each in the desktop's folder for it (with --data-dir, all
// in that one), made, and the run's log file started.
UserFolders PrepareUserFolders(const AppSettings& settings) {
    const UserFolders folders =
        UserFolders::Resolve(settings.dataDir, [](const char* name) { return std::getenv(name); });
    for (const std::string& folder : {folders.data, folders.config, folders.cache, folders.state}) {
        if (!Files::MakeFolders(folder))
            Log::Error("Folder " + folder + " cannot be made; what goes there is not kept");
    }
    StartLogFile(folders.state + "/hueleaf.log");
    Log::Info("Hueleaf " HUELEAF_VERSION);
    Log::Info("Data folder: " + folders.data);
    if (settings.dataDir.empty() || settings.verbose)
        Log::Info("Settings folder: " + folders.config + "; downloads: " + folders.cache +
                  "; log: " + folders.state);
    return folders;
}

// The window of the run from the flags and, for a window on a display, as the last one was left.
SdlWindowSettings WindowSettingsFor(const AppSettings& settings, const std::string& windowStateFile) {
    SdlWindowSettings windowSettings;
    windowSettings.width = settings.windowWidth;
    windowSettings.height = settings.windowHeight;
    windowSettings.hidden = settings.headless;
    windowSettings.offscreen = settings.headless;
    windowSettings.vsync = !settings.headless;
    windowSettings.fitDisplay = !settings.headless && !settings.windowGiven;
    windowSettings.fullscreen = settings.fullscreen && !settings.headless;
    // A window opens as the player left it: its size (unless --window gives one) and fullscreen.
    if (!settings.headless) {
        if (const std::optional<WindowPlacement> saved = WindowPlacement::Load(windowStateFile)) {
            if (!settings.windowGiven) {
                windowSettings.width = saved->width;
                windowSettings.height = saved->height;
            }
            windowSettings.fullscreen = windowSettings.fullscreen || saved->fullscreen;
        }
    }
    return windowSettings;
}

// --import and a file dropped on the window: the page's bytes (a drawing, or a PNG or JPEG page),
// or why not (in Russian, logged).
std::optional<std::vector<uint8_t>> ReadImported(const std::string& path, std::string& why) {
    // As large as a downloaded drawing may be, and no larger: a page is never that big.
    constexpr uintmax_t kLargestDrawing = 16u << 20;
    std::error_code sizeError;
    std::optional<std::vector<uint8_t>> text;
    if (const uintmax_t size = std::filesystem::file_size(path, sizeError);
        !sizeError && size > kLargestDrawing)
        why = "Файл слишком большой";
    else if (!(text = Files::ReadBytes(path)))
        why = "Не удалось прочитать файл";
    if (!why.empty()) Log::Error("Import " + path + ": " + why);
    return text;
}

// The imported page kept among the player's own pictures and made the picture to open. Empty
// when it was; otherwise why not, in Russian for the player (logged too).
std::string KeepImported(const std::string& path, const PageImportResult& page, GameSession& session,
                         CatalogStorage& storage) {
    OwnPictureImport kept = OwnPictures::Keep(storage, page, std::filesystem::path(path).stem().string());
    for (const std::string& line : kept.report) Log::Info("Import " + path + ": " + line);
    if (kept.item) session.picture.currentColoringItem = std::move(kept.item);
    if (!kept.error.empty()) Log::Error("Import " + path + ": " + kept.error);
    return kept.error;
}

// Said on screen by the scene's notice (seen in a headless run's screenshots too); a window also
// shows it in a message box. Before any scene is made, the first one's notice says it.
void TellImportFailed(const std::string& why, bool headless, GameSession& session, bool sceneShown) {
    const std::string text = "Не удалось добавить рисунок.\n" + why + ".";
    if (sceneShown)
        session.windows.Notice.Emit(text);
    else
        session.windows.waitingNotice = text;
    if (headless) return;
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, "Hueleaf", text.c_str(), nullptr);
}

// --import: before the first frame, as --picture reads its drawing.
bool ImportOwnPicture(const std::string& path, GameSession& session, CatalogStorage& storage, unsigned seed,
                      bool headless) {
    std::string why;
    if (const std::optional<std::vector<uint8_t>> bytes = ReadImported(path, why))
        why = KeepImported(path, ImportPageFile(*bytes, {.seed = seed}), session, storage);
    if (why.empty()) return true;
    TellImportFailed(why, headless, session, false);
    return false;
}

// The catalog and the drawings come through the same downloads from a remote bucket or from the
// bundled one, which the game's assets hold.
void InstallCloudStore(const GameSettings& game, const std::shared_ptr<const IAssets>& assets,
                       CatalogStorage& storage) {
    // Partial downloads of an earlier run that was killed mid-transfer; a running game's stay.
    {
        const auto name = [](const std::string& path) {
            return std::filesystem::path(path).filename().string();
        };
        CurlHttpClient::RemoveStalePartFiles(
            FileManager::CacheFolder(storage),
            {name(FileManager::PathJSON(storage)), name(FileManager::PathSVG(storage)),
             name(FileManager::PathWhitePNG(storage))});
    }
    const MainThreadPoster postToMain = [](std::function<void()> task) { MainThread::Post(std::move(task)); };
    if (game.bucketUrl.empty()) {
        Log::Info("Bucket: the bundled one, in " + assets->Describe());
        CloudStoreService::Install(std::make_shared<AssetsCloudStore>(assets, postToMain));
        return;
    }
    CurlCloudStoreSettings cloudSettings;
    cloudSettings.bucketUrl = game.bucketUrl;
    cloudSettings.minBytesPerSecond = static_cast<long>(game.downloads.minSpeedKBps * 1024.0f);
    cloudSettings.slowWindowSeconds = static_cast<long>(game.downloads.slowWindowSeconds);
    Log::Info("Bucket: " + RedactUrl(cloudSettings.bucketUrl));
    CloudStoreService::Install(std::make_shared<CurlCloudStore>(cloudSettings, postToMain));
}

// The window and its renderer; headless with no GPU, neither. An exit status when the game
// cannot go on.
std::optional<int> OpenWindowAndRenderer(const AppSettings& settings, const SdlWindowSettings& windowSettings,
                                         std::unique_ptr<SdlGlWindow>& window,
                                         std::unique_ptr<GlRenderer>& renderer, StartTimes& times) {
    window = SdlGlWindow::Create(windowSettings);
    times.window = std::chrono::steady_clock::now();
    if (window) {
        RendererSettings rendererSettings;
        rendererSettings.text = std::make_shared<TextRenderer>();
        rendererSettings.presentToWindow = !settings.headless;
        renderer = GlRenderer::Create(rendererSettings);
    }
    times.renderer = std::chrono::steady_clock::now();
    if (renderer &&
        (window->Width() > renderer->MaxFrameSide() || window->Height() > renderer->MaxFrameSide())) {
        Log::Error("--window " + std::to_string(settings.windowWidth) + "x" +
                   std::to_string(settings.windowHeight) + " needs a " + std::to_string(window->Width()) +
                   "x" + std::to_string(window->Height()) + " pixel frame; this GPU draws at most " +
                   std::to_string(renderer->MaxFrameSide()) + " pixels a side");
        return 2;
    }
    if (!renderer) {
        if (!settings.headless) {
            Log::Error("No window with OpenGL ES 3 could be opened; try --headless");
            return 1;
        }
        Log::Warning("Headless: no GPU; frames are not drawn");
        window.reset();
    }
    return std::nullopt;
}

DesktopAdsServicesSettings AdsSettingsFor(const AppSettings& settings, const GameSettings& game,
                                          const std::string& dataDir, std::shared_ptr<const IAssets> assets,
                                          unsigned seed) {
    DesktopAdsServicesSettings adsSettings;
    adsSettings.dataDir = dataDir;
    adsSettings.remoteConfigUrl =
        game.remoteConfigUrl.empty() ? DesktopAdsServices::kBundledRemoteConfig : game.remoteConfigUrl;
    adsSettings.assets = std::move(assets);
    adsSettings.analyticsCollectorUrl = game.analyticsCollectorUrl;
    adsSettings.analyticsAuthorization = game.analyticsAuthorization;
    adsSettings.analyticsNdjson = game.analyticsBody == "ndjson";
    adsSettings.offline = settings.offline;
    adsSettings.ads.fillRate = game.adFillRate;
    adsSettings.ads.loadDelaySeconds = game.adLoadDelaySeconds;
    // The run's seed decides which loads fill too: a banner that fills in one run and not in the
    // next would give the same replay other frames.
    adsSettings.ads.seed = seed;
    return adsSettings;
}

// What the scenes are built with; opens the picture named on the command line, if any.
SceneSettings SceneSettingsFor(const AppSettings& settings, const GameSettings& game, const IAssets& assets,
                               JobSystem& jobs, GameSession& session, CatalogStorage& storage,
                               unsigned seed) {
    SceneSettings sceneSettings;
    sceneSettings.soundsFolder = assets.FolderPath("sounds");
    sceneSettings.uiFolder = assets.FolderPath("ui");
    sceneSettings.ads = game.ads;
    sceneSettings.links = game.links;
    sceneSettings.touchCodes = game.touchCodes;
    sceneSettings.screen = game.screen;
    sceneSettings.downloads = game.downloads;
    sceneSettings.pictureBudget = game.pictureBudget;
    sceneSettings.jobs = &jobs;
    // A fixed-step run repeats frame for frame: its colouring scene waits for the drawing
    // within the start frame, as a load on the main thread would.
    sceneSettings.waitForJobs = settings.fixedDt > 0.0f;
    sceneSettings.openColoringFirst =
        (!settings.importFile.empty() &&
         ImportOwnPicture(settings.importFile, session, storage, seed, settings.headless)) ||
        (!settings.picture.empty() && OpenLocalPicture(settings.picture, session));
    return sceneSettings;
}

// A drawing dropped on the window joins the own pictures and opens: cut into regions on the job
// queue, kept and opened back on the main thread. The catalog the menu shows gets it first, as the
// next start would list it.
std::function<void(const std::string& path)> ImportDroppedFiles(
    const std::shared_ptr<GameSession>& session, const std::shared_ptr<CatalogStorage>& storage,
    JobSystem& jobs, unsigned seed, bool headless) {
    return [&session, &storage, &jobs, seed, headless](const std::string& path) {
        std::string why;
        std::optional<std::vector<uint8_t>> bytes = ReadImported(path, why);
        if (!bytes) {
            TellImportFailed(why, headless, *session, true);
            return;
        }
        jobs.Post([&session, &storage, seed, headless, path, bytes = std::move(*bytes)] {
            auto page = std::make_shared<PageImportResult>(ImportPageFile(bytes, {.seed = seed}));
            MainThread::Post([&session, &storage, headless, path, page] {
                const std::string why = KeepImported(path, *page, *session, *storage);
                if (!why.empty()) {
                    TellImportFailed(why, headless, *session, true);
                    return;
                }
                if (ColoringsManager* catalog = ColoringsManager::Instance(); catalog && catalog->dataLoaded)
                    catalog->coloringItems.insert(catalog->coloringItems.begin(),
                                                  session->picture.currentColoringItem);
                LoadScene(SceneId::Coloring);
            });
        });
    };
}

int Main(int argc, char** argv) {
    // The log prints where this platform's developers read it (stderr on the desktop).
    Log::SetSink(PlatformLogSink());
    StartTimes times;
    times.main = std::chrono::steady_clock::now();
    AppSettings settings;
    std::string error;
    if (!AppSettings::Parse(argc, argv, settings, error)) {
        std::fprintf(stderr, "hueleaf: %s\n\n%s", error.c_str(), AppSettings::Usage().c_str());
        return 2;
    }
    if (settings.help) {
        std::fputs(AppSettings::Usage().c_str(), stdout);
        return 0;
    }
    if (settings.version) {
        std::fputs("hueleaf " HUELEAF_VERSION "\n", stdout);
        return 0;
    }
    if (settings.verbose) SDL_LogSetAllPriority(SDL_LOG_PRIORITY_VERBOSE);
    const std::optional<std::string> assetsFound = FindGameFiles(settings);
    if (!assetsFound) return 2;
    const std::string assets = *assetsFound;
    // What the game's components share across scenes, for the whole run.
    const auto session = std::make_shared<GameSession>();

    // Runs with fixed frames repeat exactly, so without --seed they take the same one, 0; other
    // runs take one from the clock.
    const unsigned seed = settings.seed.value_or(
        settings.fixedDt > 0.0f
            ? 0u
            : static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    Random::InitState(seed);

    const UserFolders folders = PrepareUserFolders(settings);
    const std::string& dataDir = folders.data;
    // One game at a time on a data folder: two would overwrite each other's saves.
    std::unique_ptr<FolderLock> folderLock;
    if (!LockDataFolder(dataDir, !settings.dataDir.empty(), settings.headless, folderLock))
        return kExitFolderInUse;
    // What an earlier version kept in SDL's folder for the game comes over once.
    if (settings.dataDir.empty())
        MigrateOldDataFolder(folders,
                             UserFolders::OldDataFolder([](const char* name) { return std::getenv(name); }));
    // Held: whatever temporary file is left in the folders belongs to a write that was cut short.
    Files::RemoveStaleTemporaries(dataDir);
    if (folders.cache != dataDir) Files::RemoveStaleTemporaries(folders.cache);
    const GameSettings game = settings.LoadGameSettings(folders.config);
    Log::Info("Settings:\n" + game.Describe());
    // The catalog's folders, writer, preferences and settings, handed to the engine with the
    // session.
    CatalogStorageSettings storageSettings;
    storageSettings.dataFolder = dataDir;
    storageSettings.cacheFolder = folders.cache;
    storageSettings.codec.libraryName = game.saveLibraryName;
    const auto storage = std::make_shared<CatalogStorage>(std::move(storageSettings));
    // Progress and the menu's thumbnails are written off the frame; every write handed over is
    // made before the process ends (the writer's destructor, after the engine's last save).
    BackgroundWriter writer;
    const CatalogStorage::WriterScope writing(*storage, writer);
    // The process's worker threads: long work off the frame (a picture's drawing imported and
    // tessellated, a timelapse, an import) and the work the vector library, the picture loader and
    // the image builder spread over them; one per hardware thread of the CPU affinity besides the
    // main thread, and at least one, so that long work never runs within a frame. It outlives the
    // engine, whose scenes abandon the jobs they leave running.
    JobSystem jobs(std::max(1, JobSystem::WorkersForThisProcess()));
    ImageBuilderSettings imageSettings = storage->ImageSettings();
    imageSettings.tasks = &jobs;
    storage->SetImageSettings(imageSettings);
    // With a full disk (or a file it cannot open) the store runs in memory and the menu says so.
    // It opens while the window and its GL context are made: a first start creates its file and
    // waits for the disk, which the window does not need. Nothing touches it until it is handed
    // over below.
    std::future<std::shared_ptr<IPreferenceStore>> opening = std::async(std::launch::async, [&dataDir] {
        return std::shared_ptr<IPreferenceStore>(SqlitePreferenceStore::OpenInFolderOrMemory(dataDir));
    });
    // The game's own files, read through the platform's assets: the bundled bucket and remote
    // configuration.
    const auto gameFiles = std::make_shared<const FolderAssets>(assets);
    InstallCloudStore(game, gameFiles, *storage);

    times.setup = std::chrono::steady_clock::now();
    const std::string windowStateFile = folders.state + "/window.json";
    const SdlWindowSettings windowSettings = WindowSettingsFor(settings, windowStateFile);
    std::unique_ptr<SdlGlWindow> window;
    std::unique_ptr<GlRenderer> renderer;
    const std::optional<int> failed =
        OpenWindowAndRenderer(settings, windowSettings, window, renderer, times);
    std::shared_ptr<IPreferenceStore> preferences = opening.get();
    storage->SetStore(preferences);
    if (failed) return *failed;

    DesktopApplicationSettings appSettings;
    appSettings.editor = settings.editor;
    appSettings.offline = settings.offline;
    appSettings.openUrls = !settings.headless;
    appSettings.version = HUELEAF_VERSION;
    appSettings.headlessWidth = settings.windowWidth;
    appSettings.headlessHeight = settings.windowHeight;
    DesktopApplication application(appSettings, window.get(),
                                   [](std::function<void()> task) { MainThread::Post(std::move(task)); });
    Application::Set(&application);
    if (window) {
        window->SetTitle("Hueleaf");
        SetWindowIcon(*window, FindWindowIcon(assets, HUELEAF_BUILD_TREE_ICON));
    }

    OpenALAudio audio;
    AudioOutput::Scope audioScope(&audio);

    int status = 0;
    {
        const DesktopAdsServicesSettings adsSettings =
            AdsSettingsFor(settings, game, dataDir, gameFiles, seed);
        DesktopAdsServices services(adsSettings,
                                    [](std::function<void()> task) { MainThread::Post(std::move(task)); });
        // The share sheet, and the adverts below it, are drawn over the game and take its input
        // while they show.
        DesktopShareSettings shareSettings;
        shareSettings.picturesFolder = game.picturesFolder;
        shareSettings.clock = [] { return std::chrono::system_clock::now(); };
        const auto shareSheet = std::make_shared<DesktopShareSheet>(
            shareSettings, [](std::function<void()> task) { MainThread::Post(std::move(task)); });
        ShareService::Install(shareSheet);
        const std::vector<IScreenOverlay*> overlays{&services.AdNetwork(), shareSheet.get()};
        // Replayed input enters with the window's own, under the overlays.
        ReplayWindow input(window.get(), settings.windowWidth, settings.windowHeight,
                           appSettings.headlessDpi);
        OverlayWindow overlayWindow(input, overlays);
        std::optional<OverlayRenderer> overlayRenderer;
        if (renderer) overlayRenderer.emplace(*renderer, overlays);

        EngineSettings engineSettings;
        engineSettings.headlessWidth = settings.windowWidth;
        engineSettings.headlessHeight = settings.windowHeight;
        Engine engine(engineSettings, &overlayWindow, overlayRenderer ? &*overlayRenderer : nullptr);
        // Going to the background may be the last moment the process gets: the saves it made
        // reach the disk before the frame goes on.
        Connection flushOnPause = engine.PauseDelivered().Connect([&writer](bool paused) {
            if (paused) writer.Flush();
        });
        ProvideService(session);
        ProvideService(storage);
        const SceneSettings sceneSettings =
            SceneSettingsFor(settings, game, *gameFiles, jobs, *session, *storage, seed);
        RegisterScenes(sceneSettings);
        LoadScene(SceneId::Menu);
        // Frames on the real clock are paced, headless ones too (running faster would only redo
        // the same frames); a fixed-step headless run goes as fast as it can.
        const bool paced = !settings.headless || settings.fixedDt <= 0.0f;
        input.onFileDropped = ImportDroppedFiles(session, storage, jobs, seed, settings.headless);
        GameLoop loop(settings, engine, engine.renderer(), paced, &input);
        loop.onFirstFrame = [&times, &renderer] {
            if (renderer) renderer->Finish();
            times.frame = std::chrono::steady_clock::now();
            std::printf("%s\n", times.Line().c_str());
            std::fflush(stdout);
        };
        times.loop = std::chrono::steady_clock::now();
        // The advert network's loads and countdowns run on the frames' clock.
        loop.AddWakeSource([&services] { return services.AdNetwork().SecondsToNextChange(); });
        status = loop.Run() ? 0 : 1;
    }
    if (window && !settings.headless) {
        const auto [width, height] = window->WindowedSize();
        WindowPlacement{.width = width, .height = height, .fullscreen = window->Fullscreen()}.Save(
            windowStateFile);
    }
    // The engine is gone: nothing can share, download or save any more.
    writer.Flush();
    ShareService::Install(nullptr);
    CloudStoreService::Install(nullptr);
    Application::Set(nullptr);
    return status;
}

}  // namespace
}  // namespace hueleaf

int main(int argc, char** argv) {
    return hueleaf::Main(argc, argv);
}
