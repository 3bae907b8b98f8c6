#include "coloring/scene_links.h"

#include "engine/object.h"
#include "platform/log.h"

// The services below are built by their own folders; until one is part of the build its calls
// do nothing here (no window is ever open, no banner, no advert, no event).
#if __has_include("ads/ads_controller.h")
#include "ads/ads_controller.h"
#define HUELEAF_HAVE_ADS 1
#endif
#if __has_include("ads/anal_manager.h")
#include "ads/anal_manager.h"
#define HUELEAF_HAVE_ANALYTICS 1
#endif
#if __has_include("menu/window.h")
#include "menu/window.h"
#define HUELEAF_HAVE_WINDOWS 1
#endif

namespace hueleaf::scene_links {

bool IsWindowOpen() {
#ifdef HUELEAF_HAVE_WINDOWS
    return Window::IsWindowOpen();
#else
    return false;
#endif
}

bool OpenWindow(Component* window) {
#ifdef HUELEAF_HAVE_WINDOWS
    if (auto* w = dynamic_cast<Window*>(window)) {
        w->Open();
        return true;
    }
#endif
    (void)window;
    Log::Warning("Colouring scene: no window to open");
    return false;
}

bool BannerLoaded() {
#ifdef HUELEAF_HAVE_ADS
    AdsController* ads = AdsController::Instance.get();
    return ads && ads->BannerLoaded();
#else
    return false;
#endif
}

float BannerSizeY() {
#ifdef HUELEAF_HAVE_ADS
    AdsController* ads = AdsController::Instance.get();
    return ads ? ads->BannerSizeY() : 0.0f;
#else
    return 0.0f;
#endif
}

void ShowStartAds() {
#ifdef HUELEAF_HAVE_ADS
    if (AdsController* ads = AdsController::Instance.get()) ads->ShowStartAds();
#endif
}

void ShowEndAds() {
#ifdef HUELEAF_HAVE_ADS
    if (AdsController* ads = AdsController::Instance.get()) ads->ShowEndAds();
#endif
}

void ShowMenuAds() {
#ifdef HUELEAF_HAVE_ADS
    if (AdsController* ads = AdsController::Instance.get()) ads->ShowMenuAds();
#endif
}

void LogLevelStart(const std::string& number, const std::string& category, const std::string& state,
                   int32_t hintBalance) {
#ifdef HUELEAF_HAVE_ANALYTICS
    AnalManager::Instance->LogLevelStart(number, category, state, hintBalance);
#else
    (void)number, (void)category, (void)state, (void)hintBalance;
#endif
}

void LogLevelEnd(const std::string& number, const std::string& category, const std::string& state) {
#ifdef HUELEAF_HAVE_ANALYTICS
    AnalManager::Instance->LogLevelEnd(number, category, state);
#else
    (void)number, (void)category, (void)state;
#endif
}

void LogEvent(const std::string& name, const std::string& parameter, const std::string& value) {
#ifdef HUELEAF_HAVE_ANALYTICS
    AnalManager::Instance->LogEvent(name, {{parameter, value}});
#else
    (void)name, (void)parameter, (void)value;
#endif
}

}  // namespace hueleaf::scene_links
