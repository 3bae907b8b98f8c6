// The colouring scene's windows as the player meets them: the hint window opened by the top
// bar's hint button, spending and earning hints; the info window; every text fitting its place.
//
// Buttons are pressed by taps on their place on the screen, so a button that is covered, moved
// away or not interactable does not act. taps.svg's colourable parts: red A (1) and B (2), blue
// (3), green (5).
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ads/ads_controller.h"
#include "backends/sdl/text_renderer.h"
#include "catalog/background_writer.h"
#include "coloring/main_controller.h"
#include "coloring/window_fill_color.h"
#include "coloring_scene.h"
#include "menu/window.h"
#include "menu/window_info.h"
#include "platform/files.h"
#include "platform/log.h"
#include "scripted_ad_network.h"
#include "text_fit.h"

namespace hueleaf::coloring_test {
namespace {

class ColoringWindows : public ColoringScene {
  protected:
    void SetUp() override {
        ColoringScene::SetUp();
        AdService::Install(network);
    }
    void TearDown() override {
        ColoringScene::TearDown();
        AdService::Install(nullptr);
    }

    // The picture opened and its set-up done.
    void OpenPicture() {
        Open(Fixture("taps.svg"));
        Seconds(1.1f);
    }

    // An ad controller kept across loads, on the scripted network, with this availability.
    AdsController* StartAds(bool available) {
        AdsController* ads = GameObject::Create("Ads")->AddComponent<AdsController>();
        network->SetAvailability(available);
        return ads;
    }

    static GameObject& Child(Transform& parent, const char* path) {
        Transform* t = &parent;
        std::string rest = path;
        while (!rest.empty()) {
            const size_t slash = rest.find('/');
            t = t->Find(rest.substr(0, slash));
            if (!t) throw std::runtime_error(std::string("no ") + path);
            rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
        }
        return t->gameObject();
    }
    static GameObject& CanvasChild(const char* path) {
        return Child(FindObjectOfType<Canvas>()->transform(), path);
    }

    WindowFillColor& Hint() const { return *CanvasChild("WindowFillColor").GetComponent<WindowFillColor>(); }
    bool HintShown() const { return CanvasChild("WindowFillColor").activeSelf(); }
    MainController& Controls() const { return *FindObjectOfType<MainController>(); }

    // A tap in the middle of a UI object.
    void TapOn(GameObject& object) { Tap(object.rectTransform()->ScreenRect().center()); }
    void TapHintButton() {
        TapOn(CanvasChild("SafeArea/PageColoring/TopBar/Hint"));
        Seconds(0.35f);  // the pop-in
    }
    void TapUse() { TapOn(Hint().buttonUse->gameObject()); }
    void TapWatch() { TapOn(Hint().buttonWatchAds->gameObject()); }

    std::shared_ptr<ScriptedAdNetwork> network = std::make_shared<ScriptedAdNetwork>();
};

TEST_F(ColoringWindows, TheHintButtonOpensTheWindowWhichHoldsTheScreenUntilClosed) {
    OpenPicture();
    TapHintButton();
    ASSERT_TRUE(HintShown());
    EXPECT_TRUE(Window::IsWindowOpen());
    const auto clicks = analytics->Named("Button_Click");
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].Text("Name"), "HintButton");

    // The backdrop takes the taps around the panel: the picture under it stays uncoloured.
    TapWorld(Part(1).ImagePos().XY());
    TapOn(CanvasChild("WindowFillColor/Backdrop"));
    EXPECT_TRUE(HintShown());
    EXPECT_EQ(Flags(), std::vector<bool>(6, false));

    TapOn(CanvasChild("WindowFillColor/Panel/Close"));
    EXPECT_FALSE(HintShown());
    EXPECT_FALSE(Window::IsWindowOpen());
}

// H presses the hint button; Escape closes the window it opened; H does nothing over an open
// window (it does not stack a second one) nor on the finished page.
TEST_F(ColoringWindows, TheHKeyOpensTheHintWindowAndEscapeClosesIt) {
    OpenPicture();
    PressKey(Key::H);
    Seconds(0.35f);
    ASSERT_TRUE(HintShown());
    const auto clicks = analytics->Named("Button_Click");
    ASSERT_EQ(clicks.size(), 1u) << "the same as a tap on the button";
    EXPECT_EQ(clicks[0].Text("Name"), "HintButton");
    PressKey(Key::H);
    EXPECT_EQ(analytics->Named("Button_Click").size(), 1u);
    PressKey(Key::Escape);
    Seconds(0.35f);
    EXPECT_FALSE(HintShown());
    EXPECT_FALSE(Window::IsWindowOpen());

    Svg()._FillNextForce_();
    Seconds(4.0f);
    ASSERT_TRUE(Session().picture.isDone);
    PressKey(Key::H);
    Seconds(0.35f);
    EXPECT_FALSE(HintShown());
}

