// The colouring scene's windows (canvas units of the 720 x 1280 reference, y up; panel children are
// placed from the panel's top edge):
//
//   WindowFillColor  Backdrop, Shadow, Panel (Badge with the bulb, Title "Подсказки", Balance pill
//                    with the bulb and the count, Use, WatchAds with the play icon, Close)
//   WindowRate       Backdrop, Shadow, Panel (Badge with the star, Title, Body, Rate, Later, No)
//   WindowInfo       Backdrop, Shadow, Panel (Badge with the bulb, Title, Body, Ok)
#include "scenes/coloring_windows.h"

#include <memory>
#include <string>
#include <utility>

#include "coloring/window_fill_color.h"
#include "engine/ui.h"
#include "menu/window_info.h"
#include "menu/window_rate.h"
#include "scenes/button_tint.h"
#include "scenes/shapes.h"
#include "scenes/ui_build.h"

namespace hueleaf {

namespace {

using namespace ui_build;

// Colours that go with the scene's UI art (assets/ui).
constexpr Color kInk{0.227f, 0.227f, 0.275f, 1.0f};    // #3a3a46, titles and dark labels
constexpr Color kMuted{0.42f, 0.43f, 0.47f, 1.0f};     // body text and text-only buttons
constexpr Color kGreen{0.42f, 0.64f, 0.33f, 1.0f};     // #6ba354, the main action
constexpr Color kAmber{0.93f, 0.60f, 0.18f, 1.0f};     // #ed992e, the rewarded-video action
constexpr Color kPale{0.925f, 0.945f, 0.910f, 1.0f};   // #ecf1e8, secondary buttons, the balance pill
constexpr Color kBadge{0.875f, 0.910f, 0.847f, 1.0f};  // #dfe8d8, behind the badge icons
constexpr Color kBackdrop{0.08f, 0.10f, 0.08f, 0.55f};
constexpr Color kShadow{0.0f, 0.0f, 0.0f, 0.16f};

constexpr float kPanelWidth = 600.0f;
constexpr float kPanelRadius = 36.0f;
constexpr Vector2 kButton{500.0f, 96.0f};
constexpr Vector2 kTextButton{300.0f, 64.0f};
constexpr float kBadgeSize = 150.0f;
constexpr float kTitleY = -120.0f;  // from the panel's top edge, like every panel child below
constexpr float kTitleSize = 44.0f;
constexpr float kBodySize = 29.0f;
constexpr float kLabelSize = 31.0f;

struct WindowArt {
    explicit WindowArt(const std::string& ui)
        : bulb(LoadArt(ui, "icon_hint.svg", nullptr)),
          star(LoadArt(ui, "icon_star.svg", nullptr)),
          video(LoadArt(ui, "icon_video.svg", nullptr)) {}

