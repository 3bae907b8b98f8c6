// The finishing sequence's end and the scene controls around the picture.
#include <gtest/gtest.h>

#include <limits>

#include "ads/ads_controller.h"
#include "catalog/file_manager.h"
#include "coloring/main_controller.h"
#include "coloring_scene.h"
#include "menu/debug_manager.h"
#include "menu/window.h"
#include "scripted_ad_network.h"
#include "session/scene_id.h"

namespace hueleaf::coloring_test {
namespace {

// Brings the scene to its finished page at a known moment, so that the tests can check what the
// finish does to windows, counters, adverts and controls.
class ColoringFinish : public ColoringScene {
  protected:
    // Opens the picture afresh and finishes it with the forced fill.
    void FinishPicture() {
        // Progress is stored in the data folder, which outlives a scene load, so tests that loop
        // over cases would otherwise reopen the picture they have just finished.
        FileManager::DeleteStateData(*storage, "7");  // a picture finished before opens finished
        Open(Fixture("taps.svg"));
        Seconds(1.1f);
        // The fill starts the finishing sequence but does not wait for it; the frames stepped
        // afterwards carry it out, with 0.1 s to spare.
        Svg()._FillNextForce_();
        // The delayed UpdateFill, the three waits before the page and the page's own time.
        Seconds(1.0f + 1.8f + SVGController::kFinishedPageHold + 0.1f);
    }
    // The scene's rating window.
    Window& Rate() const { return *dynamic_cast<Window*>(Svg().windowRate.get()); }
};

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
    // The order of opening decides which window is on top: second is opened last, so it has to
    // close first.
    first->Open();
    second->Open();
    press(Key::Escape);
    EXPECT_FALSE(second->gameObject().activeSelf()) << "the window on top closes first";
    EXPECT_TRUE(first->gameObject().activeSelf());
    first->Open();  // the flag is shared: open again what is on screen
    press(Key::Back);
    EXPECT_FALSE(first->gameObject().activeSelf());
    EXPECT_EQ(SceneManager::GetActiveSceneIndex(), SceneIndex(SceneId::Coloring));
    // Closing windows must not count as leaving the level: neither key press so far has logged an
    // end.
    EXPECT_TRUE(analytics->Named("Level_End").empty());

    // No window: the colouring page's back button, an unfinished level's end.
    press(Key::Escape);
    ASSERT_EQ(analytics->Named("Level_End").size(), 1u);
    EXPECT_EQ(analytics->Named("Level_End")[0].Text("State"), "Exit");
    // Sent one frame after the first Escape, to show that a repeated press cannot log the level's
    // end twice.
    press(Key::Escape);  // leaving already: nothing more
    EXPECT_EQ(analytics->Named("Level_End").size(), 1u);
    EXPECT_EQ(SceneManager::GetActiveSceneIndex(), SceneIndex(SceneId::Menu));

    // The finished page: its menu button, no second level end.
    WriteProgress(std::vector<bool>(6, true));
    Open(Fixture("taps.svg"));
    press(Key::Escape);
    Frames(1);
    // The one event is still that of the unfinished level above; leaving a finished picture adds
    // none.
    EXPECT_EQ(analytics->Named("Level_End").size(), 1u);
    EXPECT_EQ(SceneManager::GetActiveSceneIndex(), SceneIndex(SceneId::Menu));
}

// The prompt is due when the count after the finish is 4, 9 and so on, and the player has not
// rated: 3 becomes 4 and opens it, 4 becomes 5 and does not, 8 becomes 9 and does.
TEST_F(ColoringFinish, TheRatingWindowOpensOnTheFourthNinthAndSoOnCompletion) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    struct Case {
        int32_t countBefore;
        bool rated, opens;
    } cases[] = {{3, false, true},        {4, false, false},    {8, false, true},
                 {3, true, false},        {kMax, false, false},  // both counters stay at the top
                 {kMax - 1, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "coloredCount " << c.countBefore << (c.rated ? " rated" : ""));
        // At the top value the expected count stays put, as adding one to it would overflow a
        // signed integer, which is undefined.
        const int32_t after = c.countBefore == kMax ? kMax : c.countBefore + 1;
        SaveManager::SetColoredCount(*storage, c.countBefore);
        // Both counters start from the same value, so one expected result serves for the two.
        SaveManager::SetColoredCounter(*storage, c.countBefore);
        SaveManager::SetRated(*storage, c.rated);
        FinishPicture();
        EXPECT_EQ(SaveManager::GetColoredCount(*storage), after);
        EXPECT_EQ(SaveManager::GetColoredCounter(*storage), after);
        EXPECT_EQ(Rate().gameObject().activeSelf(), c.opens);
        EXPECT_EQ(Window::IsWindowOpen(), c.opens);
        // Clears the shared open flag too, so that the next case's IsWindowOpen check starts from
        // a closed state.
        Rate().Close();
    }
}

