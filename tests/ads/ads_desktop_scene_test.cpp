// The desktop ad network in a running headless engine: scripted taps reach a button in the game
// until an interstitial covers the screen, then only its close button answers; the frame handed
// to the renderer carries the overlay.
#include <gtest/gtest.h>

#include "ads_scene_fixture.h"
#include "backends/desktop_ads/desktop_ad_network.h"
#include "session/game_session.h"

namespace hueleaf {
namespace {

// Keeps the texts of the last frame it was given.
class TextRecorder : public NullRenderer {
  public:
    bool Render(const RenderList& list) override {
        texts.clear();
        for (const UiDraw& item : list.ui)
            if (item.kind == UiDraw::Kind::Text) texts.push_back(item.text.text);
        return NullRenderer::Render(list);
    }
    bool Shows(const std::string& fragment) const {
        for (const std::string& t : texts)
            if (t.find(fragment) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> texts;
};

class AdsDesktopScene : public test::AdsSceneTest {
  protected:
    void SetUp() override {
        test::AdsSceneTest::SetUp();
        engine.reset();  // replaced by one with a window and a renderer
        DesktopAdSettings settings;
        settings.fillRate = 1.0f;
        settings.loadDelaySeconds = 0.5f;
        settings.interstitialCloseDelaySeconds = 2.0f;
        desktop = std::make_shared<DesktopAdNetwork>(settings);
        AdService::Install(desktop);
        overlayWindow = std::make_unique<OverlayWindow>(window, std::vector<IScreenOverlay*>{desktop.get()});
        overlayRenderer =
            std::make_unique<OverlayRenderer>(recorder, std::vector<IScreenOverlay*>{desktop.get()});
        app.screenWidth = window.width;
        app.screenHeight = window.height;
        app.dpi = window.dpi;
        engine = std::make_unique<Engine>(EngineSettings{}, overlayWindow.get(), overlayRenderer.get());
        session = ProvideFreshSession();
        ProvideService(storage);
    }
    void TearDown() override {
        engine.reset();
        test::AdsSceneTest::TearDown();
    }

    void Tap(Vector2 at) {
        window.PointerDown(at);
        engine->Step(1.0f / 60);
        window.PointerUp(at);
        engine->Step(1.0f / 60);
    }

    ScriptedWindow window;
    TextRecorder recorder;
    std::shared_ptr<DesktopAdNetwork> desktop;
    std::unique_ptr<OverlayWindow> overlayWindow;
    std::unique_ptr<OverlayRenderer> overlayRenderer;
};

TEST_F(AdsDesktopScene, InterstitialCoversTheGameUntilThePlayerClosesIt) {
    GameObject* canvas = GameObject::CreateUI("Canvas");
    canvas->AddComponent<Canvas>();
    GameObject* buttonObject = GameObject::CreateUI("Play", &canvas->transform());
    buttonObject->rectTransform()->anchorMin = {0, 0};
    buttonObject->rectTransform()->anchorMax = {1, 1};
    buttonObject->rectTransform()->sizeDelta = {0, 0};
    buttonObject->AddComponent<Image>();
    int clicks = 0;
    buttonObject->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
    AdsController* ads = StartController();
    ads->isInterstitialEnableLevelStart = true;
    engine->StepFrames(40, 1.0f / 60);  // the first interstitial and the banner load meanwhile
    ASSERT_TRUE(desktop->IsInterstitialReady());
    EXPECT_TRUE(ads->BannerLoaded());
    EXPECT_TRUE(recorder.Shows("баннер"));
    // The strip drawn is the height the layouts make room for.
    EXPECT_FLOAT_EQ(ads->BannerSizeY(),
                    420.0f * desktop->BannerHeightPixels() / static_cast<float>(window.height));

    const Vector2 middle{540, 960};
    Tap(middle);
    EXPECT_EQ(clicks, 1);

    ads->ShowStartAds();
    engine->Step(1.0f / 60);
    EXPECT_EQ(desktop->Overlay(), AdOverlayKind::Interstitial);
    EXPECT_TRUE(recorder.Shows("Закрыть можно через 2 с"));
    Tap(middle);
    Tap(desktop->CloseButtonRect().center());  // too early: no close button yet
    EXPECT_EQ(clicks, 1) << "the game below gets no input";
    EXPECT_EQ(desktop->Overlay(), AdOverlayKind::Interstitial);

    engine->StepFrames(120, 1.0f / 60);
    EXPECT_TRUE(recorder.Shows("Закрыть"));
    Tap(desktop->CloseButtonRect().center());
    EXPECT_EQ(desktop->Overlay(), AdOverlayKind::None);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(AdsShown(), (std::vector<std::string>{"Interstitial/LevelStart/Shown",
                                                    "Interstitial/LevelStart/Finished"}));

    Tap(middle);
    EXPECT_EQ(clicks, 2);
    engine->StepFrames(40, 1.0f / 60);
    EXPECT_TRUE(desktop->IsInterstitialReady()) << "the next one loaded after the close";
}

}  // namespace
}  // namespace hueleaf