    std::shared_ptr<Sprite> disc = shapes::Disc(0.5f);
    std::shared_ptr<Sprite> button = shapes::RoundedRect(kButton, 0.5f * kButton.y);
    std::shared_ptr<Sprite> pill = shapes::RoundedRect({220.0f, 92.0f}, 46.0f);
    Art bulb, star, video;  // without the art files the icons are left out
};

// A panel child centred on the panel's width, `y` below its top edge.
GameObject* Row(const char* name, GameObject* panel, float y, Vector2 size) {
    return Place(name, &panel->transform(), {0.5f, 1.0f}, {0.5f, 0.5f}, {0.0f, y}, size);
}

Image* Icon(GameObject* parent, const Art& art, Vector2 position, float size) {
    if (!art.sprite) return nullptr;
    GameObject* icon =
        Place("Icon", &parent->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, position, {size, size});
    Image* image = AddImage(icon, art.sprite, Color::White());
    image->preserveAspect = true;
    image->raycastTarget = false;
    return image;
}

struct LabelledButton {
    Button* button = nullptr;
    Text* label = nullptr;
};

// A rounded button of `face` with a bold label; it shows its state through a ButtonTint.
template <class Action>
LabelledButton FaceButton(const char* name, GameObject* panel, float y, const char* text, Color face,
                          Color ink, const WindowArt& art, Action action) {
    GameObject* o = Row(name, panel, y, kButton);
    Image* image = AddImage(o, art.button, face);
    LabelledButton made{AddButton(o, std::move(action)), Label(o, text, kLabelSize, ink, true)};
    auto* tint = o->AddComponent<ButtonTint>();
    tint->button = made.button;
    tint->face = image;
    tint->label = made.label;
    tint->faceColor = face;
    tint->labelColor = ink;
    return made;
}

// A text-only button (a quiet way out of the window).
template <class Action>
LabelledButton TextButton(const char* name, GameObject* panel, float y, const char* text, Action action) {
    GameObject* o = Row(name, panel, y, kTextButton);
    Text* label = AddText(o, kBodySize + 1.0f, kMuted);  // the label itself takes the taps
    label->text = text;
    LabelledButton made{AddButton(o, std::move(action)), label};
    auto* tint = o->AddComponent<ButtonTint>();
    tint->button = made.button;
    tint->label = label;
    tint->labelColor = kMuted;
    return made;
}

// The window's object over the whole canvas, hidden until opened (its components are created at
// the first opening), with its backdrop, the panel's shadow and the panel (`height` tall,
// centred), a badge holding `icon` on the panel's top edge and the title.
template <class W>
struct Framed {
    W* window = nullptr;
    GameObject* panel = nullptr;
    GameObject* badge = nullptr;
};

template <class W>
Framed<W> Frame(const char* name, Transform& canvas, float height, const Art& icon, const char* title,
                const WindowArt& art) {
    GameObject* object = GameObject::CreateUI(name, &canvas);
    object->SetActive(false);
    Ui(object).anchorMin = {0.0f, 0.0f};
    Ui(object).anchorMax = {1.0f, 1.0f};
    Ui(object).sizeDelta = {0.0f, 0.0f};

    // Larger than the canvas, so it still covers the screen while the window pops in from 0.9.
    GameObject* backdrop = GameObject::CreateUI("Backdrop", &object->transform());
    Ui(backdrop).anchorMin = {-0.1f, -0.1f};
    Ui(backdrop).anchorMax = {1.1f, 1.1f};
    Ui(backdrop).sizeDelta = {0.0f, 0.0f};
    AddImage(backdrop, nullptr, kBackdrop);  // takes every tap around the panel

    const Vector2 size{kPanelWidth, height};
    GameObject* shadow = Place("Shadow", &object->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, -10.0f},
                               {size.x + 8.0f, size.y + 8.0f});
    AddImage(shadow, shapes::RoundedRect({size.x + 8.0f, size.y + 8.0f}, kPanelRadius + 4.0f), kShadow)
        ->raycastTarget = false;
    GameObject* panel = Place("Panel", &object->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {}, size);
    AddImage(panel, shapes::RoundedRect(size, kPanelRadius), Color::White());

    GameObject* badge = Row("Badge", panel, 0.0f, {kBadgeSize, kBadgeSize});
    AddImage(badge, art.disc, Color::White())->raycastTarget = false;
    GameObject* inner = Place("Inner", &badge->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {},
                              {kBadgeSize - 16.0f, kBadgeSize - 16.0f});
    AddImage(inner, art.disc, kBadge)->raycastTarget = false;
    Icon(badge, icon, {0.0f, 2.0f}, 92.0f);

    Text* heading = AddText(Row("Title", panel, kTitleY, {kPanelWidth - 40.0f, 60.0f}), kTitleSize, kInk);
    heading->text = title;
    heading->bold = true;
    heading->raycastTarget = false;

