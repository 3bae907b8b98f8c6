// WindowRate: the rating prompt, opened by the finishing sequence on the 4th, 9th, 14th, ...
// finished picture while the player has not rated. Rating opens the store page and is not asked
// again; "never" is not asked again either; "later" only closes, so the prompt returns five
// finished pictures later.
#pragma once

#include <string>

#include "menu/window.h"

namespace hueleaf {

class WindowRate : public Window {
  public:
    // The store link the rate button opens (the scene sets it from the link settings:
    // "market://details?id=" and the package id).
    std::string storeLink;

    // Opens the store page, remembers that the player rated, closes.
    void _Rate_();
    // Closes only.
    void _Later_();
    // Closes and remembers the answer: the prompt does not return.
    void _No_();
};

}  // namespace hueleaf