TEST_F(ColoringWindows, LabelsAndButtonsFollowTheBalanceAndTheVideo) {
    enum class Video { NoController, Unavailable, Available, Editor };
    struct Case {
        int balance;
        Video video;
        const char *useLabel, *videoLabel;
        bool useOn, videoOn;
    } cases[] = {
        {0, Video::Available, "Нету подсказок", "Получить бесплатно", false, true},
        {3, Video::Available, "Использовать", "Получить бесплатно", true, true},
        {0, Video::Unavailable, "Нету подсказок", "Видео недоступно", false, false},
        {3, Video::Unavailable, "Использовать", "Видео недоступно", true, false},
        {0, Video::NoController, "Нету подсказок", "Видео недоступно", false, false},
        {3, Video::NoController, "Использовать", "Видео недоступно", true, false},
        {0, Video::Editor, "Нету подсказок", "Получить бесплатно", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "balance " << c.balance << ", video " << static_cast<int>(c.video));
        Restart();
        network = std::make_shared<ScriptedAdNetwork>();
        AdService::Install(network);
        app.isEditor = c.video == Video::Editor;
        if (c.video == Video::Available || c.video == Video::Unavailable)
            StartAds(c.video == Video::Available);
        SaveManager::SetHintCount(*storage, c.balance);
        OpenPicture();
        TapHintButton();
        ASSERT_TRUE(HintShown());
        WindowFillColor& w = Hint();
        EXPECT_EQ(w.countText->text, std::to_string(c.balance));
        EXPECT_EQ(w.useText->text, c.useLabel);
        EXPECT_EQ(w.videoText->text, c.videoLabel);
        EXPECT_EQ(w.buttonUse->interactable, c.useOn);
        EXPECT_EQ(w.buttonWatchAds->interactable, c.videoOn);

        // Pressing the video button shows a video only where one is offered; in the editor the
        // hint comes at once.
        TapWatch();
        EXPECT_EQ(network->showRewardedCalls, c.video == Video::Available ? 1 : 0);
        EXPECT_EQ(SaveManager::GetHintCount(*storage), c.balance + (c.video == Video::Editor ? 1 : 0));
        EXPECT_TRUE(HintShown());
    }
    app.isEditor = false;
}

TEST_F(ColoringWindows, UsingAHintSpendsOneForTheRunItStartsAndCloses) {
    SaveManager::SetHintCount(*storage, 3);
    OpenPicture();
    TapHintButton();
    TapUse();

    const auto uses = analytics->Named("Hint_Use");
    ASSERT_EQ(uses.size(), 1u);
    ASSERT_EQ(uses[0].parameters.size(), 1u);
    EXPECT_EQ(uses[0].parameters[0], (AnalyticsParameter{"HintBalance", int64_t{3}}));
    EXPECT_TRUE(Session().picture.inProgress) << "the auto-fill runs";
    EXPECT_EQ(SaveManager::GetHintCount(*storage), 2);
    EXPECT_EQ(Controls().hintCountText->text, "2");
    EXPECT_FALSE(HintShown());
    EXPECT_FALSE(Window::IsWindowOpen());
    Seconds(Svg().colorFillDelay * 1.5f + 0.05f);
    EXPECT_TRUE(Part(1).isColored());
}

// What a kill at this moment leaves on disk: the progress file as the writer has renamed it into
// place so far, without waiting for the write still being made.
std::vector<bool> ProgressOnDisk(CatalogStorage& storage) {
    const std::string path = FileManager::PathState(storage) + "7";
    const std::optional<std::vector<uint8_t>> bytes = Files::ReadBytes(path);
    if (!bytes) return {};
    const std::optional<SaveData> data = SaveDataCodec::Decode(*bytes, path);
    return data ? data->filledColors : std::vector<bool>{};
}

