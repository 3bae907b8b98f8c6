// The bonus and unlock windows: the offer's analytics events, the watch buttons following the
// video's availability, and unlocks through a rewarded video of the desktop ad network. Buttons
// are pressed by taps on their place on the screen, so a button that is not interactable does not
// act.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "menu_windows_fixture.h"

namespace hueleaf::menu_test {
namespace {

using Strings = std::vector<std::string>;

class RewardWindows : public MenuWindowsTest {
  protected:
    WindowBonus& Bonus() const { return *windows.bonus; }
    WindowUnlockImage& Unlock() const { return *windows.unlockImage; }
    bool Shown(Window& w) const { return w.gameObject().activeSelf(); }

    // The video asked for plays to its end (and rewards), or is closed before.
    void WatchVideo() {
        ASSERT_EQ(network->Overlay(), AdOverlayKind::RewardedVideo);
        Seconds(kVideoSeconds + 0.1f);
        ASSERT_TRUE(network->PressClose());
        Frames(2);
    }
    void SkipVideo() {
        ASSERT_EQ(network->Overlay(), AdOverlayKind::RewardedVideo);
        ASSERT_TRUE(network->PressClose());
        Frames(2);
    }
};

TEST_F(RewardWindows, EachOpeningOfTheBonusWindowOffersALockedBonusPictureWithItsThumbnail) {
    BuildWithVideo();
    // Two locked bonus pictures: both are drawn over a few openings, one "Shown" each.
    std::set<std::string> offered;
    for (int opening = 1; opening <= 24; ++opening) {
        Opened(&Bonus());
        ASSERT_NE(Bonus().randomBonusImage, nullptr);
        offered.insert(Bonus().randomBonusImage->data.id);
        Bonus().Close();
        ASSERT_EQ(OfferStates(), Strings(opening, "Shown"));
    }
    EXPECT_EQ(offered, (std::set<std::string>{"lily", "tulip"}));
    analytics->events.clear();

    SaveManager::UnlockImage(*storage, "lily");  // only the tulip is still locked
    Opened(&Bonus());
    EXPECT_EQ(Bonus().randomBonusImage->data.id, "tulip");
    EXPECT_EQ(Bonus().bonusColoringImage->sprite, ItemById("tulip")->WhiteSprite(*storage));
    EXPECT_TRUE(Bonus().bonusColoringImage->enabled());
    Tap(&Bonus(), "Panel/Dismiss");
    EXPECT_FALSE(Shown(Bonus()));
    EXPECT_FALSE(Window::IsWindowOpen());
    EXPECT_EQ(OfferStates(), (Strings{"Shown", "Declined"}));
    EXPECT_FALSE(ItemById("tulip")->IsUnlocked(*storage));
}

TEST_F(RewardWindows, AWatchedBonusVideoUnlocksThePictureAndOpensIt) {
    BuildWithVideo();
    Opened(&Bonus());
    const std::shared_ptr<ColoringItem> offered = Bonus().randomBonusImage;
    ASSERT_NE(offered, nullptr);
    ASSERT_TRUE(Bonus().buttonAccept->interactable);
    EXPECT_EQ(Bonus().acceptText->text, "Открыть");

    Tap(&Bonus(), "Panel/Accept");
    EXPECT_EQ(OfferStates(), (Strings{"Shown", "Accepted"}));
    EXPECT_TRUE(Shown(Bonus())) << "the window waits for the reward";
    SkipVideo();
    EXPECT_FALSE(offered->IsUnlocked(*storage)) << "a video closed early gives nothing";
    EXPECT_TRUE(Shown(Bonus()));
    EXPECT_EQ(coloringLoads, 0);

    Seconds(0.6f);  // the next video loads
    Tap(&Bonus(), "Panel/Accept");
    EXPECT_EQ(OfferStates(), (Strings{"Shown", "Accepted", "Accepted"}));
    WatchVideo();
    EXPECT_EQ(AdsShown(), (Strings{"Rewarded/BonusLevelRV/Shown", "Rewarded/BonusLevelRV/Skipped",
                                   "Rewarded/BonusLevelRV/Shown", "Rewarded/BonusLevelRV/Finished"}));
    OpenPreferences();  // written to the file
    EXPECT_TRUE(offered->IsUnlocked(*storage));
    EXPECT_EQ(Session().picture.currentColoringItem, offered);
    EXPECT_EQ(coloringLoads, 1);
    EXPECT_FALSE(Window::IsWindowOpen());
}

TEST_F(RewardWindows, WithRewardedVideosSwitchedOffTheBonusIsGrantedAtOnce) {
    BuildWithVideo();
    SaveManager::SetRewardedDisabled(*storage, true);
    Opened(&Bonus());
    const std::shared_ptr<ColoringItem> offered = Bonus().randomBonusImage;
    Tap(&Bonus(), "Panel/Accept");
    EXPECT_EQ(network->Overlay(), AdOverlayKind::None) << "no advert";
    EXPECT_TRUE(AdsShown().empty());
    EXPECT_TRUE(offered->IsUnlocked(*storage));
    Frames(1);
    EXPECT_EQ(coloringLoads, 1);
    EXPECT_EQ(Session().picture.currentColoringItem, offered);
}

TEST_F(RewardWindows, WithoutAVideoTheWatchButtonsCannotBePressedAndFollowTheAvailability) {
    Build(/*fillRate=*/1.0f, /*loadDelay=*/5.0f);      // the first video loads 5 s after start
    SaveManager::SetRewardedDisabled(*storage, true);  // plays no part in the offer
    Opened(&Bonus());
    Unlock().Open(ItemById("orchid"));
    Seconds(0.35f);
    EXPECT_FALSE(Bonus().buttonAccept->interactable);
    EXPECT_EQ(Bonus().acceptText->text, "Видео недоступно");
    EXPECT_FALSE(Unlock().buttonWatchAds->interactable);
    EXPECT_EQ(Unlock().buttonText->text, "Видео недоступно");
    Tap(&Unlock(), "Panel/WatchAds");
    Unlock().Close();
    Tap(&Bonus(), "Panel/Accept");
    EXPECT_EQ(OfferStates(), (Strings{"Shown"})) << "the accept button did not act";
    EXPECT_FALSE(ItemById("orchid")->IsUnlocked(*storage));

    // The video loads while the unlock window is hidden: both windows follow at once.
    Seconds(5.0f);
    ASSERT_TRUE(network->IsRewardedVideoAvailable());
    EXPECT_TRUE(Bonus().buttonAccept->interactable);
    EXPECT_EQ(Bonus().acceptText->text, "Открыть");
    EXPECT_TRUE(Unlock().buttonWatchAds->interactable);
    EXPECT_EQ(Unlock().buttonText->text, "Открыть!");
}

TEST_F(RewardWindows, AWatchedUnlockVideoUnlocksThePremiumPictureAndTheMenuStays) {
    BuildWithVideo();
    const std::shared_ptr<ColoringItem> orchid = ItemById("orchid");
    const int updates = menu->updates;
    Unlock().Open(orchid);
    Seconds(0.35f);
    EXPECT_EQ(Unlock().imageToUnlock, orchid);
    EXPECT_EQ(Unlock().imageToOpen->sprite, orchid->WhiteSprite(*storage));
    EXPECT_TRUE(Window::IsWindowOpen());

    Tap(&Unlock(), "Panel/WatchAds");
    WatchVideo();
    EXPECT_EQ(AdsShown(), (Strings{"Rewarded/PremiumColoring/Shown", "Rewarded/PremiumColoring/Finished"}));
    OpenPreferences();
    EXPECT_TRUE(orchid->IsUnlocked(*storage));
    EXPECT_EQ(menu->updates, updates + 1) << "the grid drops the lock mark";
    EXPECT_FALSE(Shown(Unlock()));
    EXPECT_FALSE(Window::IsWindowOpen());
    Frames(2);
    EXPECT_EQ(coloringLoads, 0);
    EXPECT_EQ(Session().picture.currentColoringItem, nullptr);
}

TEST_F(RewardWindows, ARewardEarnedWhileTheWindowsAreHiddenUnlocksNothing) {
    BuildWithVideo();
    const int updates = menu->updates;
    Opened(&Bonus());
    Bonus().Close();
    Unlock().Open(ItemById("orchid"));
    Unlock().Close();
    Session().ads.OnRewardEarned.Emit();  // the colouring scene's hint video, say
    for (const auto& item : catalog->coloringItems) EXPECT_FALSE(item->IsUnlocked(*storage)) << item->data.id;
    EXPECT_EQ(menu->updates, updates);
    Frames(1);
    EXPECT_EQ(coloringLoads, 0);
}

TEST_F(RewardWindows, DestroyedWindowsLeaveNoHandlerBehind) {
    Build();
    Signal<>& loaded = Session().ads.OnVideoLoaded;
    const size_t before = loaded.SubscriberCount();
    for (int load = 0; load < 3; ++load) {
        const MenuWindows again = BuildMenuWindows(*canvas, SceneSettings{});
        Opened(again.bonus);
        again.unlockImage->Open(ItemById("orchid"));
        Frames(1);
        EXPECT_EQ(loaded.SubscriberCount(), before + 2);
        Destroy(&again.bonus->gameObject());
        Destroy(&again.unlockImage->gameObject());
        Destroy(&again.terms->gameObject());
        Destroy(&again.settings->gameObject());
        Frames(1);
        EXPECT_EQ(loaded.SubscriberCount(), before);
    }
    Session().ads.OnRewardEarned.Emit();
    Seconds(0.6f);  // a video loads: the availability reaches the live windows only
    EXPECT_TRUE(Bonus().buttonAccept->interactable);
}

}  // namespace
}  // namespace hueleaf::menu_test
