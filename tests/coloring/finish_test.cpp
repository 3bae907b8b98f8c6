// The finishing sequence's end and the scene controls around the picture.
#include <gtest/gtest.h>

#include "coloring/main_controller.h"
#include "coloring_scene.h"
#include "menu/window.h"

namespace hueleaf::coloring_test {
namespace {

using ColoringFinish = ColoringScene;

TEST_F(ColoringFinish, TheBackKeyClosesTheWindowOnTopElseLeavesThePageShown) {
    auto press = [this](Key key) {
        InputEvent e;
        e.type = InputEvent::Type::KeyDown;
        e.key = key;
        window.Push(e);
        Frames(1);
    };
    Open(Fixture("taps.svg"));
    Seconds(1.1f);
    auto* first = GameObject::Create("first")->AddComponent<Window>();
    auto* second = GameObject::Create("second")->AddComponent<Window>();
    first->gameObject().SetActive(false);
    second->gameObject().SetActive(false);
    first->Open();
    second->Open();
    press(Key::Escape);
    EXPECT_FALSE(second->gameObject().activeSelf()) << "the window on top closes first";
    EXPECT_TRUE(first->gameObject().activeSelf());
    first->Open();  // the flag is shared: open again what is on screen
    press(Key::Back);
    EXPECT_FALSE(first->gameObject().activeSelf());
    EXPECT_EQ(SceneManager::GetActiveSceneIndex(), SceneIndex(SceneId::Coloring));
    EXPECT_TRUE(analytics->Named("Level_End").empty());

    // No window: the colouring page's back button, an unfinished level's end.
    press(Key::Escape);
    ASSERT_EQ(analytics->Named("Level_End").size(), 1u);
    EXPECT_EQ(analytics->Named("Level_End")[0].Text("State"), "Exit");
    press(Key::Escape);  // leaving already: nothing more
    EXPECT_EQ(analytics->Named("Level_End").size(), 1u);
    EXPECT_EQ(SceneManager::GetActiveSceneIndex(), SceneIndex(SceneId::Menu));

    // The finished page: its menu button, no second level end.
    WriteProgress(std::vector<bool>(6, true));
    Open(Fixture("taps.svg"));
    press(Key::Escape);
    Frames(1);
    EXPECT_EQ(analytics->Named("Level_End").size(), 1u);
    EXPECT_EQ(SceneManager::GetActiveSceneIndex(), SceneIndex(SceneId::Menu));
}

TEST_F(ColoringFinish, TheRatingWindowOpensOnTheFourthNinthAndSoOnCompletion) {
    struct Case {
        int countBefore;
        bool rated, opens;
    } cases[] = {{3, false, true}, {4, false, false}, {8, false, true}, {3, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "coloredCount " << c.countBefore << (c.rated ? " rated" : ""));
        SaveManager::SetColoredCount(c.countBefore);
        SaveManager::SetColoredCounter(0);
        SaveManager::SetRated(c.rated);
        FileManager::DeleteStateData("7");  // the previous case finished the picture
        Open(Fixture("taps.svg"));
        Seconds(1.1f);
        GameObject* rateObject = GameObject::Create("WindowRate");
        auto* rate = rateObject->AddComponent<Window>();
        rateObject->SetActive(false);
        Svg().windowRate = rate;

        Svg()._FillNextForce_();
        Seconds(1.0f + 2.3f + 0.1f);  // the delayed UpdateFill, then the four waits of the finish
        EXPECT_EQ(SaveManager::GetColoredCount(), c.countBefore + 1);
        EXPECT_EQ(SaveManager::GetColoredCounter(), 1);
        EXPECT_EQ(rateObject->activeSelf(), c.opens);
        EXPECT_EQ(Window::IsWindowOpen(), c.opens);
        rate->Close();
    }
}

TEST_F(ColoringFinish, ThePaletteAndTheTopBarLeaveTheScreenAtTheFinish) {
    Open(Fixture("taps.svg"));
    const float h = static_cast<float>(window.height);
    EXPECT_LE(Svg().paletteTransform->ScreenRect().yMax(), 0.5f) << "below the screen before the slide-in";
    Seconds(1.1f);
    EXPECT_GT(Svg().paletteTransform->ScreenRect().yMax(), 0.0f);
    Svg()._FillNextForce_();
    Seconds(1.0f + 2.3f + 0.1f);
    ASSERT_TRUE(Svg().pageFinished->activeSelf());
    EXPECT_LE(Svg().paletteTransform->ScreenRect().yMax(), 0.5f);
    EXPECT_GE(Svg().buttonsTop->ScreenRect().yMin(), h - 0.5f);
}

TEST_F(ColoringFinish, TheFinishedPageOffersTheHintShareOnlyUntilTheHintWasReceived) {
    WriteProgress(std::vector<bool>(6, true));
    for (bool received : {false, true}) {
        if (received) SaveManager::SetHintReceivedFromImage("7");
        Open(Fixture("taps.svg"));
        EXPECT_EQ(Svg().shareButtonHint->activeSelf(), !received);
        EXPECT_EQ(Svg().shareButton->activeSelf(), received);
    }
}

TEST_F(ColoringFinish, TheHintCounterAndTheDebugButtonsFollowThePreferences) {
    for (bool debug : {false, true}) {
        SaveManager::SetIsDebug(debug);
        SaveManager::SetHintCount(4);
        Open(Fixture("taps.svg"));
        MainController& controls = *FindObjectOfType<MainController>();
        EXPECT_EQ(controls.fillObjectButtonsCheat->activeSelf(), debug);
        EXPECT_EQ(controls.hintCountText->text, "4");

        // A starting balance granted meanwhile shows at once.
        SaveManager::AddFirstHints(2);
        EXPECT_EQ(controls.hintCountText->text, debug ? "4" : "2") << "granted once per store";
        Frames(1);
        EXPECT_EQ(controls.hintCountText->text, debug ? "4" : "2");
    }
}

}  // namespace
}  // namespace hueleaf::coloring_test
