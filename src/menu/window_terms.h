// WindowTerms: the terms of use and privacy policy, shown by the menu until the player accepts
// them. Accepting stores the answer (the `ppAccepted` preference) and closes; refusing quits the
// game. The two read buttons open the maker's pages in the device's browser.
#pragma once

#include <string>

#include "menu/window.h"

namespace hueleaf {

class WindowTerms : public Window {
  public:
    // The pages the read buttons open (the scene sets them from the link settings).
    std::string termsUrl;    // the web site with "/terms-of-service"
    std::string privacyUrl;  // the web site with "/privacy-policy"

    // Sets the `ppAccepted` preference, then closes.
    void _Accept_();
    // Asks the application to quit.
    void _NotAccept_();
    // Opens the terms page.
    void _ReadTerms_();
    // Opens the privacy page.
    void _ReadPP_();
};

}  // namespace hueleaf
