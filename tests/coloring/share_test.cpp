// Sharing the finished picture from the finished page: what the share sheet is asked for, and the
// one-time hint a share earns per picture while the tuning switches it on.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "coloring/main_controller.h"
#include "coloring_scene.h"
#include "menu/window.h"
#include "platform/log.h"
#include "platform/share.h"
#include "vector/png.h"

namespace hueleaf::coloring_test {
namespace {

// A share sheet the test answers: it keeps each request and its handler until Answer.
class ScriptedShareSheet : public IShareSheet {
  public:
    // Being a set, this iterates alphabetically, which differs from the order the share code must
    // use; the first test relies on that difference.
    std::set<std::string> installed;
    std::vector<ShareRequest> requests;

    bool IsAppInstalled(const std::string& packageId) const override {
        return installed.count(packageId) > 0;
    }
    void Share(const ShareRequest& request, ResultHandler onResult) override {
        requests.push_back(request);
        // One handler is held at a time: a second Share before Answer replaces the first handler,
        // which is then never called.
        pending_ = std::move(onResult);
    }
    bool Waiting() const { return static_cast<bool>(pending_); }
    void Answer(ShareResult result) {
        ASSERT_TRUE(pending_) << "no share is waiting for its result";
        // The handler is taken out and the slot cleared before the call, so a handler that starts
        // another share does not have its new handler wiped afterwards.
        ResultHandler handler = std::move(pending_);
        pending_ = nullptr;
        // A package name accompanies just the Shared result; the other results pass an empty
        // string.
        handler(result, result == ShareResult::Shared ? "org.telegram.messenger" : "");
    }

  private:
    ResultHandler pending_;
};

class ColoringShare : public ColoringScene {
  protected:
    void SetUp() override {
        ColoringScene::SetUp();
        // The service is global, so TearDown must take the sheet out again or it would stay
        // installed for later tests.
        ShareService::Install(sheet);
    }
    void TearDown() override {
        ShareService::Install(nullptr);
        ColoringScene::TearDown();
    }

    // Opens picture `id` finished, with a window for the sharing hint as the scene's windowInfo.
    void OpenFinished(const std::string& id) {
        // The six flags match the six parts of taps.svg; fewer would be discarded as too short and
        // the picture would open unfinished. They must be written before Open, which reads them.
        WriteProgress(std::vector<bool>(6, true), id);
        Open(Fixture("taps.svg"), id);
        info = GameObject::Create("WindowInfo");
        infoWindow = info->AddComponent<Window>();
        info->SetActive(false);
        // Assigned after Open because Open builds a new scene with a new controller. Calling
        // OpenFinished again therefore makes a new window and repoints both members.
        Controls().windowInfo = infoWindow;
    }
    MainController& Controls() const { return *FindObjectOfType<MainController>(); }
    // Taps the share button the finished page shows.
    void TapShare() {
        GameObject* button =
            Svg().shareButtonHint->activeSelf() ? Svg().shareButtonHint.get() : Svg().shareButton.get();
        ASSERT_TRUE(button && button->activeInHierarchy()) << "no share button to tap";
        const size_t before = sheet->requests.size();
        // Taps the middle of the button on screen instead of calling its handler, so the page's
        // layout and input handling are tested as well.
        Tap(button->rectTransform()->ScreenRect().center());
        // A fatal assertion in this helper returns from the helper alone; the calling test carries
        // on.
        ASSERT_EQ(sheet->requests.size(), before + 1) << "the tap opened no share sheet";
    }
    void ShareAndAnswer(ShareResult result) {
        TapShare();
        sheet->Answer(result);
        // Gives the scene a frame after the result before the tests look at buttons, texts and the
        // window.
        Frames(1);
    }
    void CloseInfo() {
        // The check lets a test call this whether or not the last share opened the window.
        if (info->activeSelf()) infoWindow->Close();
    }

    std::shared_ptr<ScriptedShareSheet> sheet = std::make_shared<ScriptedShareSheet>();
    // Both pointers are null until OpenFinished sets them, and the objects belong to the scene, so
    // they must not be used after another Open replaces it.
    GameObject* info = nullptr;
    Window* infoWindow = nullptr;
};

TEST_F(ColoringShare, TheSheetGetsTheInstalledAppsInListOrderThePictureAndTheText) {
    // Four apps are installed but one is not on the share list and must be dropped. The expected
    // order puts Telegram before WhatsApp, the reverse of the set's alphabetical order, so it can
    // come only from the list.
    sheet->installed = {"com.whatsapp", "com.example.not.listed", "com.facebook.katana",
                        "org.telegram.messenger"};
    OpenFinished("7");
    TapShare();
    // This refers into the vector, and the second share below may reallocate it, so it must not be
    // read after that.
    const ShareRequest& request = sheet->requests.back();
    EXPECT_EQ(request.targets,
              (std::vector<std::string>{"com.facebook.katana", "org.telegram.messenger", "com.whatsapp"}));
    EXPECT_EQ(request.text,
              "https://play.google.com/store/apps/details?id=com.varnelo.hueleaf\n"
              "Играю в Hueleaf. Вот что у меня получилось!");
    EXPECT_EQ(request.imageName, "Image.png");
    std::optional<Texture> image = TryDecodePng(request.imagePng.data(), request.imagePng.size());
    ASSERT_TRUE(image) << "the attached image is a PNG";
    const std::shared_ptr<Sprite> colored = Session().picture.currentColoringItem->coloredSprite(*storage);
    ASSERT_TRUE(colored && colored->texture);
    EXPECT_EQ(image->width, colored->texture->width);
    EXPECT_EQ(image->height, colored->texture->height);
    EXPECT_TRUE(image->rgba == colored->texture->rgba) << "the picture in its own colours";
    const std::vector<RecordedEvent> clicks = analytics->Named("Share_Picture");
    // The click is recorded at the tap, before any result has been given.
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].parameters, (AnalyticsParameters{{"Status", "Clicked"}}));