// "Rate" and "No" both store the rated mark and so end the prompts; "Later" leaves it unset. Only
// "Rate" opens the store page.
TEST_F(ColoringFinish, TheRatingAnswerDecidesWhetherThePromptReturns) {
    struct Case {
        const char* button;
        bool rated, storeOpened;
    } cases[] = {{"Rate", true, true}, {"Later", false, false}, {"No", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // One below the fourth completion, so that the finish that follows brings the prompt up.
        SaveManager::SetColoredCount(*storage, 3);
        SaveManager::SetRated(*storage, false);
        // The same application object serves all three cases and collects its addresses, so the
        // list is emptied before each.
        app.openedUrls.clear();
        FinishPicture();
        ASSERT_TRUE(Rate().gameObject().activeSelf());
        // The tap goes to the button's place on screen, so the window has to reach its final size
        // first.
        Seconds(0.35f);  // the pop-in
        GameObject& button = Rate().transform().Find("Panel")->Find(c.button)->gameObject();
        Tap(button.rectTransform()->ScreenRect().center());
        EXPECT_FALSE(Rate().gameObject().activeSelf());
        EXPECT_FALSE(Window::IsWindowOpen());
        EXPECT_EQ(SaveManager::GetRated(*storage), c.rated);
        EXPECT_EQ(app.openedUrls, c.storeOpened
                                      ? std::vector<std::string>{"market://details?id=com.varnelo.hueleaf"}
                                      : std::vector<std::string>{});

        // Five finished pictures later (count 8 -> 9) the prompt returns only after "later".
        SaveManager::SetColoredCount(*storage, 8);
        // The stored answer is left as the button set it; only the count was moved on, which
        // spares playing the pictures in between.
        FinishPicture();
        EXPECT_EQ(Rate().gameObject().activeSelf(), !c.rated);
        Rate().Close();
    }
}

// The finished page shows for its own sequence's time before an interstitial covers it, and a rating
// prompt due at the same finish waits for the advert to close.
TEST_F(ColoringFinish, TheLevelEndAdvertWaitsForThePageAndTheRatingWaitsForTheAdvert) {
    auto network = std::make_shared<ScriptedAdNetwork>();
    AdService::Install(network);
    network->interstitialReady = true;
    AdsController* ads = GameObject::Create("Ads")->AddComponent<AdsController>();
    // The cases are: the advert and then the prompt; the advert alone; and a window already open,
    // which keeps the advert away and lets the prompt come at once.
    struct Case {
        bool rateDue, windowOpen;
    } cases[] = {{true, false}, {false, false}, {true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "rate due " << c.rateDue << ", window open " << c.windowOpen);
        // Set anew for every case, so that none depends on what the case before left in the
        // controller.
        ads->isInterstitialEnableLevelEnd = true;
        ads->interTimer = 999.0f;
        // The finish turns 3 into 4, when the prompt is due, or 4 into 5, when it is not.
        SaveManager::SetColoredCount(*storage, c.rateDue ? 3 : 4);
        SaveManager::SetRated(*storage, false);
        // The network counts calls over all the cases, so each case compares with the number at
        // its own start.
        const int shown = network->showInterstitialCalls;
        FileManager::DeleteStateData(*storage, "7");
        Open(Fixture("taps.svg"));
        Seconds(1.1f);
        Svg()._FillNextForce_();
        // FinishPicture would run past the page's hold. This stops about 0.1 s into it, with the
        // page up and the advert still to come.
        Seconds(1.0f + 1.8f + 0.1f);
        ASSERT_TRUE(Svg().pageFinished->activeSelf());
        Window* hint = c.windowOpen
                           ? dynamic_cast<Window*>(FindObjectOfType<MainController>()->windowInfo.get())
                           : nullptr;
        if (hint) hint->Open();
        // With the 0.1 s already spent, this ends about 0.2 s before the hold is over; the 0.4 s
        // step further down ends about 0.2 s after it.
        Seconds(SVGController::kFinishedPageHold - 0.3f);
        EXPECT_EQ(network->showInterstitialCalls, shown) << "the page shows first";
        EXPECT_FALSE(Rate().gameObject().activeSelf());
        Seconds(0.4f);
        if (c.windowOpen) {
            EXPECT_EQ(network->showInterstitialCalls, shown) << "never over a window the player opened";
            EXPECT_TRUE(Rate().gameObject().activeSelf()) << "nothing to wait for";
            Rate().Close();
            // Both windows are closed before the next case, since an open one would hold back its
            // advert.
            hint->Close();
            continue;
        }
        EXPECT_EQ(network->showInterstitialCalls, shown + 1);
        EXPECT_FALSE(Rate().gameObject().activeSelf()) << "no window under the advert";
        // A further second shows that the prompt waits for the advert to close and not merely for
        // some time to pass.
        Seconds(1.0f);
        EXPECT_FALSE(Rate().gameObject().activeSelf());
        network->CloseInterstitial();
        // The prompt is looked for one frame after the close, which gives the scene a step to
        // react in.
        Frames(1);
        EXPECT_EQ(Rate().gameObject().activeSelf(), c.rateDue) << "after the advert closed";
        Rate().Close();
    }
}

TEST_F(ColoringFinish, ColourAgainAsksBeforeItWipesTheFinishedPicture) {
    // Six set flags make the picture open on its finished page, with no need to play it through.
    WriteProgress(std::vector<bool>(6, true));
    Open(Fixture("taps.svg"));
    ASSERT_TRUE(Svg().pageFinished->activeSelf());
    GameObject& again = Svg().pageFinished->transform().Find("ColorAgain")->gameObject();
    Transform* question = FindObjectOfType<Canvas>()->transform().Find("WindowRestart");
    ASSERT_NE(question, nullptr);
    // Two frames more than a plain tap takes, so that what the button starts can show before the
    // checks.
    auto tap = [&](GameObject& o) {
        Tap(o.rectTransform()->ScreenRect().center());
        Frames(2);
    };

    tap(again);
    ASSERT_TRUE(question->gameObject().activeSelf()) << "one tap only asks";
    EXPECT_TRUE(Window::IsWindowOpen());
    EXPECT_TRUE(FileManager::LoadState(*storage, "7").has_value());
    // Cancel is tapped by its position as well, so the question must have finished popping in.
    Seconds(0.35f);
    tap(question->Find("Panel")->Find("Cancel")->gameObject());
    EXPECT_FALSE(question->gameObject().activeSelf());
    EXPECT_TRUE(FileManager::LoadState(*storage, "7").has_value());
    EXPECT_TRUE(Svg().pageFinished->activeSelf());

    // Cancelling loaded no scene, so the references to the button and the question still hold.
    tap(again);
    Seconds(0.35f);
    tap(question->Find("Panel")->Find("Confirm")->gameObject());
    Frames(2);
    EXPECT_FALSE(FileManager::LoadState(*storage, "7").has_value()) << "the progress is wiped once confirmed";
    // The restart is told from earlier starts by the newest event's state.
    EXPECT_EQ(analytics->Named("Level_Start").back().Text("State"), "Restart");
}

TEST_F(ColoringFinish, ThePaletteAndTheTopBarLeaveTheScreenAtTheFinish) {
    Open(Fixture("taps.svg"));
    const float h = static_cast<float>(window.height);
    // Screen coordinates grow upwards from the bottom, so a top edge at or below zero means wholly
    // out of view; half a pixel is allowed for rounding.
    EXPECT_LE(Svg().paletteTransform->ScreenRect().yMax(), 0.5f) << "below the screen before the slide-in";
    Seconds(1.1f);
    EXPECT_GT(Svg().paletteTransform->ScreenRect().yMax(), 0.0f);
    Svg()._FillNextForce_();
    Seconds(1.0f + 2.3f + 0.1f);
    ASSERT_TRUE(Svg().pageFinished->activeSelf());
    EXPECT_LE(Svg().paletteTransform->ScreenRect().yMax(), 0.5f);
    // The bar leaves the other way: its lower edge has to reach the top of the window.
    EXPECT_GE(Svg().buttonsTop->ScreenRect().yMin(), h - 0.5f);
}

TEST_F(ColoringFinish, TheFinishedPageOffersTheHintShareOnlyUntilTheHintWasReceived) {
    WriteProgress(std::vector<bool>(6, true));
    // The order matters: the received mark is stored and not taken back, so the pass without it
    // has to come first.
    for (bool received : {false, true}) {
        if (received) SaveManager::SetHintReceivedFromImage(*storage, "7");
        Open(Fixture("taps.svg"));
        // Exactly one of the two share buttons shows in either state.
        EXPECT_EQ(Svg().shareButtonHint->activeSelf(), !received);
        EXPECT_EQ(Svg().shareButton->activeSelf(), received);
    }
}

TEST_F(ColoringFinish, TheHintCounterAndTheDebugButtonsFollowThePreferences) {
    // Both passes share one preference store, so what the first one records there is still in
    // force in the second.
    for (bool debug : {false, true}) {
        SaveManager::SetIsDebug(*storage, debug);
        SaveManager::SetHintCount(*storage, 4);
        Open(Fixture("taps.svg"));
        MainController& controls = *FindObjectOfType<MainController>();
        EXPECT_EQ(controls.fillObjectButtonsCheat->activeSelf(), debug);
        EXPECT_EQ(controls.hintCountText->text, "4");

        // A starting balance granted meanwhile shows at once.
        SaveManager::AddFirstHints(*storage, 2);
        // In the first pass the grant replaces the 4 with 2. In the second the store has already
        // had its grant, so the 4 stays; `debug` merely tells the passes apart here.
        EXPECT_EQ(controls.hintCountText->text, debug ? "4" : "2") << "granted once per store";
        // The same text is checked after a frame, so that an update in the scene cannot quietly
        // bring the old number back.
        Frames(1);
        EXPECT_EQ(controls.hintCountText->text, debug ? "4" : "2");

        // Debug mode turned on or off while the picture is open: the buttons follow at once.
        DebugManager::ToggleDebugState();
        // No frame runs between the toggle and this check, so the buttons must change within the
        // call itself.
        EXPECT_EQ(controls.fillObjectButtonsCheat->activeSelf(), !debug);
        // Toggling back tries the opposite direction and returns the mode to this pass's value.
        DebugManager::ToggleDebugState();
        EXPECT_EQ(controls.fillObjectButtonsCheat->activeSelf(), debug);
    }
}

}  // namespace
}  // namespace hueleaf::coloring_test
