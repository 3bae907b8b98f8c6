// WindowSettings: the version, three advert switches and the numbers-on-the-picture switch tied
// to the preference store, a list of the colouring scene's keys, the store
// page for rating, a support e-mail and three clearing actions (all pictures' progress, every
// preference, all catalog data).
//
// The switches are set once, when the window is created, without firing their change
// notifications, so opening the window writes nothing; later preference changes made elsewhere do
// not reach them.
#pragma once

#include <string>

#include "engine/handle.h"
#include "engine/ui.h"
#include "menu/window.h"

namespace hueleaf {

class WindowSettings : public Window {
  public:
    // The store page the rate button opens (the scene sets it from the link settings:
    // "market://details?id=" and the package id).
    std::string storeLink;

    // Set in the scene.
    Handle<GameObject> clearWindow;      // the confirmation panel of the clear-all-pictures action
    Handle<Text> versionText;            // "ver " and the application's version
    Handle<Toggle> toggleInterstitials;  // on: interstitials allowed
    Handle<Toggle> toggleRewarded;       // on: rewarded videos allowed
    Handle<Toggle> toggleBanner;         // on: the banner allowed
    Handle<Toggle> toggleNumbers;        // on: numbers on the parts of every colour

    // The version text and the switches, from the preferences, without notifications.
    void Awake() override;

    // Writes the three preferences from the switches (off = disabled), then updates the banner.
    void _UpdateToggles_();
    // Writes the numbers-on-the-picture preference from its switch.
    void _UpdateNumbers_();
    // Opens the store page.
    void _Rate_();
    // Opens a new mail message with the game's subject and greeting.
    void _SendEmail_();
    // Shows or hides the clear-all-pictures confirmation.
    void _SetWindowClearActive_(bool active);
    // Deletes every preference.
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
};

}  // namespace hueleaf
