// The colouring scene's windows (canvas units of the 720 x 1280 reference, y up; panel children are
// placed from the panel's top edge):
//
//   WindowFillColor  Backdrop, Shadow, Panel (Badge with the bulb, Title "Подсказки", Balance pill
//                    with the bulb and the count, Use, WatchAds with the play icon, Close)
//   WindowRate       Backdrop, Shadow, Panel (Badge with the star, Title, Body, Rate, Later, No)
//   WindowInfo       Backdrop, Shadow, Panel (Badge with the bulb, Title, Body, Ok)
//   WindowRestart    Backdrop, Panel (Body, Confirm, Cancel)
//   WindowTimelapse  Backdrop, Shadow, Panel (Badge with the play icon, Title "Видео", Screen,
//                    Status, Share, Close)
#include "scenes/coloring_windows.h"

#include <memory>
#include <string>
#include <utility>

#include "coloring/window_fill_color.h"
#include "coloring/window_timelapse.h"
#include "engine/ui.h"
#include "menu/window_info.h"
#include "menu/window_rate.h"
#include "platform/job_system.h"
#include "scenes/button_tint.h"
#include "scenes/window_build.h"

namespace hueleaf {

namespace {

using namespace window_build;

WindowFillColor* HintWindow(Transform& canvas, const WindowArt& art) {
    const auto [window, panel, badge] =
        window_build::Frame<WindowFillColor>("WindowFillColor", canvas, 660.0f, art.bulb, "Подсказки", art);

    GameObject* balance = Row("Balance", panel, -222.0f, {220.0f, 92.0f});
    AddImage(balance, art.pill, kPale)->raycastTarget = false;
    Icon(balance, art.bulb, {-50.0f, 0.0f}, 60.0f);
    GameObject* count =
        Place("Count", &balance->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {30.0f, 0.0f}, {110.0f, 80.0f});
    Text* countText = AddText(count, 48.0f, kInk);
    countText->bold = true;
    countText->raycastTarget = false;

    const LabelledButton use = FaceButton("Use", panel, -350.0f, "Использовать", kGreen, Color::White(), art,
                                          Call(window, &WindowFillColor::_UseHint_));
    const LabelledButton watch = FaceButton("WatchAds", panel, -470.0f, "Получить бесплатно", kAmber,
                                            Color::White(), art, Call(window, &WindowFillColor::_WatchAds_));
    LeadingIcon(watch, art.video);  // the play icon on the left; the label takes the rest
    TextButton("Close", panel, -590.0f, "Закрыть", Call(window, &WindowFillColor::Close));

    window->countText = countText;
    window->useText = use.label;
    window->videoText = watch.label;
    window->buttonUse = use.button;
    window->buttonWatchAds = watch.button;
    return window;
}

WindowRate* RateWindow(Transform& canvas, const WindowArt& art, const SceneSettings& settings) {
    const auto [window, panel, badge] =
        window_build::Frame<WindowRate>("WindowRate", canvas, 660.0f, art.star, "Нравится игра?", art);
    window->storeLink = settings.links.StoreLink();
    Body(panel, -228.0f, 120.0f, "Оцените нас в магазине —\nэто поможет нам рисовать\nновые картинки!");
    FaceButton("Rate", panel, -360.0f, "Оценить", kGreen, Color::White(), art,
               Call(window, &WindowRate::_Rate_));
    FaceButton("Later", panel, -475.0f, "Позже", kPale, kInk, art, Call(window, &WindowRate::_Later_));
    TextButton("No", panel, -590.0f, "Нет, спасибо", Call(window, &WindowRate::_No_));
    return window;
}

WindowInfo* InfoWindow(Transform& canvas, const WindowArt& art) {
    const auto [window, panel, badge] =
        window_build::Frame<WindowInfo>("WindowInfo", canvas, 500.0f, art.bulb, "Спасибо!", art);
    // A "+1" chip on the badge: the hint just received.
    GameObject* chip =
        Place("PlusOne", &badge->transform(), {1.0f, 1.0f}, {0.5f, 0.5f}, {-16.0f, -20.0f}, {72.0f, 72.0f});
    AddImage(chip, art.disc, kGreen)->raycastTarget = false;
    Label(chip, "+1", 28.0f, Color::White(), true);
    Body(panel, -240.0f, 130.0f, "Вы получили подсказку\nза то, что поделились\nкартинкой!");
    FaceButton("Ok", panel, -400.0f, "Хорошо", kGreen, Color::White(), art, Call(window, &WindowInfo::Close));
    return window;
}

WindowTimelapse* TimelapseWindow(Transform& canvas, const WindowArt& art, const SceneSettings& settings) {
    const auto [window, panel, badge] =
        window_build::Frame<WindowTimelapse>("WindowTimelapse", canvas, 960.0f, art.video, "Видео", art);
    GameObject* screen = Row("Screen", panel, -480.0f, {520.0f, 520.0f});
    Image* image = AddImage(screen, nullptr, Color::White());
    image->preserveAspect = true;
    image->raycastTarget = false;
    Text* status = Body(panel, -480.0f, 60.0f, WindowTimelapse::kMaking);
    const LabelledButton share = FaceButton("Share", panel, -810.0f, "Поделиться", kGreen, Color::White(),
                                            art, Call(window, &WindowTimelapse::_Share_));
    TextButton("Close", panel, -905.0f, "Закрыть", Call(window, &WindowTimelapse::Close));
    window->screen = image;
    window->statusText = status;
    window->buttonShare = share.button;
    window->jobs = settings.jobs;
    window->settings.tasks = settings.jobs;
    window->waitForJob = settings.waitForJobs;
    window->shareText =
        settings.links.StoreLink() + "\n" + "Смотрите, как я раскрашивал(а) картинку в Hueleaf!";
    return window;
}

}  // namespace

ColoringWindows BuildColoringWindows(Transform& canvas, const SceneSettings& settings) {
    const WindowArt art(settings.uiFolder);
    ColoringWindows windows;
    windows.hint = HintWindow(canvas, art);
    windows.rate = RateWindow(canvas, art, settings);
    windows.info = InfoWindow(canvas, art);
    windows.restart =
        ConfirmWindow("WindowRestart", canvas, "Стереть раскраску\nи начать заново?", "Заново", art);
    windows.timelapse = TimelapseWindow(canvas, art, settings);
    return windows;
}

}  // namespace hueleaf
