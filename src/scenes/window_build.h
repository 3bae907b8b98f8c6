// How the scenes draw their modal windows: a hidden object over the whole canvas carrying the
// Window, a dimmed backdrop that takes every tap, the panel's shadow, a white rounded panel with a
// badge on its top edge holding an icon, the title, and the body texts and buttons placed from the
// panel's top edge (canvas units of the 720 x 1280 reference, y up).
//
//     const WindowArt art(settings.uiFolder);
//     const auto [window, panel, badge] = Frame<WindowRate>("WindowRate", canvas, 660.0f, art.star, "Title",
//     art); Body(panel, -228.0f, 120.0f, "Text"); FaceButton("Rate", panel, -360.0f, "Оценить", kGreen,
//     Color::White(), art, [] { ... });
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "engine/handle.h"
#include "engine/object.h"
#include "engine/ui.h"
#include "platform/graphics.h"
#include "scenes/button_tint.h"
#include "scenes/ui_build.h"

namespace hueleaf {
class NoticeText;
class WindowConfirm;
}  // namespace hueleaf

namespace hueleaf::window_build {

using namespace ui_build;

// Colours that go with the scenes' UI art (assets/ui).
constexpr Color kInk{0.227f, 0.227f, 0.275f, 1.0f};    // #3a3a46, titles and dark labels
constexpr Color kMuted{0.42f, 0.43f, 0.47f, 1.0f};     // body text and text-only buttons
constexpr Color kGreen{0.42f, 0.64f, 0.33f, 1.0f};     // #6ba354, the main action
constexpr Color kAmber{0.93f, 0.60f, 0.18f, 1.0f};     // #ed992e, the rewarded-video action
constexpr Color kPale{0.925f, 0.945f, 0.910f, 1.0f};   // #ecf1e8, secondary buttons, the balance pill
constexpr Color kBadge{0.875f, 0.910f, 0.847f, 1.0f};  // #dfe8d8, behind the badge icons
constexpr Color kRed{0.80f, 0.33f, 0.30f, 1.0f};       // #cc544d, actions that delete

constexpr float kPanelWidth = 600.0f;
constexpr float kPanelRadius = 36.0f;
constexpr Vector2 kButton{500.0f, 96.0f};
constexpr Vector2 kTextButton{300.0f, 64.0f};
constexpr float kTitleY = -120.0f;  // from the panel's top edge, like every panel child below
constexpr float kTitleSize = 44.0f;
constexpr float kBodySize = 29.0f;
constexpr float kLabelSize = 31.0f;

// The shapes and icons the windows share; without the art files the icons are left out.
struct WindowArt {
    explicit WindowArt(const std::string& ui);

    std::string folder;
    std::shared_ptr<Sprite> disc;
    std::shared_ptr<Sprite> button;
    std::shared_ptr<Sprite> pill;
    Art bulb, star, video;

    // Another icon of the UI folder.
    Art Load(const char* file) const { return LoadArt(folder, file, nullptr); }
};

// A panel child centred on the panel's width, `y` below its top edge.
GameObject* Row(const char* name, GameObject* panel, float y, Vector2 size);

// `art` drawn in its own colours, `size` square, centred at `position` of `parent`; none without art.
Image* Icon(GameObject* parent, const Art& art, Vector2 position, float size);

// A block of body text, `height` tall, `y` below the panel's top edge.
Text* Body(GameObject* panel, float y, float height, const char* text);

struct LabelledButton {
    Button* button = nullptr;
    Text* label = nullptr;
};

// A rounded button of `face` with a bold label; it shows its state through a ButtonTint.
LabelledButton FaceButton(const char* name, GameObject* panel, float y, const char* text, Color face,
                          Color ink, const WindowArt& art, std::function<void()> action);

// A text-only button (a quiet way out of the window).
LabelledButton TextButton(const char* name, GameObject* panel, float y, const char* text,
                          std::function<void()> action, Color ink = kMuted, float width = kTextButton.x);

// Puts `art` (the play icon) at the left end of a face button; its label takes the rest.
void LeadingIcon(const LabelledButton& made, const Art& art);

// An object over the whole of `parent` with a backdrop of `dim` that takes every tap under it; the
// backdrop reaches past the parent, so it still covers the screen while a window pops in from 0.9.
GameObject* Cover(const char* name, Transform& parent, Color dim);

// A question before an action that cannot be undone, on `cover` (a Cover, hidden by the call): a
// white panel ("Panel") with the question in bold ("Body"), the red confirming button ("Confirm")
// and "Отмена" ("Cancel"). Its owner shows it and may change the texts.
struct ConfirmObjects {
    Text* body = nullptr;
    Text* confirmLabel = nullptr;
};
ConfirmObjects ConfirmPanel(GameObject* cover, const char* question, const char* confirm,
                            const WindowArt& art, std::function<void()> onConfirm,
                            std::function<void()> onCancel);

// A WindowConfirm of its own over the whole canvas: the confirmation panel on the windows'
// backdrop, hidden until opened.
WindowConfirm* ConfirmWindow(const char* name, Transform& canvas, const char* question, const char* confirm,
                             const WindowArt& art);

// The scene's notice ("Notice" with its hidden "Pill" and text) over the bottom of `canvas`, above
// the banner's place; it takes no taps. Built last, so it draws over the windows.
NoticeText* BuildNotice(Transform& canvas);

// The window's object over the whole canvas, hidden until opened (its components are created at
// the first opening), with its backdrop, the panel's shadow and the panel (`height` tall,
// centred), a badge holding `icon` on the panel's top edge and the title.
// On a window made by Frame: scales its panel and the panel's shadow down when the screen is too
// short or too narrow for them, badge included (a landscape window), and keeps them at full size
// wherever they fit. Sizes are canvas units.
class FitPanelToScreen : public Component {
  public:
    Vector2 panelSize;      // the panel's size at full scale
    float overhang = 0.0f;  // how far the badge rises above the panel's top edge
    float margin = 24.0f;   // kept clear around the panel, badge included

    void OnEnable() override { Fit(); }
    void Update() override { Fit(); }
    void Fit();
};

struct FrameObjects {
    GameObject* object = nullptr;
    GameObject* panel = nullptr;
    GameObject* badge = nullptr;
};
FrameObjects FrameOf(const char* name, Transform& canvas, float height, const Art& icon, const char* title,
                     const WindowArt& art);

template <class W>
struct Framed {
    W* window = nullptr;
    GameObject* panel = nullptr;
    GameObject* badge = nullptr;
};

template <class W>
Framed<W> Frame(const char* name, Transform& canvas, float height, const Art& icon, const char* title,
                const WindowArt& art) {
    const FrameObjects made = FrameOf(name, canvas, height, icon, title, art);
    return {made.object->AddComponent<W>(), made.panel, made.badge};
}

// An action that calls `method` of the window, with `args`, while the window lives.
template <class W, class Method, class... Args>
std::function<void()> Call(W* window, Method method, Args... args) {
    Handle<W> self = window;
    return [self, method, args...] {
        if (W* w = self.get()) (w->*method)(args...);
    };
}

}  // namespace hueleaf::window_build
