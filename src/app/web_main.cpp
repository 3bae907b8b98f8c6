// hueleaf in the browser: the game built with emscripten. The page (dist/web/index.html) mounts
// the data folder from IndexedDB, fetches what its URL parameters name (a replay, a picture) and
// calls main with the desktop's flags; this file picks the browser's backends, builds the scenes
// and hands the frame loop to the browser (emscripten_set_main_loop), one frame per display
// refresh, frames with nothing to do left out.
//
// Files: /data (IndexedDB, kept across visits; the page syncs it after every write), /assets
// (the UI art and the sounds, packed into the page's data file), /fonts (DejaVu, packed too). The
// catalog bucket is the one served beside the page (bucket/), read with fetch.
#include <SDL.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "app/game_loop.h"
#include "backends/gles3/gl_renderer.h"
#include "backends/openal/openal_audio.h"
#include "backends/screen_overlay/screen_overlay.h"
#include "backends/sdl/sdl_gl_window.h"
#include "backends/sdl/text_renderer.h"
#include "backends/sdl_log/sdl_log_sink.h"
#include "backends/sqlite/sqlite_preference_store.h"
#include "backends/web/fetch_cloud_store.h"
#include "backends/web/web_application.h"
#include "backends/web/web_services.h"
#include "catalog/background_writer.h"
#include "catalog/catalog_storage.h"
#include "catalog/coloring_item.h"
#include "coloring/coloring_layout.h"
#include "engine/audio_source.h"
#include "engine/engine.h"
#include "platform/cloud_store.h"
#include "platform/files.h"
#include "platform/job_system.h"
#include "platform/log.h"
#include "platform/threads.h"
#include "scenes/local_picture.h"
#include "scenes/scenes.h"
#include "session/game_session.h"
#include "session/scene_id.h"