    return {object->AddComponent<W>(), panel, badge};
}

Text* Body(GameObject* panel, float y, float height, const char* text) {
    Text* body = AddText(Row("Body", panel, y, {kPanelWidth - 60.0f, height}), kBodySize, kMuted);
    body->text = text;
    body->raycastTarget = false;
    return body;
}

WindowFillColor* HintWindow(Transform& canvas, const WindowArt& art) {
    const auto [window, panel, badge] =
        Frame<WindowFillColor>("WindowFillColor", canvas, 660.0f, art.bulb, "Подсказки", art);
    Handle<WindowFillColor> self = window;

    GameObject* balance = Row("Balance", panel, -222.0f, {220.0f, 92.0f});
    AddImage(balance, art.pill, kPale)->raycastTarget = false;
    Icon(balance, art.bulb, {-50.0f, 0.0f}, 60.0f);
    GameObject* count =
        Place("Count", &balance->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {30.0f, 0.0f}, {110.0f, 80.0f});
    Text* countText = AddText(count, 48.0f, kInk);
    countText->bold = true;
    countText->raycastTarget = false;

    const LabelledButton use =
        FaceButton("Use", panel, -350.0f, "Использовать", kGreen, Color::White(), art, [self] {
            if (WindowFillColor* w = self.get()) w->_UseHint_();
        });
    const LabelledButton watch =
        FaceButton("WatchAds", panel, -470.0f, "Получить бесплатно", kAmber, Color::White(), art, [self] {
            if (WindowFillColor* w = self.get()) w->_WatchAds_();
        });
    // The play icon on the left; the label takes the rest of the button.
    if (Image* play =
            Icon(&watch.button->gameObject(), art.video, {-kButton.x * 0.5f + 50.0f, 0.0f}, 52.0f)) {
        watch.button->GetComponent<ButtonTint>()->icon = play;
        RectTransform& label = *watch.label->gameObject().rectTransform();
        label.pivot = {1.0f, 0.5f};
        label.sizeDelta = {-84.0f, 0.0f};
        label.anchoredPosition = {-8.0f, 0.0f};
    }
    TextButton("Close", panel, -590.0f, "Закрыть", [self] {
        if (WindowFillColor* w = self.get()) w->Close();
    });

    window->countText = countText;
    window->useText = use.label;
    window->videoText = watch.label;
    window->buttonUse = use.button;
    window->buttonWatchAds = watch.button;
    return window;
}

WindowRate* RateWindow(Transform& canvas, const WindowArt& art, const SceneSettings& settings) {
    const auto [window, panel, badge] =
        Frame<WindowRate>("WindowRate", canvas, 660.0f, art.star, "Нравится игра?", art);
    window->storeLink = settings.links.StoreLink();
    Handle<WindowRate> self = window;
    Body(panel, -228.0f, 120.0f, "Оцените нас в магазине —\nэто поможет нам рисовать\nновые картинки!");
    FaceButton("Rate", panel, -360.0f, "Оценить", kGreen, Color::White(), art, [self] {
        if (WindowRate* w = self.get()) w->_Rate_();
    });
    FaceButton("Later", panel, -475.0f, "Позже", kPale, kInk, art, [self] {
        if (WindowRate* w = self.get()) w->_Later_();
    });
    TextButton("No", panel, -590.0f, "Нет, спасибо", [self] {
        if (WindowRate* w = self.get()) w->_No_();
    });
    return window;
}

WindowInfo* InfoWindow(Transform& canvas, const WindowArt& art) {
    const auto [window, panel, badge] =
        Frame<WindowInfo>("WindowInfo", canvas, 500.0f, art.bulb, "Спасибо!", art);
    Handle<WindowInfo> self = window;
    // A "+1" chip on the badge: the hint just received.
    GameObject* chip =
        Place("PlusOne", &badge->transform(), {1.0f, 1.0f}, {0.5f, 0.5f}, {-16.0f, -20.0f}, {72.0f, 72.0f});
    AddImage(chip, art.disc, kGreen)->raycastTarget = false;
    Label(chip, "+1", 28.0f, Color::White(), true);
    Body(panel, -240.0f, 130.0f, "Вы получили подсказку\nза то, что поделились\nкартинкой!");
    FaceButton("Ok", panel, -400.0f, "Хорошо", kGreen, Color::White(), art, [self] {
        if (WindowInfo* w = self.get()) w->Close();
    });
    return window;
}

}  // namespace

ColoringWindows BuildColoringWindows(Transform& canvas, const SceneSettings& settings) {
    const WindowArt art(settings.uiFolder);
    ColoringWindows windows;
    windows.hint = HintWindow(canvas, art);
    windows.rate = RateWindow(canvas, art, settings);
    windows.info = InfoWindow(canvas, art);
    return windows;
}

}  // namespace hueleaf