TEST_F(ColoringWindows, AUsedHintIsChargedOnlyOnceItsPartsAreOnDisk) {
    BackgroundWriter writer;
    const CatalogStorage::WriterScope writing(*storage, writer);
    SaveManager::SetHintCount(*storage, 3);
    OpenPicture();
    TapHintButton();
    TapUse();
    ASSERT_TRUE(Session().picture.inProgress) << "the run started";
    EXPECT_EQ(SaveManager::GetHintCount(*storage), 3) << "not charged before the write is known to be made";
    EXPECT_EQ(Session().hints.unchargedSpends, 1);
    EXPECT_EQ(analytics->Named("Hint_Use").at(0).parameters[0],
              (AnalyticsParameter{"HintBalance", int64_t{3}}));

    // A kill at any frame from here on leaves the hint unspent or its three parts (red A, B and
    // blue) saved, though the camera has not reached the first of them yet.
    auto paidPartsSaved = [this] {
        const std::vector<bool> flags = ProgressOnDisk(*storage);
        return flags.size() == 6 && flags[1] && flags[2] && flags[3];
    };
    for (int frame = 0; frame < 20; ++frame) {
        SCOPED_TRACE(frame);
        const int32_t balance = SaveManager::GetHintCount(*storage);
        EXPECT_TRUE(balance == 3 || (balance == 2 && paidPartsSaved())) << "balance " << balance;
        Frames(1);
    }
    writer.Flush();
    Frames(1);
    EXPECT_EQ(SaveManager::GetHintCount(*storage), 2);
    EXPECT_EQ(Session().hints.unchargedSpends, 0);
    EXPECT_EQ(Controls().hintCountText->text, "2");
    EXPECT_EQ(Flags(), std::vector<bool>(6, false)) << "still flying to the first part";
    EXPECT_TRUE(paidPartsSaved());

    // Killed now: the next run opens the picture with what was paid for.
    Restart();
    Open(Fixture("taps.svg"));
    EXPECT_EQ(Flags(), (std::vector<bool>{false, true, true, true, false, false}));
    EXPECT_EQ(SaveManager::GetHintCount(*storage), 2);
}

TEST_F(ColoringWindows, AHintWhosePartsCannotBeSavedIsNotCharged) {
    SaveManager::SetHintCount(*storage, 3);
    // A folder where the progress file goes: every write of it fails.
    std::filesystem::create_directory(dataFolder / "coloringStateData7");
    OpenPicture();
    TapHintButton();
    Log::ScopedCapture log;
    TapUse();
    EXPECT_TRUE(Session().picture.inProgress) << "the run still colours";
    EXPECT_EQ(SaveManager::GetHintCount(*storage), 3);
    EXPECT_EQ(Session().hints.unchargedSpends, 0);
    EXPECT_TRUE(log.Contains("the hint is not charged"));
}

TEST_F(ColoringWindows, NoHintIsSpentWhileThePictureIsBusy) {
    SaveManager::SetHintCount(*storage, 3);
    // During the set-up: the window opens, but the use button waits for the picture.
    Open(Fixture("taps.svg"));
    TapHintButton();
    ASSERT_TRUE(Session().picture.inProgress);
    EXPECT_FALSE(Hint().buttonUse->interactable);
    TapUse();
    Seconds(0.8f);  // the set-up ends while the window is open
    ASSERT_FALSE(Session().picture.inProgress);
    EXPECT_TRUE(Hint().buttonUse->interactable) << "follows the end of the set-up at once";
    EXPECT_EQ(SaveManager::GetHintCount(*storage), 3);

    // During a run: one hint for the run, none for a second press.
    TapUse();
    ASSERT_TRUE(Session().picture.inProgress);
    TapHintButton();
    ASSERT_TRUE(HintShown());
    EXPECT_FALSE(Hint().buttonUse->interactable);
    EXPECT_EQ(Hint().useText->text, "Использовать");
    TapUse();
    Hint()._UseHint_();  // the action itself refuses too
    EXPECT_EQ(SaveManager::GetHintCount(*storage), 2);
    EXPECT_EQ(analytics->Named("Hint_Use").size(), 1u);
    EXPECT_TRUE(HintShown());

    // The run ends: the button comes back while the window is open.
    Seconds(3 * Svg().colorFillDelay * 2.5f + 0.2f);
    ASSERT_FALSE(Session().picture.inProgress);
    EXPECT_EQ(Flags(), (std::vector<bool>{false, true, true, true, false, false}))
        << "one run of three parts";
    EXPECT_TRUE(Hint().buttonUse->interactable);
}