namespace hueleaf {
namespace {

constexpr const char* kDataFolder = "/data";
constexpr const char* kCacheFolder = "/data/cache";
constexpr const char* kAssetsFolder = "/assets";
constexpr const char* kRegularFont = "/fonts/DejaVuSans.ttf";
constexpr const char* kBoldFont = "/fonts/DejaVuSans-Bold.ttf";

// clang-format off
// The page's base URL (up to its last '/'), where the bundled bucket is served.
EM_JS(char*, WebPageBase, (), {
    const base = location.href.replace(/[?#].*$/, "").replace(/[^/]*$/, "");
    const size = lengthBytesUTF8(base) + 1;
    const text = _malloc(size);
    stringToUTF8(base, text, size);
    return text;
});

// The data folder to IndexedDB, now (the page also syncs after writes and when it is hidden).
EM_JS(void, WebSyncData, (), {
    if (Module.hueleafSyncData) Module.hueleafSyncData();
});

// Each frame run: its game time, the milliseconds it took and those of them its drawing took,
// for the page's benchmark (kept only while the page asks for them).
EM_JS(void, WebFrameTimed, (double gameTime, double frameMs, double renderMs), {
    if (!Module.hueleafFirstFrameMs) Module.hueleafFirstFrameMs = performance.now();
    if (Module.hueleafFrames) Module.hueleafFrames.push([gameTime, frameMs, renderMs]);
});

// Emscripten's OpenAL renders silence on the audio thread as long as its AudioContext runs: an
// idle game with no sound playing suspends it (true) and resumes it when frames come back
// (false). True when it is suspended now.
EM_JS(int, WebSuspendAudio, (int suspend), {
    if (typeof AL === "undefined" || !AL.currentCtx) return 0;
    const context = AL.currentCtx;
    if (suspend) {
        for (const id in context.sources)
            if (context.sources[id].state === 0x1012) return 0;  // AL_PLAYING
        if (context.audioCtx.state !== "running") return 0;
        context.audioCtx.suspend();
        return 1;
    }
    if (context.audioCtx.state === "suspended") context.audioCtx.resume();
    return 0;
});

// Tells the page the game has quit (a --quit-after run), for its tests.
EM_JS(void, WebQuit, (int status), {
    if (Module.hueleafQuit) Module.hueleafQuit(status);
});
// clang-format on

std::string PageBase() {
    char* text = WebPageBase();
    std::string base = text ? text : "";
    std::free(text);
    return base;
}

void PostToMain(std::function<void()> task) {
    MainThread::Post(std::move(task));
}

// picture=ID: the page fetched the drawing to a file; it opens as --picture opens a local one.
bool OpenPicture(const std::string& path, GameSession& session) {
    std::optional<std::string> text = Files::ReadText(path);
    if (!text) {
        Log::Error("Picture " + path + " cannot be read; starting in the menu");
        return false;
    }
    session.picture.currentColoringItem = LocalPictureItem(path, std::move(*text));
    return true;
}

// The renderer with the time its frames take to draw counted, apart from the engine's own work.
class TimedRenderer final : public IRenderer {
  public:
    explicit TimedRenderer(IRenderer& inner) : inner_(inner) {}
    GpuObjectCounts GpuObjects() const override { return inner_.GpuObjects(); }
    bool Render(const RenderList& list) override {
        const double start = emscripten_get_now();
        const bool drawn = inner_.Render(list);
        renderMs += emscripten_get_now() - start;
        return drawn;
    }
    void Invalidate() override { inner_.Invalidate(); }
    Frame ReadFrame() override { return inner_.ReadFrame(); }
    Vector2 MeasureText(const std::string& text, float fontSize, bool bold) override {
        return inner_.MeasureText(text, fontSize, bold);
    }

    double renderMs = 0.0;  // since the frame began

  private:
    IRenderer& inner_;
};

// Everything of a run, on the heap: main returns to the browser once the loop is handed over,
// and what it made must live on.
struct WebGame {
    AppSettings settings;
    std::shared_ptr<GameSession> session = std::make_shared<GameSession>();
    std::shared_ptr<CatalogStorage> storage;
    BackgroundWriter writer;
    std::optional<CatalogStorage::WriterScope> writing;
    std::unique_ptr<JobSystem> jobs;
    std::unique_ptr<SdlGlWindow> window;
    std::unique_ptr<GlRenderer> renderer;
    std::unique_ptr<WebApplication> application;
    std::unique_ptr<OpenALAudio> audio;
    std::optional<AudioOutput::Scope> audioScope;
    std::unique_ptr<WebServices> services;
    std::unique_ptr<ReplayWindow> input;
    std::unique_ptr<OverlayWindow> overlayWindow;
    std::unique_ptr<OverlayRenderer> overlayRenderer;
    std::unique_ptr<TimedRenderer> timedRenderer;
    std::unique_ptr<Engine> engine;
    Connection flushOnPause;
    std::unique_ptr<GameLoop> loop;
    bool idle = false;            // the loop runs on the idle timer (SetIdle)
    double idleSince = 0.0;       // emscripten_get_now() when it went idle
    bool audioSuspended = false;  // by SetIdle, to be resumed with the next frame
};

// While the game idles the loop runs on a timer of this period instead of the display's frames:
// a page asking for every display frame keeps the browser's compositor busy even when it draws
// nothing. Input brings the display's frames back at once (WakeOnInput); other work (a job's end,
// a wait that ends) within a period.
constexpr int kIdlePollMs = 50;

// After this long idle with no sound playing, the audio is suspended until the next frame.
constexpr double kAudioIdleMs = 1000.0;

void SetIdle(WebGame& game, bool idle) {
    if (idle && game.idle && !game.audioSuspended && emscripten_get_now() - game.idleSince > kAudioIdleMs)
        game.audioSuspended = WebSuspendAudio(1) != 0;
    if (idle == game.idle) return;
    game.idle = idle;
    if (idle) {
        game.idleSince = emscripten_get_now();
        emscripten_set_main_loop_timing(EM_TIMING_SETTIMEOUT, kIdlePollMs);
    } else {
        emscripten_set_main_loop_timing(EM_TIMING_RAF, 1);
        if (game.audioSuspended) WebSuspendAudio(0);
        game.audioSuspended = false;
    }
}

// An SDL event watch: runs as the browser delivers the event, before the next frame polls it.
int WakeOnInput(void* arg, SDL_Event*) {
    SetIdle(*static_cast<WebGame*>(arg), false);
    return 0;
}

// WebGL's context events, on the page's thread between frames. Until it comes back frames draw
// nothing; once it does, the next frame is drawn whole.
EM_BOOL OnContextLost(int, const void*, void* arg) {
    auto* game = static_cast<WebGame*>(arg);
    game->renderer->ContextLost();
    SetIdle(*game, false);
    return EM_TRUE;  // the page wants the context back (preventDefault)
}

EM_BOOL OnContextRestored(int, const void*, void* arg) {
    auto* game = static_cast<WebGame*>(arg);
    if (!game->renderer->ContextRestored())
        Log::Error("WebGL came back but the renderer could not start in it");
    SetIdle(*game, false);
    return EM_TRUE;
}

// One display frame (or idle poll): the game's frame unless it may be left out.
void Frame(void* arg) {
    auto* game = static_cast<WebGame*>(arg);
    const auto now = std::chrono::steady_clock::now();
    if (game->loop->MayIdle(now)) {
        SetIdle(*game, true);
    } else {
        SetIdle(*game, false);
        game->timedRenderer->renderMs = 0.0;
        const double start = emscripten_get_now();
        game->loop->RunFrame(now);
        WebFrameTimed(game->loop->time(), emscripten_get_now() - start, game->timedRenderer->renderMs);
    }
    if (game->engine->hasQuit()) {
        emscripten_cancel_main_loop();
        SDL_DelEventWatch(WakeOnInput, game);
        const bool ok = game->loop->Finish();
        game->writer.Flush();
        WebSyncData();
        Log::Info("Quit");
        WebQuit(ok ? 0 : 1);
    }
}

int Main(int argc, char** argv) {
    // The log goes where the browser's developers read it: SDL's log, the console.
    Log::SetSink(PlatformLogSink());
    auto game = std::make_unique<WebGame>();
    AppSettings& settings = game->settings;
    // The page's own flags, then "--from-url" and those its URL's parameters asked for: when the
    // latter cannot be used, the game starts as the page alone asked.
    std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
    const auto marker = std::find(args.begin(), args.end(), std::string("--from-url"));
    const std::vector<std::string> pageArgs(args.begin(), marker);
    if (marker != args.end()) args.erase(marker);
    std::string error;
    if (!AppSettings::Parse(args, settings, error)) {
        Log::Error("URL parameters: " + error + "; starting without them");
        settings = AppSettings{};
        if (!AppSettings::Parse(pageArgs, settings, error)) {
            Log::Error("hueleaf: " + error);
            return 2;
        }
    }
    Log::Info(std::string("Hueleaf " HUELEAF_VERSION " in the browser, ") +
              (kThreadsAvailable ? "the threaded build" : "the one-thread build"));
    const unsigned seed = settings.seed.value_or(
        settings.fixedDt > 0.0f
            ? 0u
            : static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    Random::InitState(seed);

    for (const char* folder : {kDataFolder, kCacheFolder})
        if (!Files::MakeFolders(folder)) Log::Error(std::string("Folder ") + folder + " cannot be made");
    Files::RemoveStaleTemporaries(kDataFolder);
    Files::RemoveStaleTemporaries(kCacheFolder);
    GameSettings gameSettings = settings.LoadGameSettings(kDataFolder);
    const std::string base = PageBase();
    if (gameSettings.bucketUrl.empty()) gameSettings.bucketUrl = base + "bucket/";
    if (gameSettings.remoteConfigUrl.empty())
        gameSettings.remoteConfigUrl = base + "bucket/remote_config.json";
    Log::Info("Settings:\n" + gameSettings.Describe());
    CatalogStorageSettings storageSettings;
    storageSettings.dataFolder = kDataFolder;
    storageSettings.cacheFolder = kCacheFolder;
    storageSettings.codec.libraryName = gameSettings.saveLibraryName;
    game->storage = std::make_shared<CatalogStorage>(std::move(storageSettings));
    game->writing.emplace(*game->storage, game->writer);
    // Workers as on the desktop; the image builder spreads its work over them too. The one-thread
    // build has none: its jobs run inline, where they are posted.
    game->jobs =
        std::make_unique<JobSystem>(kThreadsAvailable ? std::max(1, JobSystem::WorkersForThisProcess()) : 0);
    ImageBuilderSettings imageSettings = game->storage->ImageSettings();
    imageSettings.tasks = game->jobs.get();
    game->storage->SetImageSettings(imageSettings);
    game->storage->SetStore(SqlitePreferenceStore::OpenInFolderOrMemory(kDataFolder));
    Log::Info("Bucket: " + RedactUrl(gameSettings.bucketUrl));
    CloudStoreService::Install(std::make_shared<FetchCloudStore>(gameSettings.bucketUrl, PostToMain));

    SdlWindowSettings windowSettings;
    windowSettings.width = settings.windowWidth;
    windowSettings.height = settings.windowHeight;
    windowSettings.minimumWidth = 1;
    windowSettings.minimumHeight = 1;
    game->window = SdlGlWindow::Create(windowSettings);
    if (game->window) {
        RendererSettings rendererSettings;
        FontSettings font;
        font.regularFile = kRegularFont;
        font.boldFile = kBoldFont;
        rendererSettings.text = std::make_shared<TextRenderer>(font);
        game->renderer = GlRenderer::Create(rendererSettings);
    }
    if (!game->renderer) {
        Log::Error("No WebGL 2 context could be made: the game cannot draw in this browser");
        return 1;
    }
    game->application = std::make_unique<WebApplication>(game->window.get(), HUELEAF_VERSION, PostToMain);
    Application::Set(game->application.get());
    game->audio = std::make_unique<OpenALAudio>();
    game->audioScope.emplace(game->audio.get());

    WebServicesSettings servicesSettings;
    servicesSettings.dataDir = kDataFolder;
    servicesSettings.remoteConfigUrl = gameSettings.remoteConfigUrl;
    servicesSettings.analyticsCollectorUrl = gameSettings.analyticsCollectorUrl;
    servicesSettings.ads.fillRate = gameSettings.adFillRate;
    servicesSettings.ads.loadDelaySeconds = gameSettings.adLoadDelaySeconds;
    // The run's seed decides which advert loads fill, so that a replay gives the same frames.
    servicesSettings.ads.seed = seed;
    game->services = std::make_unique<WebServices>(servicesSettings, PostToMain);
    const std::vector<IScreenOverlay*> overlays{&game->services->AdNetwork()};
    game->input = std::make_unique<ReplayWindow>(game->window.get(), settings.windowWidth,
                                                 settings.windowHeight, 96.0f);
    game->overlayWindow = std::make_unique<OverlayWindow>(*game->input, overlays);
    game->overlayRenderer = std::make_unique<OverlayRenderer>(*game->renderer, overlays);
    game->timedRenderer = std::make_unique<TimedRenderer>(*game->overlayRenderer);

    EngineSettings engineSettings;
    engineSettings.headlessWidth = settings.windowWidth;
    engineSettings.headlessHeight = settings.windowHeight;
    game->engine =
        std::make_unique<Engine>(engineSettings, game->overlayWindow.get(), game->timedRenderer.get());
    // A tab going to the background may be closed next: the saves made reach IndexedDB first.
    BackgroundWriter& writer = game->writer;
    game->flushOnPause = game->engine->PauseDelivered().Connect([&writer](bool paused) {
        if (!paused) return;
        writer.Flush();
        WebSyncData();
    });
    ProvideService(game->session);
    ProvideService(game->storage);

    SceneSettings sceneSettings;
    sceneSettings.soundsFolder = std::string(kAssetsFolder) + "/sounds";
    sceneSettings.uiFolder = std::string(kAssetsFolder) + "/ui";
    sceneSettings.ads = gameSettings.ads;
    sceneSettings.links = gameSettings.links;
    sceneSettings.touchCodes = gameSettings.touchCodes;
    sceneSettings.screen = gameSettings.screen;
    sceneSettings.downloads = gameSettings.downloads;
    sceneSettings.pictureBudget = gameSettings.pictureBudget;
    // Without workers a drawing loads within the scene's start frame.
    sceneSettings.jobs = game->jobs.get();
    sceneSettings.waitForJobs = settings.fixedDt > 0.0f;
    sceneSettings.openColoringFirst =
        !settings.picture.empty() && OpenPicture(settings.picture, *game->session);
    RegisterScenes(sceneSettings);
    LoadScene(SceneId::Menu);

    game->loop = std::make_unique<GameLoop>(settings, *game->engine, game->engine->renderer(), true,
                                            game->input.get());
    DesktopAdNetwork& ads = game->services->AdNetwork();
    game->loop->AddWakeSource([&ads] { return ads.SecondsToNextChange(); });
    // The browser calls the frame at its display's rate; the loop leaves idle frames out.
    SDL_AddEventWatch(WakeOnInput, game.get());
    // The browser may take the WebGL context away (a GPU reset, a phone backgrounding the tab) and
    // give it back later: the renderer forgets its GPU objects, then builds them again from what it
    // keeps, and the next frame draws as before.
    emscripten_set_webglcontextlost_callback("#canvas", game.get(), false, OnContextLost);
    emscripten_set_webglcontextrestored_callback("#canvas", game.get(), false, OnContextRestored);
    emscripten_set_main_loop_arg(Frame, game.release(), 0, true);
    return 0;
}

}  // namespace
}  // namespace hueleaf

int main(int argc, char** argv) {
    return hueleaf::Main(argc, argv);
}
