// The browser's answers to the application queries: the screen is the canvas (its drawing
// buffer's pixels), the safe area is what the page's CSS leaves clear of a phone's notch and
// rounded corners (env(safe-area-inset-*), measured by the page), the network is the browser's
// onLine flag, and a URL opens in a new tab.
#pragma once

#include <functional>
#include <string>

#include "platform/application.h"
#include "platform/http.h"
#include "platform/window.h"

namespace hueleaf {

class WebApplication final : public IApplication {
  public:
    // `window` (not owned) supplies the canvas size; `post` hands OpenURL's completions to the
    // main thread.
    WebApplication(const IWindow* window, std::string version, MainThreadPoster post);

    bool IsEditor() const override { return false; }
    std::string Version() const override { return version_; }
    std::string PlatformName() const override { return "WebGL"; }
    void Quit() override {}
    void OpenURL(const std::string& url, std::function<void(bool)> done) override;
    NetworkReachability InternetReachability() const override;
    int ScreenWidth() const override;
    int ScreenHeight() const override;
    float Dpi() const override;
    ScreenOrientation Orientation() const override;
    Rect SafeArea() const override;

  private:
    const IWindow* window_;
    std::string version_;
    MainThreadPoster post_;
};

}  // namespace hueleaf
