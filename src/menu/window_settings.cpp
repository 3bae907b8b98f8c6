/*
 * Connects the settings window's switches and buttons to the stored preferences, the sound and ad
 * services and the picture catalog. Preferences flow from storage to the switches in
 * ShowPreferences() and back through the _Update...() handlers, which then notify the services.
 * Destructive actions take two steps: _AskClear_() remembers what was asked and shows the panel,
 * and _ConfirmClear_() carries it out.
 */
#include "menu/window_settings.h"

#include <cstdio>

#include "ads/ads_controller.h"
#include "catalog/catalog_menu.h"
#include "catalog/catalog_storage.h"
#include "catalog/coloring_item.h"
#include "catalog/colorings_manager.h"
#include "catalog/save_manager.h"
#include "menu/notice_text.h"
#include "platform/application.h"
#include "platform/log.h"
#include "services/sound_manager.h"
#include "session/game_session.h"

namespace hueleaf {

namespace {

// Writes a switch's preference (switch off: disabled). A switch the scene did not set leaves its
// preference as it is.
void WriteSwitch(const Handle<Toggle>& toggle, const char* name, void (*set)(CatalogStorage&, bool)) {
    // The switches say "on" while storage says "disabled", so the value is inverted: a switch that
    // is on stores false.
    if (const Toggle* t = toggle.get()) {
        set(Storage(), !t->isOn());
    } else {
        Log::Warning(std::string("Settings window: no ") + name + " switch; its preference is left as it is");
    }
}

}  // namespace

void WindowSettings::Awake() {
    if (Text* text = versionText.get()) text->text = "ver " + Application::Version();
    ShowPreferences();
}

// Switches are set without notifying. A notification could run a handler such as _UpdateToggles_()
// midway, and that stores four switches at once, including ones not refreshed yet.
void WindowSettings::ShowPreferences() {
    if (Toggle* t = toggleInterstitials.get())
        t->SetIsOnWithoutNotify(!SaveManager::GetInterstitialsDisabled(Storage()));
    if (Toggle* t = toggleRewarded.get())
        t->SetIsOnWithoutNotify(!SaveManager::GetRewardedDisabled(Storage()));
    if (Toggle* t = toggleBanner.get()) t->SetIsOnWithoutNotify(!SaveManager::GetBannerDisabled(Storage()));
    if (Toggle* t = toggleAutoColor.get())
        t->SetIsOnWithoutNotify(!SaveManager::GetAutoNextColorDisabled(Storage()));
    // Not inverted, unlike the rest: this preference is stored as "on", not as "disabled".
    if (Toggle* t = toggleNumbers.get()) t->SetIsOnWithoutNotify(SaveManager::GetNumbersOnPicture(Storage()));
    if (Toggle* t = toggleSound.get()) t->SetIsOnWithoutNotify(!SaveManager::GetSoundDisabled(Storage()));
    if (Toggle* t = toggleMusic.get()) t->SetIsOnWithoutNotify(!SaveManager::GetMusicDisabled(Storage()));
}

void WindowSettings::_UpdateSound_() {
    WriteSwitch(toggleSound, "sound", &SaveManager::SetSoundDisabled);
    WriteSwitch(toggleMusic, "music", &SaveManager::SetMusicDisabled);
    if (SoundManager* sounds = SoundManager::Instance()) {
        // Read back from storage rather than from the switches, so a switch missing from the scene
        // still leaves its stored preference in force.
        sounds->SetSoundOn(!SaveManager::GetSoundDisabled(Storage()));
        sounds->SetMusicOn(!SaveManager::GetMusicDisabled(Storage()));
    }
}

void WindowSettings::_UpdateNumbers_() {
    if (const Toggle* t = toggleNumbers.get()) SaveManager::SetNumbersOnPicture(Storage(), t->isOn());
}

void WindowSettings::_UpdateToggles_() {
    WriteSwitch(toggleInterstitials, "interstitials", &SaveManager::SetInterstitialsDisabled);
    WriteSwitch(toggleRewarded, "rewarded videos", &SaveManager::SetRewardedDisabled);
    WriteSwitch(toggleBanner, "banner", &SaveManager::SetBannerDisabled);
    WriteSwitch(toggleAutoColor, "next colour", &SaveManager::SetAutoNextColorDisabled);
    // Comes after the writes, so the new banner preference is already stored when the controller
    // updates.
    if (AdsController* ads = AdsController::Instance()) ads->UpdateBannerVisibility();
}

void WindowSettings::_Rate_() {
    if (storeLink.empty()) {
        Log::Warning("Settings window: no store link set; the store page is not opened");
        return;
    }
    OpenLink(storeLink);
}

void WindowSettings::_SendEmail_() {
    OpenLink(MailUrl(Application::PlatformName(), Application::Version()));
}

// Turning the panel on always asks about the pictures, replacing any earlier question; turning it
// off hides it and leaves asked_ unchanged.
void WindowSettings::_SetWindowClearActive_(bool active) {
    if (active) {
        _AskClear_(Clearing::Pictures);
    } else if (GameObject* panel = clearWindow.get()) {
        panel->SetActive(false);
    }
}

namespace {

// What the confirmation panel says for each clearing action: the question, the button's label.
struct ClearingText {
    const char* question;
    const char* confirm;
};

ClearingText TextOf(WindowSettings::Clearing what) {
    switch (what) {
        case WindowSettings::Clearing::Pictures:
            return {"Стереть раскраску\nвсех картинок?", "Стереть"};
        case WindowSettings::Clearing::Preferences:
            return {"Сбросить открытые\nкартинки и настройки?", "Сбросить"};
        case WindowSettings::Clearing::Data:
            return {"Удалить все данные\nи выйти из игры?", "Удалить"};
    }
    // Reached only by a value outside the three enumerators.
    return {"", ""};
}

}  // namespace

const char* WindowSettings::Question(Clearing what) {
    return TextOf(what).question;
}

const char* WindowSettings::ConfirmLabel(Clearing what) {
    return TextOf(what).confirm;
}

void WindowSettings::_AskClear_(Clearing what) {
    // Remembered for _ConfirmClear_(), which takes no argument. The panel is activated last, once
    // its texts match the question.
    asked_ = what;
    if (Text* text = clearQuestion.get()) text->text = Question(what);
    if (Text* text = clearConfirmLabel.get()) text->text = ConfirmLabel(what);
    if (GameObject* panel = clearWindow.get()) panel->SetActive(true);
}

void WindowSettings::_ConfirmClear_() {
    const GameObject* panel = clearWindow.get();
    // A hidden panel means the question was already answered or dismissed, so a second tap does
    // nothing. With no panel set in the scene, the check passes and asked_ alone decides.
    if (panel && !panel->activeSelf()) return;  // nothing was asked
    // Hiding keeps asked_, so the switch below still sees the action that was confirmed.
    _SetWindowClearActive_(false);
    switch (asked_) {
        case Clearing::Pictures:
            _ButtonClearAllImages_();
            break;
        case Clearing::Preferences:
            _ClearPreferences_();
            break;
        case Clearing::Data:
            _ClearData_();
            break;
    }
}

void WindowSettings::_ClearPreferences_() {
    SaveManager::DeleteAll(Storage());
    Log::Info("Settings window: every preference deleted");
    // Deleting the preferences does not move the switches or inform the services, so each is
    // brought up to date here.
    ShowPreferences();
    if (AdsController* ads = AdsController::Instance()) ads->UpdateBannerVisibility();
    if (SoundManager* sounds = SoundManager::Instance()) {
        // Turned on outright, not read back from storage as in _UpdateSound_().
        sounds->SetSoundOn(true);
        sounds->SetMusicOn(true);
    }
    Close();
    // Emitted last, so listeners run after the preferences are gone, the services are updated and
    // the window has closed.
    preferencesReset.Emit();
}

void WindowSettings::_ClearData_() {
    Application::Quit();
    if (ColoringsManager* catalog = ColoringsManager::Instance()) {
        // Runs after Quit(), so the deletion depends on that call returning.
        catalog->ClearData();
    } else {
        Log::Warning("Settings window: no catalog manager; no catalog data deleted");
    }
}

void WindowSettings::_ButtonClearAllImages_() {
    if (ColoringsManager* catalog = ColoringsManager::Instance()) {
        for (const std::shared_ptr<ColoringItem>& item : catalog->coloringItems) {
            // The list may hold null entries.
            if (!item) continue;
            item->ClearSaves(Storage());
            item->ClearCurrentSprite(Storage());
        }
    } else {
        Log::Warning("Settings window: no catalog manager; no picture cleared");
    }
    // Follows the loop so that the buttons are set up from pictures already cleared; it runs even
    // when there was no catalog manager.
    if (CatalogMenu* menu = Session().singletons.Menu()) menu->InitButtonsInCurrentCategory();
    // Has no effect after _ConfirmClear_(), which already hid the panel, but covers a direct call.
    _SetWindowClearActive_(false);
}

std::string WindowSettings::MyEscapeURL(const std::string& url) {
    // Form style: letters, digits and "-_.*" stay, every other UTF-8 byte is percent-encoded, and
    // a space, which the form style writes as "+", is written "%20" at once.
    std::string out;
    // The worst case is three characters for each input byte, so the string does not have to grow
    // in the loop.
    out.reserve(url.size() * 3);
    for (const char c : url) {
        // Where char is signed, a byte such as 0xD0 would be negative, and the format below would
        // print it as FFFFFFD0.
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || byte == '-' || byte == '_' || byte == '.' ||
                           byte == '*';
        if (plain) {
            out += c;
        } else {
            // Room for "%", two hex digits and the terminating null. "П" is the bytes D0 9F and
            // becomes "%D0%9F"; a space becomes "%20".
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
            out += escaped;
        }
    }
    return out;
}

std::string WindowSettings::MailUrl(const std::string& platform, const std::string& version) {
    const std::string subject = "Hueleaf [" + platform + ", " + version + "]";
    const std::string recipient;  // none: the player picks it in the mail app
    // Subject and body are escaped separately, so the "?", "=" and "&" that divide the URL stay
    // literal. Platform "Android" and version "1.2" give the subject
    // "Hueleaf%20%5BAndroid%2C%201.2%5D".
    return "mailto:" + recipient + "?subject=" + MyEscapeURL(subject) + "&body=" + MyEscapeURL("Привет...");
}

}  // namespace hueleaf
