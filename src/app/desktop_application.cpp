/*
 * Answers the application queries from the window when there is one, else from the headless values
 * in the settings, and sends URLs to the opener. The window is asked on each call and nothing is
 * cached, so it must outlive this object.
 */
#include "app/desktop_application.h"

#include <utility>

#include "platform/log.h"

namespace hueleaf {

DesktopApplication::DesktopApplication(DesktopApplicationSettings settings, const IWindow* window,
                                       UrlOpener::Poster post, UrlOpener::OpenFn open)
    : settings_(std::move(settings)),
      window_(window),
      post_(post),
      urls_(open ? std::move(open) : UrlOpener::SdlOpen(), post) {}

void DesktopApplication::OpenURL(const std::string& url, std::function<void(bool)> done) {
    Log::Info("Open URL: " + url);
    if (!settings_.openUrls || url.empty()) {
        // A refusal goes through post_, like the completions of opened URLs, instead of calling
        // `done` from here.
        if (done) post_([done = std::move(done)] { done(false); });
        return;
    }
    urls_.Open(url, std::move(done));
}

NetworkReachability DesktopApplication::InternetReachability() const {
    return settings_.offline ? NetworkReachability::NotReachable
                             : NetworkReachability::ReachableViaLocalAreaNetwork;
}

int DesktopApplication::ScreenWidth() const {
    return window_ ? window_->Width() : settings_.headlessWidth;
}
int DesktopApplication::ScreenHeight() const {
    return window_ ? window_->Height() : settings_.headlessHeight;
}
float DesktopApplication::Dpi() const {
    return window_ ? window_->Dpi() : settings_.headlessDpi;
}

ScreenOrientation DesktopApplication::Orientation() const {
    // A square screen counts as Portrait: 720x1280 and 800x800 both do, 1280x720 does not.
    return ScreenWidth() > ScreenHeight() ? ScreenOrientation::LandscapeLeft : ScreenOrientation::Portrait;
}

Rect DesktopApplication::SafeArea() const {
    return {0.0f, 0.0f, static_cast<float>(ScreenWidth()), static_cast<float>(ScreenHeight())};
}

}  // namespace hueleaf
