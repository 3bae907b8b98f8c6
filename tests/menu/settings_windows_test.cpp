// The terms and settings windows: what each control opens, writes and clears, on the real
// preference file and data folder; and the texts of every menu window fitting their places.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "backends/sdl/text_renderer.h"
#include "engine/audio_source.h"
#include "headless_audio.h"
#include "menu_windows_fixture.h"
#include "services/sound_manager.h"
#include "text_fit.h"

namespace hueleaf::menu_test {
namespace {

using Strings = std::vector<std::string>;
using Keys = std::vector<std::pair<std::string, int32_t>>;

// Drives the terms and settings windows as a player would. A test stores any starting preferences,
// builds the menu windows, opens one and taps its controls by their path. It then reads the
// outcome from the recorded app calls, the preference store, the data folder, the advert network
// or the menu's counters. Calling OpenPreferences before a check makes it a check of what was
// kept, not only of what the running game holds. The switches take their values at the window's
// first opening, so a preference meant to show on them has to be stored before that.
class SettingsWindows : public MenuWindowsTest {
  protected:
    WindowSettings& Settings() const { return *windows.settings; }
    WindowTerms& Terms() const { return *windows.terms; }
    // The whole store, keys included. Comparing it catches a write that the getters would hide,
    // such as a key stored with its default value.
    Keys Preferences() const { return storage->Store()->All(); }
    // Reads the question's own flag, so the answer stays meaningful when the settings window
    // around it is hidden.
    bool ClearShown() const { return Settings().clearWindow->activeSelf(); }

