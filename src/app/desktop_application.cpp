/*
 * Answers the application queries from the window when there is one and from the settings when
 * there is none. The size and dpi getters choose the source at each call and nothing is cached
 * here; orientation and safe area are derived from those getters and so follow them. Opening a URL
 * starts a separate program and waits until it exits.
 */
#include "app/desktop_application.h"

#include <spawn.h>
#include <sys/wait.h>

#include "platform/log.h"

extern char** environ;

namespace hueleaf {

DesktopApplication::DesktopApplication(DesktopApplicationSettings settings, const IWindow* window)
    : settings_(std::move(settings)), window_(window) {}

void DesktopApplication::OpenURL(const std::string& url) {
    Log::Info("Open URL: " + url);
    if (!settings_.openUrls || url.empty()) return;
    // The URL goes to the opener as one argument, never through a shell.
    std::string program = "xdg-open";
    // posix_spawnp wants non-const pointers ending with a null pointer, but does not modify the
    // strings.
    char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
        Log::Warning("Open URL: xdg-open is not available");
        return;
    }
    // xdg-open hands the URL on and exits at once; reap it so no zombie stays behind.
    int status = 0;
    waitpid(pid, &status, 0);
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
    // A square screen counts as portrait, since landscape needs a width above the height.
    return ScreenWidth() > ScreenHeight() ? ScreenOrientation::LandscapeLeft : ScreenOrientation::Portrait;
}

Rect DesktopApplication::SafeArea() const {
    return {0.0f, 0.0f, static_cast<float>(ScreenWidth()), static_cast<float>(ScreenHeight())};
}

}  // namespace hueleaf
