#include "menu/window_settings.h"

namespace hueleaf {

void WindowSettings::Start() {}
void WindowSettings::_UpdateToggles_() {}
void WindowSettings::_Rate_() {}
void WindowSettings::_SendEmail_() {}
void WindowSettings::_SetWindowClearActive_(bool) {}
void WindowSettings::_ClearPreferences_() {}
void WindowSettings::_ClearData_() {}
void WindowSettings::_ButtonClearAllImages_() {}
std::string WindowSettings::MyEscapeURL(const std::string& url) {
    return url;
}
std::string WindowSettings::MailUrl(const std::string&, const std::string&) {
    return {};
}

}  // namespace hueleaf
