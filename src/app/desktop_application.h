// The desktop answers to the application queries: screen from the window, the editor and
// offline switches from the flags, URLs opened with the desktop's opener.
#pragma once

#include <string>

#include "platform/application.h"
#include "platform/window.h"

namespace hueleaf {

struct DesktopApplicationSettings {
    bool editor = false;   // IsEditor()
    bool offline = false;  // InternetReachability() reports NotReachable
    bool openUrls = true;  // hand URLs to xdg-open (false: only log them; headless runs)
    std::string version = "1.0";
    int headlessWidth = 720;  // screen size without a window, pixels
    int headlessHeight = 1280;
    float headlessDpi = 96.0f;
};

class DesktopApplication final : public IApplication {
  public:
    // `window` (not owned, may be null) supplies the screen size and dpi.
    DesktopApplication(DesktopApplicationSettings settings, const IWindow* window);

    bool IsEditor() const override { return settings_.editor; }
    std::string Version() const override { return settings_.version; }
    std::string PlatformName() const override { return "Linux"; }
    void Quit() override {}  // the engine carries the quit out
    void OpenURL(const std::string& url) override;
    NetworkReachability InternetReachability() const override;
    int ScreenWidth() const override;
    int ScreenHeight() const override;
    float Dpi() const override;
    ScreenOrientation Orientation() const override;
    Rect SafeArea() const override;

  private:
    DesktopApplicationSettings settings_;
    const IWindow* window_;
};

}  // namespace hueleaf