    // Progress, a progress image and a cached progress thumbnail for `id`.
    void Colour(const std::string& id) {
        // One flag of two set: a picture begun but not finished.
        ASSERT_TRUE(FileManager::SaveState(*storage, SaveData{id, {true, false}}, id));
        Texture current(40, 30);
        // Four bytes a pixel: bytes 0 to 2 become 90 and byte 3, the alpha, 255, which gives an
        // opaque dark grey.
        for (size_t i = 0; i < current.rgba.size(); ++i) current.rgba[i] = i % 4 == 3 ? 255 : 90;
        ASSERT_TRUE(FileManager::SaveCurrentTexture(*storage, current, id));
        // Asking for the sprite also loads it, so a later clearing has a loaded thumbnail to drop
        // as well as the files.
        ASSERT_NE(ItemById(id)->CurrentSprite(*storage), nullptr);
    }
};

TEST_F(SettingsWindows, TheTermsWindowOpensItsPagesAndRemembersTheAnswer) {
    Build();
    Opened(&Terms());
    Tap(&Terms(), "Panel/ReadTerms");
    Tap(&Terms(), "Panel/ReadPP");
    // The addresses are recorded in the order of the taps, so swapped buttons would fail here too.
    EXPECT_EQ(app.openedUrls,
              (Strings{"https://varnelo.com/terms-of-service", "https://varnelo.com/privacy-policy"}));
    // Reading a page is not an answer: the window stays until one is given.
    EXPECT_TRUE(Terms().gameObject().activeSelf());

    Tap(&Terms(), "Panel/Accept");
    EXPECT_FALSE(Terms().gameObject().activeSelf());
    EXPECT_FALSE(Window::IsWindowOpen());
    OpenPreferences();  // as at the next start
    EXPECT_TRUE(SaveManager::GetPpAccepted(*storage));
    // Zero here ties the single quit request counted below to the refusal.
    EXPECT_EQ(app.quitRequests, 0);

    // Takes the acceptance back, or the last check would read the earlier "yes" instead of the
    // effect of refusing.
    SaveManager::SetPpAccepted(*storage, false);
    Opened(&Terms());
    Tap(&Terms(), "Panel/NotAccept");
    EXPECT_EQ(app.quitRequests, 1);
    EXPECT_TRUE(engine->quitRequested());
    EXPECT_FALSE(SaveManager::GetPpAccepted(*storage));
}

TEST_F(SettingsWindows, OpeningTheSettingsShowsThePreferencesAndWritesNothing) {
    app.version = "2.3.1";
    SaveManager::SetInterstitialsDisabled(*storage, true);  // the other two never set
    Build();
    // Taken after Build, so the comparison below covers the opening alone.
    const Keys before = Preferences();
    Opened(&Settings());
    EXPECT_EQ(Settings().versionText->text, "ver 2.3.1");
    // A switch shows the opposite of its stored "disabled" flag: true gives off, and a key never
    // set reads as false and gives on.
    EXPECT_FALSE(Settings().toggleInterstitials->isOn());
    EXPECT_TRUE(Settings().toggleRewarded->isOn());
    EXPECT_TRUE(Settings().toggleBanner->isOn());
    Frames(1);
    EXPECT_EQ(Preferences(), before);
    EXPECT_FALSE(ClearShown());

    // Set when the window is created: a later change made elsewhere does not reach the switches.
    Settings().Close();
    SaveManager::SetBannerDisabled(*storage, true);
    Opened(&Settings());
    EXPECT_TRUE(Settings().toggleBanner->isOn());
}

TEST_F(SettingsWindows, EachSwitchWritesItsPreferenceAndTheBannerFollows) {
    Build(/*fillRate=*/1.0f, /*loadDelay=*/3.0f);  // the banner loads 3 s after start
    Opened(&Settings());
    // Reads the store afresh at each call, in the order interstitials, rewarded, banner, next
    // colour. {false, false, true, false} therefore means that only the banner is switched off.
    const auto flags = [this] {
        return std::vector<bool>{
            SaveManager::GetInterstitialsDisabled(*storage), SaveManager::GetRewardedDisabled(*storage),
            SaveManager::GetBannerDisabled(*storage), SaveManager::GetAutoNextColorDisabled(*storage)};
    };

    // Before the banner has loaded: only the preferences change.
    Tap(&Settings(), "Panel/Banner");
    EXPECT_FALSE(Settings().toggleBanner->isOn());
    EXPECT_EQ(flags(), (std::vector<bool>{false, false, true, false}));
    // A tap on one advert switch stores all three advert flags, even those still at their default.
    // Other tests rely on this: a missing "bannerDisabled" shows that the advert flags were not
    // written.
    EXPECT_TRUE(storage->Store()->HasKey("interstitialsDisabled"));
    EXPECT_TRUE(storage->Store()->HasKey("rewardedDisabled"));
    // Three more seconds on top of the time already spent opening and tapping carry the clock past
    // the banner's 3 s delay.
    Seconds(3.0f);
    ASSERT_TRUE(AdsController::Instance()->BannerLoaded());
    EXPECT_FALSE(network->BannerShown()) << "switched off before it loaded";

    // The second and third taps on the banner switch: on, then off again, with the loaded banner
    // following each time.
    Tap(&Settings(), "Panel/Banner");
    EXPECT_TRUE(network->BannerShown());
    Tap(&Settings(), "Panel/Banner");
    EXPECT_FALSE(network->BannerShown());

    Tap(&Settings(), "Panel/Interstitials");
    Tap(&Settings(), "Panel/Rewarded");
    EXPECT_EQ(flags(), (std::vector<bool>{true, true, true, false}));
    // A second tap takes the rewarded flag back to false. The banner had three taps and stays
    // disabled, hence {true, false, true, true} at the end.
    Tap(&Settings(), "Panel/Rewarded");
    ASSERT_TRUE(Settings().toggleAutoColor->isOn()) << "the next colour is picked by default";
    Tap(&Settings(), "Panel/AutoColor");
    OpenPreferences();
    EXPECT_EQ(flags(), (std::vector<bool>{true, false, true, true}));
}

// "Номера на картинке" starts off, writes only its own preference, and is kept across restarts.
TEST_F(SettingsWindows, TheNumbersSwitchWritesItsOwnPreference) {
    Build();
    Opened(&Settings());
    // Unlike the advert switches this one is not inverted: its preference says "on", so a key
    // never set leaves the switch off.
    EXPECT_FALSE(Settings().toggleNumbers->isOn());
    Tap(&Settings(), "Panel/Numbers");
    EXPECT_TRUE(Settings().toggleNumbers->isOn());
    EXPECT_FALSE(storage->Store()->HasKey("bannerDisabled")) << "the advert switches are left alone";
    OpenPreferences();
    EXPECT_TRUE(SaveManager::GetNumbersOnPicture(*storage));
    Settings().Close();
    Opened(&Settings());
    Tap(&Settings(), "Panel/Numbers");
    OpenPreferences();
    EXPECT_FALSE(SaveManager::GetNumbersOnPicture(*storage));
}

// "Звук" and "Музыка" share one row; each writes its own preference and rules the sound player at
// once: the music loop stops and starts again, taps and opening windows go quiet.
TEST_F(SettingsWindows, TheSoundAndMusicSwitchesShareARowAndRuleTheSoundPlayer) {
    // Voices run on the game's clock, so Seconds() moves the sound along with the frames and no
    // real time has to pass.
    HeadlessAudio audio{[] { return static_cast<double>(Time::time); }};
    // Declared after the audio it points to, so it is destroyed first.
    AudioOutput::Scope output{&audio};
    auto clip = [](const char* name) {
        auto c = std::make_shared<AudioClip>();
        c->name = name;
        c->sampleRate = 1000;
        c->samples.assign(100, 1000);  // 0.1 s
        return AudioClipRef(c);
    };
    Build();
    // Only the tap and music clips are looked up below, by their names; the silent ones just fill
    // the other places.
    GameSounds sounds{SilentClip("progress"), SilentClip("chime"), SilentClip("buzz"), clip("tap"),
                      clip("music")};
    // The store keeps "disabled" flags while the player takes "enabled" ones, hence the negations.
    // With neither key set, both start on.
    SoundManager::Create(sounds, !SaveManager::GetSoundDisabled(*storage),
                         !SaveManager::GetMusicDisabled(*storage));
    Seconds(1.0f);
    // Asks again at each call. A stopped play stays in the list, so after a restart index 0 is the
    // old loop and index 1 the new one.
    auto music = [&] { return audio.PlaysOf("music"); };
    ASSERT_EQ(music().size(), 1u);
    EXPECT_TRUE(music()[0].looped);
    EXPECT_TRUE(audio.IsPlaying(music()[0].voice)) << "looped past its 0.1 s";

    Opened(&Settings());
    ASSERT_EQ(audio.PlaysOf("tap").size(), 1u) << "the window opening";
    // The opening sound is the tap clip played lower, so it counts among the taps below.
    EXPECT_FLOAT_EQ(audio.PlaysOf("tap")[0].pitch, 0.8f);
    const RectTransform& soundRow = *Child(&Settings(), "Panel/Sound").rectTransform();
    const RectTransform& musicRow = *Child(&Settings(), "Panel/Music").rectTransform();
    EXPECT_FLOAT_EQ(soundRow.ScreenRect().center().y, musicRow.ScreenRect().center().y);
    EXPECT_LE(soundRow.ScreenRect().xMax(), musicRow.ScreenRect().xMin()) << "side by side";
    EXPECT_TRUE(Settings().toggleSound->isOn());
    EXPECT_TRUE(Settings().toggleMusic->isOn());

    Tap(&Settings(), "Panel/Music");
    EXPECT_FALSE(Settings().toggleMusic->isOn());
    EXPECT_FALSE(audio.IsPlaying(music()[0].voice)) << "stopped at once";
    EXPECT_EQ(audio.PlaysOf("tap").size(), 2u) << "the tap on the switch";
    Tap(&Settings(), "Panel/Sound");
    EXPECT_EQ(audio.PlaysOf("tap").size(), 2u) << "the switch that silences taps is itself silent";
    // With sounds off this tap is silent, yet the music returns: neither switch rules the other's
    // sound.
    Tap(&Settings(), "Panel/Music");
    EXPECT_EQ(audio.PlaysOf("tap").size(), 2u);
    ASSERT_EQ(music().size(), 2u) << "started over";
    EXPECT_TRUE(audio.IsPlaying(music()[1].voice));

    OpenPreferences();  // kept for the next start
    EXPECT_TRUE(SaveManager::GetSoundDisabled(*storage));
    EXPECT_FALSE(SaveManager::GetMusicDisabled(*storage));
    EXPECT_FALSE(storage->Store()->HasKey("bannerDisabled")) << "the advert switches are left alone";
}

TEST_F(SettingsWindows, RateOpensTheStoreAndTheMailHasItsSubjectAndGreetingEscapedWithSpaces) {
    // Platform and version go into the mail's subject: "[Android, 1.0.4]" becomes
    // %5BAndroid%2C%201.0.4%5D. They are set before the tap that builds the link.
    app.platformName = "Android";
    app.version = "1.0.4";
    Build();
    Opened(&Settings());
    Tap(&Settings(), "Panel/Rate");
    Tap(&Settings(), "Panel/Email");
    ASSERT_EQ(app.openedUrls.size(), 2u);
    EXPECT_EQ(app.openedUrls[0], "market://details?id=com.varnelo.hueleaf");
    const std::string mail = app.openedUrls[1];
    EXPECT_EQ(mail,
              "mailto:?subject=Hueleaf%20%5BAndroid%2C%201.0.4%5D"
              "&body=%D0%9F%D1%80%D0%B8%D0%B2%D0%B5%D1%82...");
    // In a mailto link a plus is a literal plus, not a space, so form-style escaping would show up
    // in the subject.
    EXPECT_EQ(mail.find('+'), std::string::npos);
    EXPECT_EQ(mail.find(' '), std::string::npos);

    // Each space gets its own %20, so two in a row are not merged; the marks - _ . * pass
    // unchanged, and an empty text stays empty.
    const std::pair<std::string, std::string> escapes[] = {
        {"a b  c", "a%20b%20%20c"}, {"1+1=2", "1%2B1%3D2"},  // a plus of the text stays a plus
        {"x&y?z#", "x%26y%3Fz%23"}, {"Az09-_.*", "Az09-_.*"}, {"", ""},
    };
    for (const auto& [text, escaped] : escapes) EXPECT_EQ(WindowSettings::MyEscapeURL(text), escaped) << text;
}

TEST_F(SettingsWindows, ClearingAllPicturesAsksFirstAndKeepsUnlocksHintsAndDownloads) {
    Build();
    Colour("rose");
    Colour("orchid");
    // The orchid has progress and an unlock, the tulip only an unlock; both unlocks must outlive
    // the clearing.
    SaveManager::UnlockImage(*storage, "orchid");
    SaveManager::UnlockImage(*storage, "tulip");
    SaveManager::SetHintCount(*storage, 5);
    Opened(&Settings());
    // Counted from after the opening, so only the clearing's own rebuild is measured.
    const int rebuilds = menu->rebuilds;

    Tap(&Settings(), "Panel/ClearImages");
    ASSERT_TRUE(ClearShown());
    Tap(&Settings(), "ClearWindow/Panel/Cancel");
    EXPECT_FALSE(ClearShown());
    EXPECT_TRUE(FileManager::LoadState(*storage, "rose").has_value());
    EXPECT_EQ(menu->rebuilds, rebuilds);

    Tap(&Settings(), "Panel/ClearImages");
    Tap(&Settings(), "ClearWindow/Panel/Confirm");
    EXPECT_FALSE(ClearShown());
    EXPECT_TRUE(Settings().gameObject().activeSelf());
    // One rebuild for the whole clearing, although two pictures had progress.
    EXPECT_EQ(menu->rebuilds, rebuilds + 1);
    // Covers the pictures never coloured too: having nothing to delete must not disturb the
    // clearing.
    for (const auto& item : catalog->coloringItems) {
        const std::string& id = item->data.id;
        EXPECT_FALSE(FileManager::LoadState(*storage, id).has_value()) << id;
        EXPECT_FALSE(FileManager::IsCurrentTextureExists(*storage, id)) << id;
        EXPECT_EQ(item->CurrentSprite(*storage), nullptr)
            << id << ": its thumbnail falls back to the white image";
        EXPECT_TRUE(FileManager::IsPngAvailable(*storage, id)) << id;
        EXPECT_NE(item->WhiteSprite(*storage), nullptr) << id;
    }
    OpenPreferences();
    EXPECT_TRUE(SaveManager::IsImageUnlocked(*storage, "orchid"));
    EXPECT_TRUE(SaveManager::IsImageUnlocked(*storage, "tulip"));
    EXPECT_EQ(SaveManager::GetHintCount(*storage), 5);
}

TEST_F(SettingsWindows, ClearingThePreferencesAsksFirstThenForgetsEveryKeyAndShowsTheDefaults) {
    Build();
    SaveManager::SetPpAccepted(*storage, true);
    SaveManager::UnlockImage(*storage, "orchid");
    SaveManager::SetHintCount(*storage, 4);
    // Stored after Build but before the first opening, which is early enough for the switch to
    // show it.
    SaveManager::SetBannerDisabled(*storage, true);
    // Makes sure the mark exists beforehand, so that its absence at the end is the work of the
    // clearing.
    ASSERT_TRUE(SaveManager::IsPngDownloaded(*storage, "rose"));
    Opened(&Settings());
    ASSERT_FALSE(Settings().toggleBanner->isOn());
    int resets = 0;
    // Declared after the counter that its handler captures by reference, so it is destroyed before
    // it.
    const Connection counted = Settings().preferencesReset.Connect([&] { ++resets; });

    Tap(&Settings(), "Panel/ClearPreferences");
    ASSERT_TRUE(ClearShown()) << "one tap only asks";
    // One question window serves all three clearings; its body text tells which one a "yes" would
    // carry out.
    EXPECT_EQ(Child(&Settings(), "ClearWindow/Panel/Body").GetComponent<Text>()->text,
              WindowSettings::Question(WindowSettings::Clearing::Preferences));
    Tap(&Settings(), "ClearWindow/Panel/Cancel");
    EXPECT_FALSE(ClearShown());
    EXPECT_TRUE(SaveManager::GetPpAccepted(*storage));
    EXPECT_EQ(resets, 0);

    Tap(&Settings(), "Panel/ClearPreferences");
    Tap(&Settings(), "ClearWindow/Panel/Confirm");
    EXPECT_EQ(resets, 1);
    EXPECT_FALSE(ClearShown());
    EXPECT_FALSE(Settings().gameObject().activeSelf()) << "the menu behind shows the new state";
    // A later opening does not read the preferences again, so the clearing itself has to turn the
    // switches back.
    EXPECT_TRUE(Settings().toggleBanner->isOn()) << "the switches show the defaults at once";
    OpenPreferences();
    // No key at all may remain, so turning the switches back to their defaults must not write
    // those defaults into the emptied store.
    EXPECT_EQ(Preferences(), Keys{});
    EXPECT_FALSE(SaveManager::GetPpAccepted(*storage)) << "the terms window returns";
    EXPECT_FALSE(SaveManager::IsImageUnlocked(*storage, "orchid"));
    EXPECT_EQ(SaveManager::GetHintCount(*storage), 0);
    EXPECT_FALSE(SaveManager::IsPngDownloaded(*storage, "rose")) << "fetched again";
}

TEST_F(SettingsWindows, ClearingTheDataAsksFirstThenDeletesThePicturesAndTheCatalogAndQuits) {
    Build();
    Opened(&Settings());
    // Puts a catalog file in place, so that its deletion can be seen.
    ASSERT_TRUE(FileManager::SetInfoJSON(*storage, "{\"colorings\": []}"));
    for (const auto& item : catalog->coloringItems)
        ASSERT_TRUE(FileManager::IsPngAvailable(*storage, item->data.id));
    Tap(&Settings(), "Panel/ClearData");
    ASSERT_TRUE(ClearShown());
    // The first tap only asks: no quit yet, and the files are still there.
    EXPECT_EQ(app.quitRequests, 0);
    EXPECT_TRUE(FileManager::JSONFileExists(*storage));
    Tap(&Settings(), "ClearWindow/Panel/Confirm");
    EXPECT_EQ(app.quitRequests, 1);
    EXPECT_TRUE(engine->quitRequested());
    // The pictures' files and the catalog file are gone.
    for (const auto& item : catalog->coloringItems)
        EXPECT_FALSE(FileManager::IsPngAvailable(*storage, item->data.id));
    EXPECT_FALSE(FileManager::JSONFileExists(*storage));
}

// Every text of every menu window, in each of its states, fits its own rectangle with the font the
// game draws with: no label runs over its button and no body over its panel.
TEST_F(SettingsWindows, EveryTextOfTheMenuWindowsFitsItsPlace) {
    TextRenderer font;
    // Without such a font the measured widths would say nothing about the game's, so the test is
    // skipped, not failed.
    if (!font.Available()) GTEST_SKIP() << "no font with Russian letters on this machine";
    // A long version number, to try the version label with more than its usual width.
    app.version = "10.20.300";
    std::vector<std::string> overflows;
    // Lets the window finish opening, then measures its texts and closes it. Overflows are
    // gathered, so one run reports those of all windows.
    const auto check = [&](Window* w) {
        Seconds(0.35f);
        testing::AddTextOverflows(w->transform(), font, overflows);
        w->Close();
    };
    // The two checks of the first round take about 0.7 s, less than the 1 s delay, so they see the
    // texts without a video. The extra second after them lets it load for the second round.
    Build(/*fillRate=*/1.0f, /*loadDelay=*/1.0f);
    for (bool video : {false, true}) {  // the video loads after the first round
        SCOPED_TRACE(video);
        windows.bonus->Open();
        check(windows.bonus);
        windows.unlockImage->Open(ItemById("orchid"));
        check(windows.unlockImage);
        Seconds(1.0f);
    }
    windows.terms->Open();
    check(windows.terms);
    windows.quit->Open();
    check(windows.quit);
    // Each clearing asks with its own text, so the settings window is measured once per question.
    // Asking directly saves tapping through the buttons.
    for (const auto what : {WindowSettings::Clearing::Pictures, WindowSettings::Clearing::Preferences,
                            WindowSettings::Clearing::Data}) {
        windows.settings->Open();
        windows.settings->_AskClear_(what);
        check(windows.settings);
    }
    EXPECT_TRUE(overflows.empty()) << ::testing::PrintToString(overflows);
}

}  // namespace
}  // namespace hueleaf::menu_test
