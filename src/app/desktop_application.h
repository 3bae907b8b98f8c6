// The desktop answers to the application queries: screen from the window, the editor and
// offline switches from the flags, URLs opened with the desktop's opener (SDL's, off the main
// thread: see UrlOpener).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/url_opener.h"
#include "platform/application.h"
#include "platform/window.h"

namespace hueleaf {

struct DesktopApplicationSettings {
    bool editor = false;   // IsEditor()
    bool offline = false;  // InternetReachability() reports NotReachable
    bool openUrls = true;  // hand URLs to the desktop's opener (false: only log them, as not opened)
    std::string version = "1.0";
    int headlessWidth = 720;  // screen size without a window, pixels
    int headlessHeight = 1280;
    float headlessDpi = 96.0f;
};

class DesktopApplication final : public IApplication {
  public:
    // `window` (not owned, may be null) supplies the screen size and dpi; `post` hands the URL
    // openings' completions to the main thread; `open` opens one URL (SDL's opener if empty).
    DesktopApplication(DesktopApplicationSettings settings, const IWindow* window, UrlOpener::Poster post,
                       UrlOpener::OpenFn open = {});

    bool IsEditor() const override { return settings_.editor; }
    std::string Version() const override { return settings_.version; }
    std::string PlatformName() const override { return "Linux"; }
    void Quit() override {}  // the engine carries the quit out
    void OpenURL(const std::string& url, std::function<void(bool)> done) override;
    NetworkReachability InternetReachability() const override;
    int ScreenWidth() const override;
    int ScreenHeight() const override;
    float Dpi() const override;
    ScreenOrientation Orientation() const override;
    Rect SafeArea() const override;

  private:
    DesktopApplicationSettings settings_;
    const IWindow* window_;
    UrlOpener::Poster post_;
    UrlOpener urls_;
};

}  // namespace hueleaf
