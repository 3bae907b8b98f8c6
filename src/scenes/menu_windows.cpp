// The menu scene's windows (canvas units of the 720 x 1280 reference, y up; panel children are
// placed from the panel's top edge):
//
//   WindowTerms        Backdrop, Shadow, Panel (Badge with the page, Title, Body, ReadTerms, ReadPP,
//                      Accept, NotAccept)
//   WindowBonus        Backdrop, Shadow, Panel (Badge with the gift, Title, Picture frame with its
//                      Image, Body, Accept with the play icon, Dismiss)
//   WindowUnlockImage  Backdrop, Shadow, Panel (Badge with the lock, Title, Picture frame with its
//                      Image, Body, WatchAds with the play icon, Close)
//   WindowSettings     Backdrop, Shadow, Panel (Badge with the gear, Title, Version, the switches
//                      Interstitials, Rewarded, Banner and AutoColor, Rate, Email, ClearImages,
//                      ClearPreferences, ClearData, Close), ClearWindow (Backdrop, Panel with Body,
//                      Confirm and Cancel), the question before each of the three clearing actions
//   WindowStorage      Backdrop, Shadow, Panel (Badge with the error mark, Title, Body, Close); over
//                      the terms, which a first start on a full disk opens too
//   WindowQuit         Backdrop, Panel (Body, Confirm, Cancel)
//   WindowRemove       Backdrop, Panel (Body, Confirm, Cancel); its confirmation is set per picture
#include "scenes/menu_windows.h"

#include <memory>

#include "engine/ui.h"
#include "menu/window_bonus.h"
#include "menu/window_confirm.h"
#include "menu/window_settings.h"
#include "menu/window_storage.h"
#include "menu/window_terms.h"
#include "menu/window_unlock_image.h"
#include "platform/application.h"
#include "scenes/shapes.h"
#include "scenes/switch_look.h"
#include "scenes/window_build.h"

