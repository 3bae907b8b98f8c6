/*
 * Sets up the headless app around each colouring test and turns scripted gestures into window
 * events, each followed by engine frames. SetUp prepares the folder, the preferences and the
 * process-wide services, then calls Restart for the engine and session, which Open relies on to
 * load a picture. Svg and the helpers built on it look the controller up afresh at each call, so
 * they need a loaded colouring scene.
 */
#include "coloring_scene.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/preferences.h"
#include "session/scene_id.h"

namespace hueleaf::coloring_test {

std::string RecordedEvent::Text(const std::string& parameter) const {
    // A number under the same name is passed over before std::get could throw on it, and the
    // search goes on to the next parameter.
    for (const AnalyticsParameter& p : parameters)
        if (p.name == parameter && !p.IsInteger()) return std::get<std::string>(p.value);
    return "";
}

std::vector<RecordedEvent> RecordingEvents::Named(const std::string& name) const {
    std::vector<RecordedEvent> out;
    for (const RecordedEvent& e : events)
        if (e.name == name) out.push_back(e);
    return out;
}

void ColoringScene::SetUp() {
    static int counter = 0;
    // Process id plus a per-process counter keeps parallel runs and successive tests apart: the
    // third test of process 4321 gets hueleaf-coloring-4321-3.
    dataFolder = std::filesystem::temp_directory_path() /
                 ("hueleaf-coloring-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
    // Process ids are reused, so a folder left by an aborted run could otherwise leak its progress
    // files into this test.
    std::filesystem::remove_all(dataFolder);
    std::filesystem::create_directories(dataFolder);
    storage->SetDataFolder(dataFolder.string());
    storage->SetStore(std::make_shared<MemoryPreferenceStore>());
    // The background music would sound under every test's sound effects: it stays off here.
    SaveManager::SetMusicDisabled(*storage, true);
    AnalyticsService::Install(analytics);
    Application::Set(&app);
    audioScope = std::make_unique<AudioOutput::Scope>(&audio);

    SceneSettings scenes;
    scenes.soundsFolder = std::string(HUELEAF_SOURCE_DIR) + "/assets/sounds";
    scenes.uiFolder = std::string(HUELEAF_SOURCE_DIR) + "/assets/ui";
    RegisterScenes(scenes);
    Restart();
}

void ColoringScene::TearDown() {
    // The engine goes first, while the audio, application and analytics it was running with are
    // still installed.
    engine.reset();
    session.reset();
    audioScope.reset();
    Application::Set(nullptr);
    AnalyticsService::Install(nullptr);
    std::filesystem::remove_all(dataFolder);
}

std::string ColoringScene::Fixture(const std::string& name) {
    std::ifstream in(std::string(HUELEAF_SOURCE_DIR) + "/tests/coloring/fixtures/" + name, std::ios::binary);
    // The check is not fatal: with a missing file the test goes on with an empty text.
    EXPECT_TRUE(in.good()) << "missing fixture " << name;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void ColoringScene::Restart() {
    // Destroyed before its successor is built; a plain assignment would construct the new engine
    // while the old one is still alive.
    engine.reset();
    window.width = app.screenWidth;
    window.height = app.screenHeight;
    engine = std::make_unique<Engine>(EngineSettings{}, &window, renderer);
    session = ProvideFreshSession();
    ProvideService(storage);
}

void ColoringScene::Open(std::optional<std::string> svgText, const std::string& id) {
    auto item = std::make_shared<ColoringItem>(ColoringItemData(id, "Animals|Nature", "", false, false));
    item->textAsset = std::move(svgText);
    Session().picture.currentColoringItem = item;
    LoadScene(SceneId::Coloring);
    engine->Step(kFrame);
}

void ColoringScene::Frames(int count) {
    engine->StepFrames(count, kFrame);
}

void ColoringScene::Seconds(float seconds) {
    // Adding a half rounds to the nearest frame: 0.35 s is 21 frames even if the division yields
    // 20.9999.
    Frames(static_cast<int>(seconds / kFrame + 0.5f));
}

void ColoringScene::Touch(Vector2 press, Vector2 release) {
    window.PointerDown(press);
    Frames(1);
    // A tap has equal points and takes two frames; a drag gets a move and takes three.
    if (!(press == release)) {
        window.PointerMove(release);
        Frames(1);
    }
    window.PointerUp(release);
    Frames(1);
}

void ColoringScene::PressKey(Key key) {
    InputEvent e;
    e.type = InputEvent::Type::KeyDown;
    e.key = key;
    window.Push(e);
    Frames(1);
}

void ColoringScene::Stroke(const std::vector<Vector2>& points) {
    // front() and back() need at least one point. Three points take four frames: press, two moves,
    // release.
    if (points.empty()) return;
    window.PointerDown(points.front());
    Frames(1);
    for (size_t i = 1; i < points.size(); ++i) {
        window.PointerMove(points[i]);
        Frames(1);
    }
    window.PointerUp(points.back());
    Frames(1);
}

Vector2 ColoringScene::ScreenOf(Vector2 world) const {
    return Camera::main()->WorldToScreenPoint(Vector3(world, 0.0f)).XY();
}

void ColoringScene::TapWorld(Vector2 world) {
    Tap(ScreenOf(world));
}

SVGController& ColoringScene::Svg() const {
    SVGController* svg = FindObjectOfType<SVGController>();
    if (!svg) throw std::runtime_error("no SVGController in the scene");
    return *svg;
}

std::vector<ImagePart*> ColoringScene::Parts() const {
    std::vector<ImagePart*> out;
    // Without a part list the result is empty, and Part(index) then throws from at().
    if (Svg().imageParts)
        for (const auto& handle : *Svg().imageParts) out.push_back(handle.get());
    return out;
}

std::vector<ColorSelectionButton*> ColoringScene::Buttons() const {
    std::vector<ColorSelectionButton*> out;
    for (const auto& handle : Svg().colorButtons) out.push_back(handle.get());
    return out;
}

std::vector<bool> ColoringScene::Flags() const {
    std::vector<bool> out;
    for (ImagePart* part : Parts()) out.push_back(part->isColored());
    return out;
}

void ColoringScene::WriteProgress(const std::vector<bool>& flags, const std::string& id) {
    SaveData data;
    data.num = id;
    data.filledColors = flags;
    ASSERT_TRUE(FileManager::SaveState(*storage, data, id));
}

std::optional<SaveData> ColoringScene::ReadProgress(const std::string& id) const {
    return FileManager::LoadState(*storage, id);
}

}  // namespace hueleaf::coloring_test
