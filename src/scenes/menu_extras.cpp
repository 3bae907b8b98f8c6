// The menu's hidden extras (canvas units, y up):
//
//   WindowEaster       Backdrop (a tap closes), Logo0 (the leaf), Logo1 (the leaf over the name)
//   WindowEasterError  Panel (Header "Ошибка", Body, Ok makes a copy, Close); copies of Panel
//   Version            top-left corner: VersionText, shown in debug mode only
//   EasterEggs         on the canvas object, with the settings' touch codes
//   DebugManager       on the canvas object: the version label (the menu adds its own objects)
#include "scenes/menu_extras.h"

#include <memory>
#include <string>
#include <utility>

#include "engine/ui.h"
#include "menu/debug_manager.h"
#include "menu/easter_eggs.h"
#include "menu/version_text.h"
#include "menu/window_easter.h"
#include "scenes/shapes.h"
#include "scenes/ui_build.h"
#include "services/sound_manager.h"

namespace hueleaf {

namespace {

using namespace ui_build;

constexpr Color kInk{0.227f, 0.227f, 0.275f, 1.0f};     // #3a3a46
constexpr Color kLeaf{0.42f, 0.64f, 0.33f, 1.0f};       // #6ba354
constexpr Color kScreen{0.96f, 0.97f, 0.94f, 1.0f};     // the logo window's backdrop
constexpr Color kErrorRed{0.80f, 0.22f, 0.20f, 1.0f};   // the error panel's header
constexpr Color kErrorFace{0.94f, 0.94f, 0.94f, 1.0f};  // the error panel's body
constexpr Color kGrey{0.45f, 0.45f, 0.47f, 1.0f};       // the error panel's frame, the version
constexpr Color kShade{0.0f, 0.0f, 0.0f, 0.25f};

constexpr float kLogoSize = 360.0f;
constexpr Vector2 kErrorPanel{560.0f, 320.0f};
constexpr float kErrorHeader = 64.0f;
constexpr Vector2 kErrorButton{200.0f, 72.0f};

// An object over the whole of `parent`.
GameObject* Cover(const char* name, Transform& parent) {
    GameObject* o = GameObject::CreateUI(name, &parent);
    Ui(o).anchorMin = {0.0f, 0.0f};
    Ui(o).anchorMax = {1.0f, 1.0f};
    Ui(o).sizeDelta = {0.0f, 0.0f};
    return o;
}

WindowEaster* LogoWindow(Transform& canvas, const SceneSettings& settings) {
    GameObject* object = Cover("WindowEaster", canvas);
    object->SetActive(false);
    auto* window = object->AddComponent<WindowEaster>();
    Handle<WindowEaster> self = window;

    // The backdrop takes every tap; one closes the window.
    GameObject* backdrop = Cover("Backdrop", object->transform());
    Ui(backdrop).anchorMin = {-0.1f, -0.1f};
    Ui(backdrop).anchorMax = {1.1f, 1.1f};
    AddImage(backdrop, nullptr, kScreen);
    AddButton(backdrop, [self] {
        if (WindowEaster* w = self.get()) w->Close();
    });

    const Art leaf = LoadArt(settings.uiFolder, "logo_leaf.svg", shapes::Disc(0.5f));
    const Art mark = LoadArt(settings.uiFolder, "logo_mark.svg", shapes::Disc(0.5f));

    GameObject* logo0 = Place("Logo0", &object->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 40.0f},
                              {kLogoSize, kLogoSize});
    Image* leafImage = AddImage(logo0, leaf.sprite, leaf.Tint(kLeaf));
    leafImage->preserveAspect = true;
    leafImage->raycastTarget = false;

    GameObject* logo1 = Place("Logo1", &object->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 60.0f},
                              {kLogoSize * 1.4f, kLogoSize * 1.4f});
    Image* markImage = AddImage(logo1, mark.sprite, mark.Tint(kLeaf));
    markImage->preserveAspect = true;
    markImage->raycastTarget = false;
    GameObject* name = Place("Name", &logo1->transform(), {0.5f, 0.0f}, {0.5f, 1.0f}, {0.0f, -20.0f},
                             {kLogoSize * 1.4f, 90.0f});
    Text* title = AddText(name, 72.0f, kInk);
    title->text = "Hueleaf";
    title->bold = true;
    title->raycastTarget = false;

