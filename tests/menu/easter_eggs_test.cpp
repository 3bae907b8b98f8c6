// The touch codes, the fake error window and debug mode, on the menu's real extras (as the menu
// scene builds them) in a headless engine driven by scripted touches.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "catalog/catalog_storage.h"
#include "catalog/save_manager.h"
#include "engine/audio_source.h"
#include "engine/engine.h"
#include "headless_audio.h"
#include "menu/debug_manager.h"
#include "menu/easter_eggs.h"
#include "menu/version_text.h"
#include "menu/window_easter.h"
#include "platform/application.h"
#include "platform/audio.h"
#include "platform/preferences.h"
#include "scenes/menu_extras.h"
#include "services/sound_manager.h"
#include "session/game_session.h"

namespace hueleaf {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kLeft = 200.0f;   // a tap on the left half of the 1080-pixel screen: 0
constexpr float kRight = 880.0f;  // on the right half: 1

class EasterEggsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        storage->SetStore(std::make_shared<MemoryPreferenceStore>());
        Application::Set(&app);
        window.width = app.screenWidth;
        window.height = app.screenHeight;
        engine = std::make_unique<Engine>(EngineSettings{}, &window);
        session = ProvideFreshSession();
        ProvideService(storage);

        GameObject* sounds = GameObject::Create("Sounds");
        sounds->AddComponent<SoundManager>()->soundTemplate = SoundManager::MakeSoundTemplate();
        GameObject* canvas = GameObject::CreateUI("Canvas");
        canvas->AddComponent<Canvas>();
        SceneSettings settings;
        settings.soundsFolder = HUELEAF_SOURCE_DIR "/assets/sounds";
        settings.uiFolder = HUELEAF_SOURCE_DIR "/assets/ui";
        codes = settings.touchCodes;
        extras = BuildMenuExtras(*canvas, settings);

        // One more debug-only object, as the menu adds its own to the extras' manager.
        debugObject = GameObject::Create("DebugOnly");
        extras.debugManager->debugObjects.push_back(debugObject);
        engine->Step(kFrame);
    }
    void TearDown() override {
        engine.reset();
        Application::Set(nullptr);
    }

    // One finger down for a frame, then up.
    void Tap(float x) {
        window.TouchDown(1, {x, 600.0f});
        engine->Step(kFrame);
        window.TouchUp(1, {x, 600.0f});
        engine->Step(kFrame);
    }
    void Type(const std::string& digits) {
        for (char digit : digits) Tap(digit == '1' ? kRight : kLeft);
    }
    // Two fingers, landing in the same frame or one after the other.
    void TwoFingerReset(bool sameFrame) {
        window.TouchDown(2, {kLeft, 300.0f});
        if (!sameFrame) engine->Step(kFrame);
        window.TouchDown(3, {kRight, 300.0f});
        engine->Step(kFrame);
        window.TouchUp(2, {kLeft, 300.0f});
        window.TouchUp(3, {kRight, 300.0f});
        engine->Step(kFrame);
    }

    WindowEaster& Logos() const { return *extras.windowScreensaver; }
    WindowEasterError& Error() const { return *extras.windowEasterEggError; }
    const std::string& Code() const { return extras.easterEggs->currentCode; }
    bool LogoShown(size_t index) const {
        return Logos().gameObject().activeSelf() && Logos().logos.at(index)->activeSelf();
    }
    // What the codes' actions have done so far.
    struct Seen {
        bool logo0, logo1, error, debug;
        bool operator==(const Seen&) const = default;
    };
    Seen Now() const {
        return {LogoShown(0), LogoShown(1), Error().gameObject().activeSelf(),
                SaveManager::GetIsDebug(*storage)};
    }

    HeadlessApplication app;
    ScriptedWindow window;
    HeadlessAudio audio{[] { return static_cast<double>(Time::time); }};
    AudioOutput::Scope output{&audio};
    std::unique_ptr<Engine> engine;
    std::shared_ptr<CatalogStorage> storage = std::make_shared<CatalogStorage>();
    std::shared_ptr<GameSession> session;
    TouchCodes codes;
    MenuExtras extras;
    GameObject* debugObject = nullptr;
};

TEST_F(EasterEggsTest, EachCodeFiresOnItsLastDigitAfterATwoFingerReset) {
    struct Case {
        const char* name;
        std::string code;
        Seen after;
    } cases[] = {
        {"first logo", codes.codeScreensaverLogo0, {true, false, false, false}},
        {"second logo", codes.codeScreensaverLogo1, {false, true, false, false}},
        {"error window", codes.codeErrorWindow, {false, false, true, false}},
        {"debug toggle", codes.codeDebugToggle, {false, false, false, true}},
    };
    bool sameFrame = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoFingerReset(sameFrame = !sameFrame);
        EXPECT_EQ(Code(), "");
        Type(c.code.substr(0, c.code.size() - 1));
        EXPECT_EQ(Now(), (Seen{false, false, false, false})) << "nothing before the last digit";
        Type(c.code.substr(c.code.size() - 1));
        EXPECT_EQ(Code(), c.code);
        EXPECT_EQ(Now(), c.after);

        // Put things back for the next code.
        Logos().Close();
        Error().Close();
        if (SaveManager::GetIsDebug(*storage)) DebugManager::ToggleDebugState();
    }
}

