/*
 * Handles the three answers to the rating prompt. Rate and No store the same rated flag, so
 * storage does not tell them apart; Later stores nothing.
 */
#include "menu/window_rate.h"

#include "catalog/catalog_storage.h"
#include "catalog/save_manager.h"
#include "menu/notice_text.h"
#include "platform/application.h"
#include "platform/log.h"

namespace hueleaf {

void WindowRate::_Rate_() {
    if (storeLink.empty()) {
        Log::Warning("Rating window: no store link set; the store page is not opened");
    } else {
        OpenLink(storeLink);
    }
    // Stored whether or not a link was set or the page opened.
    SaveManager::SetRated(Storage(), true);
    Close();
}

void WindowRate::_Later_() {
    Close();
}

void WindowRate::_No_() {
    Close();
    SaveManager::SetRated(Storage(), true);
}

}  // namespace hueleaf