namespace hueleaf {

namespace {

using namespace window_build;

constexpr Color kLink = kGreen;                        // the terms' read buttons
constexpr Color kTrackOff{0.78f, 0.80f, 0.77f, 1.0f};  // a switch that is off
constexpr float kPictureFrame = 300.0f;                // the offered picture's frame, square
constexpr float kWideText = kPanelWidth - 40.0f;       // text buttons with longer labels

// The offered picture: a pale rounded frame with the picture's white image in it (hidden while
// there is none).
Image* PictureFrame(GameObject* panel, float y) {
    GameObject* frame = Row("Picture", panel, y, {kPictureFrame, kPictureFrame});
    AddImage(frame, shapes::RoundedRect({kPictureFrame, kPictureFrame}, 28.0f), kPale)->raycastTarget = false;
    GameObject* picture = Place("Image", &frame->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {},
                                {kPictureFrame - 30.0f, kPictureFrame - 30.0f});
    Image* image = AddImage(picture, nullptr, Color::White());
    image->preserveAspect = true;
    image->raycastTarget = false;
    image->SetEnabled(false);
    return image;
}

WindowTerms* TermsWindow(Transform& canvas, const WindowArt& art, const SceneSettings& settings) {
    const auto [window, panel, badge] = window_build::Frame<WindowTerms>(
        "WindowTerms", canvas, 720.0f, art.Load("badge_terms.svg"), "Добро пожаловать!", art);
    window->termsUrl = settings.links.TermsUrl();
    window->privacyUrl = settings.links.PrivacyUrl();
    Body(panel, -232.0f, 120.0f, "Прежде чем начать,\nпрочтите и примите\nэти документы:");
    TextButton("ReadTerms", panel, -340.0f, "Условия использования", Call(window, &WindowTerms::_ReadTerms_),
               kLink, kWideText);
    TextButton("ReadPP", panel, -404.0f, "Политика конфиденциальности", Call(window, &WindowTerms::_ReadPP_),
               kLink, kWideText);
    FaceButton("Accept", panel, -520.0f, "Принимаю", kGreen, Color::White(), art,
               Call(window, &WindowTerms::_Accept_));
    TextButton("NotAccept", panel, -640.0f, "Не принимаю", Call(window, &WindowTerms::_NotAccept_));
    return window;
}

WindowBonus* BonusWindow(Transform& canvas, const WindowArt& art) {
    const auto [window, panel, badge] = window_build::Frame<WindowBonus>(
        "WindowBonus", canvas, 840.0f, art.Load("badge_gift.svg"), "Бонусная картинка", art);
    window->bonusColoringImage = PictureFrame(panel, -340.0f);
    Body(panel, -550.0f, 80.0f, "Посмотрите видео —\nи картинка ваша!");
    const LabelledButton accept = FaceButton("Accept", panel, -665.0f, "Открыть", kAmber, Color::White(), art,
                                             Call(window, &WindowBonus::_ButtonUnlock_));
    LeadingIcon(accept, art.video);
    TextButton("Dismiss", panel, -775.0f, "Нет, спасибо", Call(window, &WindowBonus::_ButtonDismiss_));
    window->buttonAccept = accept.button;
    window->acceptText = accept.label;
    return window;
}

WindowUnlockImage* UnlockWindow(Transform& canvas, const WindowArt& art) {
    const auto [window, panel, badge] = window_build::Frame<WindowUnlockImage>(
        "WindowUnlockImage", canvas, 840.0f, art.Load("badge_lock.svg"), "Премиум-картинка", art);
    window->imageToOpen = PictureFrame(panel, -340.0f);
    Body(panel, -550.0f, 80.0f, "Посмотрите видео, чтобы\nоткрыть эту картинку");
    const LabelledButton watch = FaceButton("WatchAds", panel, -665.0f, "Открыть!", kAmber, Color::White(),
                                            art, Call(window, &WindowUnlockImage::_UnlockButton_));
    LeadingIcon(watch, art.video);
    TextButton("Close", panel, -775.0f, "Закрыть", Call(window, &WindowUnlockImage::Close));
    window->buttonWatchAds = watch.button;
    window->buttonText = watch.label;
    return window;
}

constexpr float kSwitchRowWidth = kPanelWidth - 60.0f;

// A switch of the settings panel, `width` wide and centred `x` right of the panel's middle: the
// label on the left, the switch on the right; a tap anywhere on the row flips it.
Toggle* SwitchRow(const char* name, GameObject* panel, float y, const char* text, const WindowArt& art,
                  WindowSettings* window,
                  void (WindowSettings::*onChange)() = &WindowSettings::_UpdateToggles_, float x = 0.0f,
                  float width = kSwitchRowWidth) {
    const Vector2 kRow{width, 54.0f};  // the rows are 54 apart: their taps never overlap
    constexpr Vector2 kTrack{92.0f, 52.0f};
    GameObject* row = Row(name, panel, y, kRow);
    Ui(row).anchoredPosition = {x, y};
    AddImage(row, nullptr, Color{1.0f, 1.0f, 1.0f, 0.0f});  // the row takes the taps
    auto* toggle = row->AddComponent<Toggle>();
    toggle->onValueChanged.AddListener([update = Call(window, onChange)](bool) { update(); });

    GameObject* label = Place("Label", &row->transform(), {0.0f, 0.5f}, {0.0f, 0.5f}, {},
                              {kRow.x - kTrack.x - 16.0f, kRow.y});
    Text* caption = AddText(label, kBodySize, kInk);
    caption->text = text;
    caption->alignment = TextAlign::Left;
    caption->raycastTarget = false;

    GameObject* track = Place("Switch", &row->transform(), {1.0f, 0.5f}, {1.0f, 0.5f}, {}, kTrack);
    Image* trackImage = AddImage(track, shapes::RoundedRect(kTrack, 0.5f * kTrack.y), kTrackOff);
    trackImage->raycastTarget = false;
    GameObject* knob = Place("Knob", &track->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {},
                             {kTrack.y - 8.0f, kTrack.y - 8.0f});
    AddImage(knob, art.disc, Color::White())->raycastTarget = false;

    auto* look = row->AddComponent<SwitchLook>();
    look->toggle = toggle;
    look->track = trackImage;
    look->knob = knob->rectTransform();
    look->onColor = kGreen;
    look->offColor = kTrackOff;
    look->knobTravel = 0.5f * (kTrack.x - kTrack.y);
    return toggle;
}

// The confirmation of the clearing actions, over the settings panel.
void ClearWindow(WindowSettings* window, const WindowArt& art) {
    const WindowSettings::Clearing shown = WindowSettings::Clearing::Pictures;  // until asked
    GameObject* cover = Cover("ClearWindow", window->transform(), Color{0.08f, 0.10f, 0.08f, 0.45f});
    const ConfirmObjects made =
        ConfirmPanel(cover, WindowSettings::Question(shown), WindowSettings::ConfirmLabel(shown), art,
                     Call(window, &WindowSettings::_ConfirmClear_),
                     Call(window, &WindowSettings::_SetWindowClearActive_, false));
    window->clearWindow = cover;
    window->clearQuestion = made.body;
    window->clearConfirmLabel = made.confirmLabel;
}

WindowSettings* SettingsWindow(Transform& canvas, const WindowArt& art, const SceneSettings& settings) {
    const auto [window, panel, badge] = window_build::Frame<WindowSettings>(
        "WindowSettings", canvas, 1078.0f, art.Load("badge_settings.svg"), "Настройки", art);
    window->storeLink = settings.links.StoreLink();

    Text* version = AddText(Row("Version", panel, -160.0f, {kPanelWidth - 60.0f, 36.0f}), 24.0f, kMuted);
    version->raycastTarget = false;
    window->versionText = version;

    window->toggleInterstitials =
        SwitchRow("Interstitials", panel, -220.0f, "Межэкранная реклама", art, window);
    window->toggleRewarded = SwitchRow("Rewarded", panel, -274.0f, "Видео за награду", art, window);
    window->toggleBanner = SwitchRow("Banner", panel, -328.0f, "Баннер внизу экрана", art, window);
    window->toggleAutoColor = SwitchRow("AutoColor", panel, -382.0f, "Следующий цвет сам", art, window);
    window->toggleNumbers = SwitchRow("Numbers", panel, -436.0f, "Номера на картинке", art, window,
                                      &WindowSettings::_UpdateNumbers_);
    // Two short switches share one row.
    constexpr float kHalf = 0.5f * (kSwitchRowWidth - 40.0f);
    window->toggleSound = SwitchRow("Sound", panel, -490.0f, "Звук", art, window,
                                    &WindowSettings::_UpdateSound_, -0.5f * (kHalf + 40.0f), kHalf);
    window->toggleMusic = SwitchRow("Music", panel, -490.0f, "Музыка", art, window,
                                    &WindowSettings::_UpdateSound_, 0.5f * (kHalf + 40.0f), kHalf);

    const LabelledButton rate = FaceButton("Rate", panel, -566.0f, "Оценить игру", kPale, kInk, art,
                                           Call(window, &WindowSettings::_Rate_));
    LeadingIcon(rate, art.star);
    FaceButton("Email", panel, -668.0f, "Написать нам", kPale, kInk, art,
               Call(window, &WindowSettings::_SendEmail_));

    TextButton("ClearImages", panel, -742.0f, "Стереть все раскраски",
               Call(window, &WindowSettings::_SetWindowClearActive_, true), kRed, kWideText);
    TextButton("ClearPreferences", panel, -790.0f, "Сбросить открытия и настройки",
               Call(window, &WindowSettings::_AskClear_, WindowSettings::Clearing::Preferences), kRed,
               kWideText);
    TextButton("ClearData", panel, -838.0f, "Удалить данные и выйти",
               Call(window, &WindowSettings::_AskClear_, WindowSettings::Clearing::Data), kRed, kWideText);
    Text* keys = Body(panel, -900.0f, 68.0f,
                      "Клавиши: 1–9, 0 — цвет, Tab — следующий,\n"
                      "стрелки, + и − — картинка, H — подсказка,\nF — где ещё, Esc — назад");
    keys->fontSize = 18.0f;
    FaceButton("Close", panel, -996.0f, "Готово", kGreen, Color::White(), art,
               Call(window, &WindowSettings::Close));

    ClearWindow(window, art);
    return window;
}

WindowStorage* StorageWindow(Transform& canvas, const WindowArt& art) {
    const PreferenceFallback shown = PreferenceFallback::DiskFull;  // until opened for its reason
    const auto [window, panel, badge] = window_build::Frame<WindowStorage>(
        "WindowStorage", canvas, 480.0f, art.Load("icon_error.svg"), WindowStorage::Title(shown), art);
    if (Transform* title = panel->transform().Find("Title"))
        window->titleText = title->gameObject().GetComponent<Text>();
    window->bodyText = Body(panel, -236.0f, 120.0f, WindowStorage::Body(shown));
    FaceButton("Close", panel, -386.0f, "Понятно", kGreen, Color::White(), art,
               Call(window, &WindowStorage::Close));
    return window;
}

}  // namespace

MenuWindows BuildMenuWindows(GameObject& canvas, const SceneSettings& settings) {
    const WindowArt art(settings.uiFolder);
    Transform& parent = canvas.transform();
    MenuWindows windows;
    windows.terms = TermsWindow(parent, art, settings);
    windows.bonus = BonusWindow(parent, art);
    windows.unlockImage = UnlockWindow(parent, art);
    windows.settings = SettingsWindow(parent, art, settings);
    windows.storage = StorageWindow(parent, art);
    windows.quit = ConfirmWindow("WindowQuit", parent, "Выйти из игры?", "Выйти", art);
    windows.quit->onConfirm = [] { Application::Quit(); };
    windows.remove = ConfirmWindow("WindowRemove", parent, "Удалить этот рисунок?", "Удалить", art);
    return windows;
}

}  // namespace hueleaf