TEST_F(EasterEggsTest, ACodeNeedsNoResetAtFirstButATrailingTapSpoilsEveryCodeUntilOne) {
    Type(codes.codeScreensaverLogo0);  // right after creation
    EXPECT_TRUE(LogoShown(0));
    Logos().Close();

    // The code is not cleared by its match: typing it again appends to it and matches nothing.
    Type(codes.codeScreensaverLogo0);
    EXPECT_FALSE(LogoShown(0));

    TwoFingerReset(true);
    Tap(kLeft);  // one tap too many
    for (const std::string& code : {codes.codeScreensaverLogo0, codes.codeScreensaverLogo1,
                                    codes.codeErrorWindow, codes.codeDebugToggle})
        Type(code);
    EXPECT_EQ(Now(), (Seen{false, false, false, false}));

    TwoFingerReset(false);
    Type(codes.codeErrorWindow);
    EXPECT_EQ(Now(), (Seen{false, false, true, false}));
}

TEST_F(EasterEggsTest, TwoFingersAddNoDigitAndTheMiddleOfTheScreenIsZero) {
    Type("1");
    // Two fingers land in one frame: the code is cleared and neither counts as a digit.
    window.TouchDown(2, {kLeft, 300.0f});
    window.TouchDown(3, {kRight, 300.0f});
    engine->Step(kFrame);
    EXPECT_EQ(Code(), "");
    // A third finger while the two are held adds nothing either.
    window.TouchDown(4, {kRight, 500.0f});
    engine->Step(kFrame);
    EXPECT_EQ(Code(), "");
    window.TouchUp(2, {kLeft, 300.0f});
    window.TouchUp(3, {kRight, 300.0f});
    window.TouchUp(4, {kRight, 500.0f});
    engine->Step(kFrame);
    engine->Step(kFrame);

    Tap(540.0f);  // exactly half of 1080
    Tap(540.5f);
    Tap(539.5f);
    EXPECT_EQ(Code(), "010");
}

TEST_F(EasterEggsTest, ErrorCopiesStepTenUnitsEachAndStartAgainAfterClosing) {
    Type(codes.codeErrorWindow);
    ASSERT_TRUE(Error().gameObject().activeSelf());
    engine->Step(kFrame);
    const std::string sound = Error().errorClip->name;
    EXPECT_EQ(audio.PlaysOf(sound).size(), 1u) << "the error sound at the window's first showing";

    const RectTransform& panel = *Error().window->rectTransform();
    Button& ok = *Error().window->transform().Find("Ok")->gameObject().GetComponent<Button>();
    auto copyOffsets = [&] {
        std::vector<Vector2> offsets;
        for (const Handle<GameObject>& copy : Error().newWindows)
            offsets.push_back(copy->rectTransform()->anchoredPosition - panel.anchoredPosition);
        return offsets;
    };
    for (int i = 0; i < 3; ++i) ok.Press();
    EXPECT_EQ(copyOffsets(), (std::vector<Vector2>{{10, -10}, {20, -20}, {30, -30}}));
    EXPECT_EQ(audio.PlaysOf(sound).size(), 4u);
    for (const auto& played : audio.PlaysOf(sound)) {
        EXPECT_EQ(played.volume, 1.0f);
        EXPECT_EQ(played.pitch, 1.0f);
    }
    // The copies sit under the error window, drawn after (over) the panel.
    const Handle<GameObject> first = Error().newWindows.front();
    EXPECT_EQ(first->transform().parent(), &Error().transform());

    // A copy's own close button closes the whole window.
    first->transform().Find("Close")->gameObject().GetComponent<Button>()->Press();
    engine->Step(kFrame);
    EXPECT_FALSE(first);
    EXPECT_TRUE(Error().newWindows.empty());
    EXPECT_FALSE(Error().gameObject().activeSelf());
    EXPECT_FALSE(Window::IsWindowOpen());

    TwoFingerReset(true);
    Type(codes.codeErrorWindow);
    ok.Press();
    EXPECT_EQ(copyOffsets(), (std::vector<Vector2>{{10, -10}}));
    EXPECT_EQ(audio.PlaysOf(sound).size(), 5u) << "Start ran once: reopening plays only the copy's sound";
}

TEST_F(EasterEggsTest, TogglingDebugModeTwiceRestoresTheDebugObjects) {
    EXPECT_FALSE(debugObject->activeSelf()) << "applied before the first frame";
    DebugManager::ToggleDebugState();
    EXPECT_TRUE(SaveManager::GetIsDebug(*storage));
    EXPECT_TRUE(debugObject->activeSelf());
    DebugManager::ToggleDebugState();
    EXPECT_FALSE(SaveManager::GetIsDebug(*storage));
    EXPECT_FALSE(debugObject->activeSelf());

    // With no debug manager the toggle only flips the preference; the next manager applies it.
    Destroy(&DebugManager::Active()->gameObject());
    engine->Step(kFrame);
    EXPECT_EQ(DebugManager::Active(), nullptr);
    DebugManager::ToggleDebugState();
    EXPECT_TRUE(SaveManager::GetIsDebug(*storage));
    EXPECT_FALSE(debugObject->activeSelf());
    GameObject* next = GameObject::Create("NextScene");
    next->AddComponent<DebugManager>()->debugObjects = {debugObject};
    engine->Step(kFrame);
    EXPECT_TRUE(debugObject->activeSelf());
}

TEST_F(EasterEggsTest, TheVersionLabelNamesTheTestBuildInDebugModeOnly) {
    GameObject& label = extras.version->gameObject();
    EXPECT_EQ(label.GetComponent<Text>()->text, "Test build 1.0");
    EXPECT_FALSE(label.activeSelf());
    Type(codes.codeDebugToggle);
    EXPECT_TRUE(label.activeSelf());
    EXPECT_TRUE(debugObject->activeSelf());
}

}  // namespace
}  // namespace hueleaf
