/*
 * Builds the scenes' windows as trees of UI objects and hands back pointers to the parts a caller
 * still needs. Cover makes the full-size root with its backdrop; FrameOf and ConfirmWindow start
 * from it, hide it, and then add components and a panel. Panel contents go through Row, so their
 * vertical positions are negative distances from the panel's top edge. Child names matter as well
 * as layout: FitPanelToScreen finds "Shadow" and "Panel" under the root by name and scales both
 * alike.
 */
#include "scenes/window_build.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "menu/notice_text.h"
#include "menu/window_confirm.h"
#include "scenes/shapes.h"

namespace hueleaf::window_build {

namespace {

constexpr Color kBackdrop{0.08f, 0.10f, 0.08f, 0.55f};
constexpr Color kShadow{0.0f, 0.0f, 0.0f, 0.16f};
// Half of this, 75 units, is also the overhang that FrameOf gives FitPanelToScreen, since the
// badge is centred on the panel's top edge.
constexpr float kBadgeSize = 150.0f;

}  // namespace

// The radius of `button` is half its height (48 for 96), which makes the ends full half circles.
WindowArt::WindowArt(const std::string& ui)
    : folder(ui),
      disc(shapes::Disc(0.5f)),
      button(shapes::RoundedRect(kButton, 0.5f * kButton.y)),
      pill(shapes::RoundedRect({220.0f, 92.0f}, 46.0f)),
      bulb(LoadArt(ui, "icon_hint.svg", nullptr)),
      star(LoadArt(ui, "icon_star.svg", nullptr)),
      video(LoadArt(ui, "icon_video.svg", nullptr)) {}

// The pivot is the child's centre, so `y` is where its middle lies: a 96-tall button at y = -240
// spans -192 to -288.
GameObject* Row(const char* name, GameObject* panel, float y, Vector2 size) {
    return Place(name, &panel->transform(), {0.5f, 1.0f}, {0.5f, 0.5f}, {0.0f, y}, size);
}

// Returns null without a sprite, so a caller that uses the result has to check it, as LeadingIcon
// does. The image ignores taps, leaving them to the button beneath.
Image* Icon(GameObject* parent, const Art& art, Vector2 position, float size) {
    if (!art.sprite) return nullptr;
    GameObject* icon =
        Place("Icon", &parent->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, position, {size, size});
    Image* image = AddImage(icon, art.sprite, Color::White());
    image->preserveAspect = true;
    image->raycastTarget = false;
    return image;
}

Text* Body(GameObject* panel, float y, float height, const char* text) {
    Text* body = AddText(Row("Body", panel, y, {kPanelWidth - 60.0f, height}), kBodySize, kMuted);
    body->text = text;
    body->raycastTarget = false;
    return body;
}

LabelledButton FaceButton(const char* name, GameObject* panel, float y, const char* text, Color face,
                          Color ink, const WindowArt& art, std::function<void()> action) {
    GameObject* o = Row(name, panel, y, kButton);
    Image* image = AddImage(o, art.button, face);
    // Braced initialisers run left to right, so the Button is added before the label object is
    // made.
    LabelledButton made{AddButton(o, std::move(action)), Label(o, text, kLabelSize, ink, true)};
    auto* tint = o->AddComponent<ButtonTint>();
    tint->button = made.button;
    tint->face = image;
    tint->label = made.label;
    tint->faceColor = face;
    tint->labelColor = ink;
    return made;
}

// There is no face image here, so the tint is given the label and its colour alone. The text keeps
// its raycast target, unlike that of Body, because nothing else on the object could be hit.
LabelledButton TextButton(const char* name, GameObject* panel, float y, const char* text,
                          std::function<void()> action, Color ink, float width) {
    GameObject* o = Row(name, panel, y, {width, kTextButton.y});
    Text* label = AddText(o, kBodySize + 1.0f, ink);  // the label itself takes the taps
    label->text = text;
    LabelledButton made{AddButton(o, std::move(action)), label};
    auto* tint = o->AddComponent<ButtonTint>();
    tint->button = made.button;
    tint->label = label;
    tint->labelColor = ink;
    return made;
}

void LeadingIcon(const LabelledButton& made, const Art& art) {
    GameObject& face = made.button->gameObject();
    const float width = face.rectTransform()->sizeDelta.x;
    // On a 500-wide button the icon's centre is at -200 and it spans -226 to -174, which leaves 24
    // units to the left edge.
    Image* icon = Icon(&face, art, {-width * 0.5f + 50.0f, 0.0f}, 52.0f);
    if (!icon) return;
    // Requires a button that carries a ButtonTint, as those from FaceButton do. Without art the
    // function has already returned, and the label keeps its full width.
    face.GetComponent<ButtonTint>()->icon = icon;
    RectTransform& label = *made.label->gameObject().rectTransform();
    // With the label's anchors spanning a 500-wide button, its width becomes 416 and its right
    // edge sits at 242, so it begins at -174, just where the icon ends.
    label.pivot = {1.0f, 0.5f};
    label.sizeDelta = {-84.0f, 0.0f};
    label.anchoredPosition = {-8.0f, 0.0f};
}

GameObject* Cover(const char* name, Transform& parent, Color dim) {
    GameObject* object = GameObject::CreateUI(name, &parent);
    Ui(object).anchorMin = {0.0f, 0.0f};
    Ui(object).anchorMax = {1.0f, 1.0f};
    Ui(object).sizeDelta = {0.0f, 0.0f};
    GameObject* backdrop = GameObject::CreateUI("Backdrop", &object->transform());
    // The backdrop is 1.2 times the parent's size, so at a scale of 0.9 it still measures 1.08
    // times the parent. Being the first child, it lies behind the shadow and panel added later.
    Ui(backdrop).anchorMin = {-0.1f, -0.1f};
    Ui(backdrop).anchorMax = {1.1f, 1.1f};
    Ui(backdrop).sizeDelta = {0.0f, 0.0f};
    AddImage(backdrop, nullptr, dim);
    return object;
}

// Runs on enabling and on each update, so a resized screen is picked up without an event. A panel
// 600 x 660 with overhang 75 and margin 24 needs 648 x 858; on a screen 600 units high and wide
// enough, the scale is 600 / 858, about 0.70.
void FitPanelToScreen::Fit() {
    RectTransform* own = gameObject().rectTransform();
    if (!own || panelSize.x <= 0.0f || panelSize.y <= 0.0f) return;
    const Rect screen = own->rect();
    // Centred, the panel needs the badge's overhang above it and as much below.
    const float tall = panelSize.y + 2.0f * (overhang + margin);
    const float wide = panelSize.x + 2.0f * margin;
    // The upper bound keeps a large screen from enlarging the panel; the lower one keeps it from
    // collapsing to nothing while the root's rectangle is still empty.
    const float scale = std::clamp(std::min(screen.height / tall, screen.width / wide), 0.1f, 1.0f);
    // A missing child is skipped, so these names must match the ones FrameOf uses. The badge is a
    // child of the panel and scales with it; the backdrop stays at full size.
    for (const char* name : {"Shadow", "Panel"}) {
        if (Transform* part = gameObject().transform().Find(name)) part->localScale = {scale, scale, 1.0f};
    }
}

// The rows fit the 420-unit height: the question spans -40 to -160, the red button -192 to -288
// and the cancel text -318 to -382. A longer question needs the rows below it moved as well.
ConfirmObjects ConfirmPanel(GameObject* cover, const char* question, const char* confirm,
                            const WindowArt& art, std::function<void()> onConfirm,
                            std::function<void()> onCancel) {
    const Vector2 size{kPanelWidth - 40.0f, 420.0f};
    GameObject* panel = Place("Panel", &cover->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {}, size);
    AddImage(panel, shapes::RoundedRect(size, kPanelRadius), Color::White());
    Text* body = Body(panel, -100.0f, 120.0f, question);
    body->color = kInk;
    body->bold = true;
    const LabelledButton yes =
        FaceButton("Confirm", panel, -240.0f, confirm, kRed, Color::White(), art, std::move(onConfirm));
    TextButton("Cancel", panel, -350.0f, "Отмена", std::move(onCancel));
    cover->SetActive(false);
    return {body, yes.label};
}

WindowConfirm* ConfirmWindow(const char* name, Transform& canvas, const char* question, const char* confirm,
                             const WindowArt& art) {
    GameObject* object = Cover(name, canvas, kBackdrop);
    // Hidden before the component is added, so that the window's start-up waits for the first
    // opening.
    object->SetActive(false);
    auto* window = object->AddComponent<WindowConfirm>();
    // The window has to exist by now because both buttons call it. Call holds it through a Handle,
    // so a tap after the window is gone does nothing.
    ConfirmPanel(object, question, confirm, art, Call(window, &WindowConfirm::_Confirm_),
                 Call(window, &WindowConfirm::Close));
    return window;
}

NoticeText* BuildNotice(Transform& canvas) {
    constexpr Vector2 kPill{660.0f, 84.0f};
    // Its centre is raised by 0.5 * (128 - 84) = 22, so it spans -42 to 86 in the holder, where
    // the normal pill spans -42 to 42.
    constexpr Vector2 kTallPill{660.0f, 128.0f};  // two lines
    GameObject* holder = Place("Notice", &canvas, {0.5f, 0.0f}, {0.5f, 0.0f}, {0.0f, 96.0f}, kPill);
    const auto pillOf = [holder](const char* name, Vector2 size, float y) {
        GameObject* pill = Place(name, &holder->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, y}, size);
        // The radius comes from the one-line pill for both sizes, 42 units, so the tall one keeps
        // the same corners.
        AddImage(pill, shapes::RoundedRect(size, 0.5f * kPill.y), Color{kInk.r, kInk.g, kInk.b, 0.94f})
            ->raycastTarget = false;
        GameObject* label =
            Place("Text", &pill->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {size.x - 40.0f, size.y});
        Text* text = AddText(label, kBodySize, Color::White());
        text->raycastTarget = false;
        pill->SetActive(false);
        return std::pair{pill, text};
    };
    auto* notice = holder->AddComponent<NoticeText>();
    std::tie(notice->pill, notice->text) = pillOf("Pill", kPill, 0.0f);
    // Grown upwards from the same bottom edge.
    std::tie(notice->tallPill, notice->tallText) =
        pillOf("TallPill", kTallPill, 0.5f * (kTallPill.y - kPill.y));
    return notice;
}

