// WindowSettings: the version, three advert switches, the next-colour switch and the
// numbers-on-the-picture switch tied to the preference store, a list of the colouring scene's
// keys, the store
// page for rating, a support e-mail and three clearing actions (all pictures' progress, every
// preference, all catalog data). Each clearing action asks first, in the confirmation panel over
// the settings, and is done only when confirmed there.
//
// The switches are set when the window is created, without firing their change notifications, so
// opening the window writes nothing; they are set again after the preferences were reset.
#pragma once

#include <string>

#include "engine/handle.h"
#include "engine/ui.h"
#include "menu/window.h"
#include "platform/signal.h"

namespace hueleaf {

class WindowSettings : public Window {
  public:
    // What the confirmation panel asks about.
    enum class Clearing { Pictures, Preferences, Data };

    // The store page the rate button opens (the scene sets it from the link settings:
    // "market://details?id=" and the package id).
    std::string storeLink;

    // Set in the scene.
    Handle<GameObject> clearWindow;      // the confirmation panel of the clearing actions
    Handle<Text> clearQuestion;          // its question
    Handle<Text> clearConfirmLabel;      // its confirming button's label
    Handle<Text> versionText;            // "ver " and the application's version
    Handle<Toggle> toggleInterstitials;  // on: interstitials allowed
    Handle<Toggle> toggleRewarded;       // on: rewarded videos allowed
    Handle<Toggle> toggleBanner;         // on: the banner allowed
    Handle<Toggle> toggleNumbers;        // on: numbers on the parts of every colour
    Handle<Toggle> toggleAutoColor;      // on: a finished colour selects the next one by itself
    Handle<Toggle> toggleSound;          // on: taps and opening windows sound
    Handle<Toggle> toggleMusic;          // on: the background music plays

    // Raised after every preference was deleted and the switches show the defaults again: the
    // menu shows what a first start shows (the terms, the locked pictures, downloads again).
    Signal<> preferencesReset;

    // The version text and the switches, from the preferences, without notifications.
    void Awake() override;
    // The switches from the preferences, without notifications.
    void ShowPreferences();

    // Writes the switches' preferences (off = disabled), then updates the banner.
    void _UpdateToggles_();
    // Writes the numbers-on-the-picture preference from its switch.
    void _UpdateNumbers_();
    // Writes the sound and music preferences from their switches and tells the sound player.
    void _UpdateSound_();
    // Opens the store page.
    void _Rate_();
    // Opens a new mail message with the game's subject and greeting.
    void _SendEmail_();
    // Shows the confirmation of the clear-all-pictures action, or hides the confirmation.
    void _SetWindowClearActive_(bool active);
    // Shows the confirmation of `what`, with its question and its button's label.
    void _AskClear_(Clearing what);
    // The confirming button: hides the confirmation and does what it asked about.
    void _ConfirmClear_();
    // The question and the confirming label the panel shows for `what`.
    static const char* Question(Clearing what);
    static const char* ConfirmLabel(Clearing what);

    // Deletes every preference, shows the switches' defaults, closes the window and raises
    // preferencesReset.
    void _ClearPreferences_();
    // Asks the application to quit, then deletes all catalog data.
    void _ClearData_();
    // Deletes every picture's progress and progress thumbnail, rebuilds the menu, hides the
    // confirmation.
    void _ButtonClearAllImages_();

    // The text escaped for a URL, form style (UTF-8 bytes percent-encoded), with every space as
    // "%20" (never "+").
    static std::string MyEscapeURL(const std::string& url);
    // "mailto:?subject=...&body=..." for the given platform name and version.
    static std::string MailUrl(const std::string& platform, const std::string& version);

  private:
    Clearing asked_ = Clearing::Pictures;
};

}  // namespace hueleaf
