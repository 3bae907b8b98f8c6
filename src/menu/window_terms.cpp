/*
 * Records acceptance or quits on refusal, and opens both legal pages through one helper that logs
 * and drops an empty address.
 */
#include "menu/window_terms.h"

#include "catalog/catalog_storage.h"
#include "catalog/save_manager.h"
#include "menu/notice_text.h"
#include "platform/application.h"
#include "platform/log.h"

namespace hueleaf {

namespace {

void OpenPage(const std::string& url, const char* what) {
    if (url.empty()) {
        Log::Warning(std::string("Terms window: no address for the ") + what + "; nothing opened");
        return;
    }
    OpenLink(url);
}

}  // namespace

void WindowTerms::_Accept_() {
    SaveManager::SetPpAccepted(Storage(), true);
    Close();
}

void WindowTerms::_NotAccept_() {
    // Nothing is stored on refusal, so the ppAccepted preference keeps the value it had.
    Application::Quit();
}

void WindowTerms::_ReadTerms_() {
    OpenPage(termsUrl, "terms of use");
}

void WindowTerms::_ReadPP_() {
    OpenPage(privacyUrl, "privacy policy");
}

}  // namespace hueleaf