FrameObjects FrameOf(const char* name, Transform& canvas, float height, const Art& icon, const char* title,
                     const WindowArt& art) {
    GameObject* object = Cover(name, canvas, kBackdrop);
    object->SetActive(false);

    const Vector2 size{kPanelWidth, height};
    // The shadow reaches 4 units past the panel on the left and right and 14 below it; its top
    // edge ends 6 units under the panel's and stays hidden. It must be created before the panel to
    // lie behind it.
    GameObject* shadow = Place("Shadow", &object->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, -10.0f},
                               {size.x + 8.0f, size.y + 8.0f});
    AddImage(shadow, shapes::RoundedRect({size.x + 8.0f, size.y + 8.0f}, kPanelRadius + 4.0f), kShadow)
        ->raycastTarget = false;
    GameObject* panel = Place("Panel", &object->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {}, size);
    AddImage(panel, shapes::RoundedRect(size, kPanelRadius), Color::White());

    GameObject* badge = Row("Badge", panel, 0.0f, {kBadgeSize, kBadgeSize});
    AddImage(badge, art.disc, Color::White())->raycastTarget = false;
    // The smaller disc, 134 across, leaves a white ring 8 units wide around the badge.
    GameObject* inner = Place("Inner", &badge->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {},
                              {kBadgeSize - 16.0f, kBadgeSize - 16.0f});
    AddImage(inner, art.disc, kBadge)->raycastTarget = false;
    Icon(badge, icon, {0.0f, 2.0f}, 92.0f);

    FitPanelToScreen* fit = object->AddComponent<FitPanelToScreen>();
    // The root is still hidden, so these sizes are in place before the first Fit.
    fit->panelSize = size;
    fit->overhang = kBadgeSize / 2.0f;

    // The title spans -90 to -150, which clears the badge's lower edge at -75 by 15 units.
    Text* heading = AddText(Row("Title", panel, kTitleY, {kPanelWidth - 40.0f, 60.0f}), kTitleSize, kInk);
    heading->text = title;
    heading->bold = true;
    heading->raycastTarget = false;
    return {object, panel, badge};
}

}  // namespace hueleaf::window_build
