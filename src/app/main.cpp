// hueleaf: the game on the desktop. Reads the flags, opens the window (or an offscreen one),
// picks the backends, builds the scenes and runs the frame loop.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "app/app_settings.h"
#include "app/desktop_application.h"
#include "app/game_loop.h"
#include "backends/sdl_gl/gl_renderer.h"
#include "backends/sdl_gl/sdl_gl_window.h"
#include "engine/engine.h"
#include "platform/files.h"
#include "platform/log.h"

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

// The scene shown until the game's own scenes are registered: a camera over an empty world.
void RegisterFallbackScene() {
    if (SceneManager::IsRegistered(0)) return;
    SceneManager::Register(0, [] {
        GameObject* camera = GameObject::Create("Main Camera");
        camera->AddComponent<Camera>()->orthographicSize = 2400.0f;
    });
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
    const unsigned seed = settings.seed.value_or(
        static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    Random::InitState(seed);

    const std::string dataDir = ResolveDataDir(settings);
    if (!Files::MakeFolders(dataDir)) {
        Log::Error("Data folder " + dataDir + " cannot be made; progress will not be kept");
    }
    Log::Info("Data folder: " + dataDir);

    WindowSettings windowSettings;
    windowSettings.width = settings.windowWidth;
    windowSettings.height = settings.windowHeight;
    windowSettings.hidden = settings.headless;
    windowSettings.offscreen = settings.headless;
    windowSettings.vsync = !settings.headless;
    std::unique_ptr<SdlGlWindow> window = SdlGlWindow::Create(windowSettings);
    std::unique_ptr<GlRenderer> renderer;
    if (window) {
        RendererSettings rendererSettings;
        rendererSettings.presentToWindow = !settings.headless;
        renderer = GlRenderer::Create(rendererSettings);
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

    int status = 0;
    {
        EngineSettings engineSettings;
        engineSettings.headlessWidth = settings.windowWidth;
        engineSettings.headlessHeight = settings.windowHeight;
        Engine engine(engineSettings, window.get(), renderer.get());
        RegisterFallbackScene();
        SceneManager::LoadScene(0);
        GameLoop loop(settings, engine, engine.renderer(), !settings.headless);
        status = loop.Run() ? 0 : 1;
    }
    Application::Set(nullptr);
    return status;
}

}  // namespace
}  // namespace hueleaf

int main(int argc, char** argv) {
    return hueleaf::Main(argc, argv);
}