    window->logos = {logo0, logo1};
    return window;
}

WindowEasterError* ErrorWindow(Transform& canvas, const SceneSettings& settings) {
    GameObject* object = Cover("WindowEasterError", canvas);
    object->SetActive(false);
    auto* window = object->AddComponent<WindowEasterError>();
    window->errorClip = GameSounds::Load(settings.soundsFolder).buzz;
    Handle<WindowEasterError> self = window;

    // Nothing under the error window takes a tap while it shows.
    GameObject* blocker = Cover("Blocker", object->transform());
    AddImage(blocker, nullptr, Color{0.0f, 0.0f, 0.0f, 0.0f});

    GameObject* panel = Place("Panel", &object->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {}, kErrorPanel);
    GameObject* shadow =
        Place("Shadow", &panel->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {6.0f, -6.0f}, kErrorPanel);
    AddImage(shadow, nullptr, kShade)->raycastTarget = false;
    // A thin frame, so each copy stands out from the one under it.
    AddImage(panel, nullptr, kGrey);
    GameObject* face = Cover("Face", panel->transform());
    Ui(face).sizeDelta = {-4.0f, -4.0f};
    AddImage(face, nullptr, kErrorFace);
    GameObject* header =
        Place("Header", &panel->transform(), {0.5f, 1.0f}, {0.5f, 1.0f}, {}, {kErrorPanel.x, kErrorHeader});
    AddImage(header, nullptr, kErrorRed)->raycastTarget = false;
    Label(header, "Ошибка", 32.0f, Color::White(), true);
    GameObject* body = Place("Body", &panel->transform(), {0.5f, 1.0f}, {0.5f, 1.0f},
                             {0.0f, -kErrorHeader - 20.0f}, {kErrorPanel.x - 40.0f, 120.0f});
    Label(body, "Произошла непредвиденная ошибка.\nПовторите попытку.", 26.0f, kInk);

    GameObject* ok =
        Place("Ok", &panel->transform(), {0.5f, 0.0f}, {0.5f, 0.0f}, {-110.0f, 28.0f}, kErrorButton);
    AddImage(ok, shapes::RoundedRect(kErrorButton, 10.0f), kErrorRed);
    Label(ok, "OK", 30.0f, Color::White(), true);
    AddButton(ok, [self] {
        if (WindowEasterError* w = self.get()) w->_DuplicateWindow_();
    });
    GameObject* close =
        Place("Close", &panel->transform(), {0.5f, 0.0f}, {0.5f, 0.0f}, {110.0f, 28.0f}, kErrorButton);
    AddImage(close, shapes::RoundedRect(kErrorButton, 10.0f), Color::White());
    Label(close, "Закрыть", 28.0f, kInk);
    AddButton(close, [self] {
        if (WindowEasterError* w = self.get()) w->Close();
    });

    window->window = panel;
    return window;
}

}  // namespace

MenuExtras BuildMenuExtras(GameObject& canvas, const SceneSettings& settings) {
    MenuExtras extras;
    GameObject* version =
        Place("Version", &canvas.transform(), {0.0f, 1.0f}, {0.0f, 1.0f}, {12.0f, -8.0f}, {360.0f, 28.0f});
    Text* versionText = AddText(version, 20.0f, kGrey);
    versionText->alignment = TextAlign::Left;  // the top-left corner: clear of the settings gear
    versionText->raycastTarget = false;
    extras.version = version->AddComponent<VersionText>();
    extras.windowScreensaver = LogoWindow(canvas.transform(), settings);
    extras.windowEasterEggError = ErrorWindow(canvas.transform(), settings);
    auto* eggs = canvas.AddComponent<EasterEggs>();
    eggs->windowScreensaver = extras.windowScreensaver;
    eggs->windowEasterEggError = extras.windowEasterEggError;
    const TouchCodes& codes = settings.touchCodes;
    eggs->codeScreensaverLogo0 = codes.codeScreensaverLogo0;
    eggs->codeScreensaverLogo1 = codes.codeScreensaverLogo1;
    eggs->codeErrorWindow = codes.codeErrorWindow;
    eggs->codeDebugToggle = codes.codeDebugToggle;
    extras.easterEggs = eggs;
    extras.debugManager = canvas.AddComponent<DebugManager>();
    extras.debugManager->debugObjects = {version};
    return extras;
}

}  // namespace hueleaf
