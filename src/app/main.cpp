// hueleaf: the game on the desktop. Reads the flags and the settings, opens the window (or an
// offscreen one), picks the backends, hands each component its settings, builds the scenes and
// runs the frame loop.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "app/app_settings.h"
#include "app/desktop_application.h"
#include "app/game_loop.h"
#include "backends/ads_services/desktop_ads_services.h"
#include "backends/cloud_store/curl_cloud_store.h"
#include "backends/curl/curl_http.h"
#include "backends/desktop_share/desktop_share_sheet.h"
#include "backends/openal/openal_audio.h"
#include "backends/screen_overlay/screen_overlay.h"
#include "backends/sdl_gl/gl_renderer.h"
#include "backends/sdl_gl/sdl_gl_window.h"
#include "backends/sqlite/sqlite_preference_store.h"
#include "catalog/coloring_item.h"
#include "catalog/file_manager.h"
#include "catalog/save_data.h"
#include "catalog/save_manager.h"
#include "coloring/coloring_layout.h"
#include "engine/audio_source.h"
#include "engine/engine.h"
#include "platform/cloud_store.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/job_queue.h"
#include "platform/log.h"
#include "scenes/scenes.h"
#include "session/game_session.h"

namespace hueleaf {
namespace {

std::string ResolveDataDir(const AppSettings& settings) {
    if (!settings.dataDir.empty()) return settings.dataDir;
    char* pref = SDL_GetPrefPath("Hueleaf", "Hueleaf");
    std::string folder = pref ? pref : "hueleaf-data";
    SDL_free(pref);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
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

// --picture: a picture item carrying a local drawing, for the colouring scene to open. False,
// logged, when the file cannot be read (the game then starts in the menu).
bool OpenLocalPicture(const std::string& path, GameSession& session) {
    std::optional<std::string> text = Files::ReadText(path);
    if (!text) {
        Log::Error("Picture " + path + " cannot be read; starting in the menu");
        return false;
    }
    auto item = std::make_shared<ColoringItem>();
    // Progress of a local drawing is kept under its file name, apart from catalog pictures.
    item->data.id = "local_" + std::filesystem::path(path).stem().string();
    item->data.category = "local";
    item->textAsset = std::move(*text);
    // The scene is laid out for drawings 2048 units across; one made for another size is fitted.
    item->fitAcross = 2 * ColoringLayout::kDrawingOrigin.x;
    session.picture.currentColoringItem = std::move(item);
    return true;
}

int Main(int argc, char** argv) {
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
    // What the game's components share across scenes, for the whole run.
    const auto session = std::make_shared<GameSession>();

    const unsigned seed = settings.seed.value_or(
        static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    Random::InitState(seed);

    const std::string dataDir = ResolveDataDir(settings);
    if (!Files::MakeFolders(dataDir)) {
        Log::Error("Data folder " + dataDir + " cannot be made; progress will not be kept");
    }
    Log::Info("Data folder: " + dataDir);
    // One game at a time on a data folder: two would overwrite each other's saves.
    std::unique_ptr<FolderLock> folderLock;
    if (!LockDataFolder(dataDir, !settings.dataDir.empty(), settings.headless, folderLock))
        return kExitFolderInUse;
    // Held: whatever temporary file is left in the folder belongs to a write that was cut short.
    Files::RemoveStaleTemporaries(dataDir);
    const GameSettings game = settings.LoadGameSettings(dataDir);
    Log::Info("Settings:\n" + game.Describe());
    SaveDataCodec::SetSettings({.libraryName = game.saveLibraryName});
    FileManager::SetDataFolder(dataDir);
    // Progress and the menu's thumbnails are written off the frame; every write handed over is
    // made before the process ends (the writer's destructor, after the engine's last save).
    BackgroundWriter writer;
    const FileManager::WriterScope writing(writer);
    // Long work off the frame (a picture's drawing imported and tessellated): one worker. It
    // outlives the engine, whose scenes abandon the jobs they leave running.
    JobQueue jobs(1);
    // With a full disk (or a file it cannot open) the store runs in memory and the menu says so.
    std::shared_ptr<IPreferenceStore> preferences = SqlitePreferenceStore::OpenInFolderOrMemory(dataDir);
    SaveManager::SetStore(preferences);
    const std::string assets = HUELEAF_ASSETS_DIR;
    // The catalog and the drawings come through the same downloads from a remote bucket or from
    // the bundled one.
    CurlCloudStoreSettings cloudSettings;
    cloudSettings.bucketUrl =
        game.bucketUrl.empty() ? CurlCloudStore::FolderUrl(assets + "/bucket") : game.bucketUrl;
    cloudSettings.minBytesPerSecond = static_cast<long>(game.downloads.minSpeedKBps * 1024.0f);
    cloudSettings.slowWindowSeconds = static_cast<long>(game.downloads.slowWindowSeconds);
    Log::Info("Bucket: " + RedactUrl(cloudSettings.bucketUrl));
    // Partial downloads of an earlier run that was killed mid-transfer; a running game's stay.
    {
        const auto name = [](const std::string& path) {
            return std::filesystem::path(path).filename().string();
        };
        CurlHttpClient::RemoveStalePartFiles(
            FileManager::DataFolder(),
            {name(FileManager::PathJSON()), name(FileManager::PathSVG()), name(FileManager::PathWhitePNG())});
    }
    CloudStoreService::Install(std::make_shared<CurlCloudStore>(
        cloudSettings, [](std::function<void()> task) { MainThread::Post(std::move(task)); }));

    SdlWindowSettings windowSettings;
    windowSettings.width = settings.windowWidth;
    windowSettings.height = settings.windowHeight;
    windowSettings.hidden = settings.headless;
    windowSettings.offscreen = settings.headless;
    windowSettings.vsync = !settings.headless;
    windowSettings.fitDisplay = !settings.headless && !settings.windowGiven;
    std::unique_ptr<SdlGlWindow> window = SdlGlWindow::Create(windowSettings);
    std::unique_ptr<GlRenderer> renderer;
    if (window) {
        RendererSettings rendererSettings;
        rendererSettings.presentToWindow = !settings.headless;
        renderer = GlRenderer::Create(rendererSettings);
    }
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

    DesktopApplicationSettings appSettings;
    appSettings.editor = settings.editor;
    appSettings.offline = settings.offline;
    appSettings.openUrls = !settings.headless;
    appSettings.version = HUELEAF_VERSION;
    appSettings.headlessWidth = settings.windowWidth;
    appSettings.headlessHeight = settings.windowHeight;
    DesktopApplication application(appSettings, window.get());
    Application::Set(&application);
    if (window) window->SetTitle("Hueleaf");

    OpenALAudio audio;
    AudioOutput::Scope audioScope(&audio);

    int status = 0;
    {
        DesktopAdsServicesSettings adsSettings;
        adsSettings.dataDir = dataDir;
        adsSettings.remoteConfigUrl = game.remoteConfigUrl.empty()
                                          ? DesktopAdsServices::BundledRemoteConfigUrl(assets + "/bucket")
                                          : game.remoteConfigUrl;
        adsSettings.analyticsCollectorUrl = game.analyticsCollectorUrl;
        adsSettings.analyticsAuthorization = game.analyticsAuthorization;
        adsSettings.analyticsNdjson = game.analyticsBody == "ndjson";
        adsSettings.offline = settings.offline;
        adsSettings.ads.fillRate = game.adFillRate;
        adsSettings.ads.loadDelaySeconds = game.adLoadDelaySeconds;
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
        SceneSettings sceneSettings;
        sceneSettings.soundsFolder = assets + "/sounds";
        sceneSettings.uiFolder = assets + "/ui";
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
            !settings.picture.empty() && OpenLocalPicture(settings.picture, *session);
        RegisterScenes(sceneSettings);
        SceneManager::LoadScene(SceneId::Menu);
        // Frames on the real clock are paced, headless ones too (running faster would only redo
        // the same frames); a fixed-step headless run goes as fast as it can.
        const bool paced = !settings.headless || settings.fixedDt <= 0.0f;
        GameLoop loop(settings, engine, engine.renderer(), paced, &input);
        // The advert network's loads and countdowns run on the frames' clock.
        loop.AddWakeSource([&services] { return services.AdNetwork().SecondsToNextChange(); });
        status = loop.Run() ? 0 : 1;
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