TEST_F(ColoringWindows, RewardsCountOnlyWhileTheWindowIsOpen) {
    SaveManager::SetHintCount(*storage, 0);
    StartAds(true);
    OpenPicture();
    TapHintButton();
    TapWatch();
    ASSERT_EQ(network->showRewardedCalls, 1);
    network->FinishRewarded();
    EXPECT_EQ(SaveManager::GetHintCount(*storage), 1);
    EXPECT_EQ(Hint().countText->text, "1");
    EXPECT_EQ(Hint().useText->text, "Использовать");
    EXPECT_TRUE(Hint().buttonUse->interactable);
    EXPECT_EQ(Controls().hintCountText->text, "1");
    EXPECT_TRUE(HintShown()) << "the window stays open after a reward";

    Hint().Close();
    Session().ads.OnRewardEarned.Emit();  // a reward meant for another window
    EXPECT_EQ(SaveManager::GetHintCount(*storage), 1);

    // With rewarded videos switched off the controller grants at once.
    SaveManager::SetRewardedDisabled(*storage, true);
    TapHintButton();
    TapWatch();
    EXPECT_EQ(network->showRewardedCalls, 1);
    EXPECT_EQ(SaveManager::GetHintCount(*storage), 2);
}

TEST_F(ColoringWindows, ARewardAtTheTopOfTheRangeKeepsTheBalanceThere) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    SaveManager::SetHintCount(*storage, kMax - 1);
    StartAds(true);
    OpenPicture();
    TapHintButton();
    for (int video = 0; video < 2; ++video) {
        TapWatch();
        network->FinishRewarded();
        EXPECT_EQ(SaveManager::GetHintCount(*storage), kMax) << "video " << video;
    }
    EXPECT_EQ(Hint().countText->text, "2147483647");
    EXPECT_EQ(Controls().hintCountText->text, "2147483647");
    EXPECT_TRUE(Hint().buttonUse->interactable);
}

TEST_F(ColoringWindows, TheVideoButtonFollowsAvailabilityAtOnce) {
    StartAds(false);
    OpenPicture();
    TapHintButton();
    WindowFillColor& w = Hint();
    for (bool available : {true, false, true}) {
        network->SetAvailability(available);
        EXPECT_EQ(w.buttonWatchAds->interactable, available);
        EXPECT_EQ(w.videoText->text, available ? "Получить бесплатно" : "Видео недоступно");
    }
    // Closed, the labels stay current for the next opening.
    w.Close();
    network->SetAvailability(false);
    EXPECT_EQ(w.videoText->text, "Видео недоступно");
}

TEST_F(ColoringWindows, TheInfoWindowOpensForTheSharingHintAndItsButtonClosesIt) {
    OpenPicture();
    Controls().OpenHintReceivedWindow();
    Seconds(0.35f);
    GameObject& info = CanvasChild("WindowInfo");
    ASSERT_TRUE(info.activeSelf());
    ASSERT_NE(info.GetComponent<WindowInfo>(), nullptr);
    EXPECT_TRUE(Window::IsWindowOpen());
    TapOn(CanvasChild("WindowInfo/Panel/Ok"));
    EXPECT_FALSE(info.activeSelf());
    EXPECT_FALSE(Window::IsWindowOpen());
}

// Every text of every window, in each of its states, fits its own rectangle with the font the game
// draws with: no label runs over its button and no body over its panel.
TEST_F(ColoringWindows, EveryTextFitsItsPlace) {
    TextRenderer font;
    if (!font.Available()) GTEST_SKIP() << "no font with Russian letters on this machine";
    std::vector<std::string> overflows;
    auto openAndCheck = [&](const char* window) {
        Window* w = CanvasChild(window).GetComponent<Window>();
        w->Open();
        Seconds(0.35f);
        testing::AddTextOverflows(w->transform(), font, overflows);
        w->Close();
    };

    OpenPicture();
    for (int balance : {0, 3}) {
        SaveManager::SetHintCount(*storage, balance);
        openAndCheck("WindowFillColor");
    }
    StartAds(true);
    openAndCheck("WindowFillColor");
    openAndCheck("WindowRate");
    openAndCheck("WindowInfo");
    EXPECT_TRUE(overflows.empty()) << ::testing::PrintToString(overflows);
}

}  // namespace
}  // namespace hueleaf::coloring_test