    // Nothing installed: a share with no targets all the same.
    sheet->installed.clear();
    // Ends the first share before the second begins, as the sheet holds a single handler.
    sheet->Answer(ShareResult::NotShared);
    TapShare();
    EXPECT_TRUE(sheet->requests.back().targets.empty());
    EXPECT_EQ(analytics->Named("Share_Picture").size(), 2u);
}

TEST_F(ColoringShare, NothingIsGrantedButForASuccessfulShareWhileSharingEarns) {
    // Of the six combinations of switch and result, the one left out is the switch on with Shared,
    // which grants a hint and has its own test below.
    struct Case {
        bool sharingHint;
        ShareResult result;
    } cases[] = {{false, ShareResult::Shared},
                 {false, ShareResult::NotShared},
                 {false, ShareResult::Unknown},
                 {true, ShareResult::NotShared},
                 {true, ShareResult::Unknown}};
    // Starting from 2 instead of 0 lets the checks notice a lost hint as well as a granted one.
    SaveManager::SetHintCount(*storage, 2);
    OpenFinished("7");
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.sharingHint ? "on, " : "off, ") << ShareResultName(c.result));
        // The switch is flipped while the page stays open, so the cases run against one finished
        // page. Each must leave the hint button showing, or the next case would start from a
        // different state.
        session->tuning.sharingHint = c.sharingHint;
        Log::ScopedCapture log;
        ShareAndAnswer(c.result);
        EXPECT_EQ(log.Count(std::string("SHARE RESULT : ") + ShareResultName(c.result)), 1);
        EXPECT_EQ(SaveManager::GetHintCount(*storage), 2);
        EXPECT_FALSE(SaveManager::IsHintReceivedFromImage(*storage, "7"));
        EXPECT_TRUE(Svg().shareButtonHint->activeSelf());
        EXPECT_FALSE(info->activeSelf());
    }
}

TEST_F(ColoringShare, TheFirstSuccessfulShareOfEachPictureGrantsOneHint) {
    session->tuning.sharingHint = true;
    SaveManager::SetHintCount(*storage, 2);
    OpenFinished("7");
    EXPECT_EQ(Controls().hintCountText->text, "2");
    ShareAndAnswer(ShareResult::Shared);
    // The grant adds one to the stored count, 2 + 1 = 3, and marks picture 7 as having given its
    // hint; that mark, not the window or the button, is what blocks a second grant.
    EXPECT_EQ(SaveManager::GetHintCount(*storage), 3);
    EXPECT_TRUE(SaveManager::IsHintReceivedFromImage(*storage, "7"));
    EXPECT_TRUE(info->activeSelf()) << "the player is told about the hint";
    EXPECT_TRUE(Window::IsWindowOpen());
    EXPECT_EQ(Controls().hintCountText->text, "3");
    EXPECT_FALSE(Svg().shareButtonHint->activeSelf()) << "the plain share button takes its place";
    EXPECT_TRUE(Svg().shareButton->activeSelf());

    // Again, through the plain button: no second hint for the same picture.
    CloseInfo();
    // TapShare now finds the hint button hidden and uses the plain one, so this exercises the
    // other button.
    ShareAndAnswer(ShareResult::Shared);
    EXPECT_EQ(SaveManager::GetHintCount(*storage), 3);
    EXPECT_FALSE(info->activeSelf());

    // Reopened later, the picture still offers the plain button and grants nothing.
    OpenFinished("7");
    // The mark is kept in storage under the picture's id, so it outlasts the rebuilt scene and
    // leaves picture 8 free to earn its own hint.
    EXPECT_TRUE(Svg().shareButton->activeSelf());
    ShareAndAnswer(ShareResult::Shared);
    EXPECT_EQ(SaveManager::GetHintCount(*storage), 3);

    // Another picture earns its own.
    OpenFinished("8");
    ASSERT_TRUE(Svg().shareButtonHint->activeSelf());
    ShareAndAnswer(ShareResult::Shared);
    EXPECT_EQ(SaveManager::GetHintCount(*storage), 4);
    EXPECT_TRUE(SaveManager::IsHintReceivedFromImage(*storage, "8"));
    EXPECT_TRUE(Svg().shareButton->activeSelf());
}

TEST_F(ColoringShare, AResultAfterTheSceneIsGoneOnlyReachesTheLog) {
    session->tuning.sharingHint = true;
    SaveManager::SetHintCount(*storage, 2);
    OpenFinished("7");
    TapShare();
    // The sheet still holds the handler made by the previous scene. Answering it now must not
    // touch that scene's objects, nor credit the new one although it shows the same picture.
    Open(Fixture("taps.svg"), "7");  // the scene is built anew meanwhile
    Log::ScopedCapture log;
    sheet->Answer(ShareResult::Shared);
    Frames(1);
    EXPECT_TRUE(log.Contains("SHARE RESULT : Shared (the colouring scene is gone; no hint)"));
    EXPECT_EQ(SaveManager::GetHintCount(*storage), 2);

    // With no share sheet at all, a share ends at once, unshared.
    ShareService::Install(nullptr);
    log.Clear();
    // Called directly because TapShare insists on a request reaching the sheet, and none is
    // installed now. The result is logged within the call, so no frame is needed before the check.
    Controls()._SharePicture_();
    EXPECT_TRUE(log.Contains("SHARE RESULT : NotShared"));
    EXPECT_EQ(SaveManager::GetHintCount(*storage), 2);
}

}  // namespace
}  // namespace hueleaf::coloring_test
