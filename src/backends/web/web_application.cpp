/*
 * Answers screen, network and link queries from the window given at construction and from small
 * JavaScript functions run in the page. Sizes and insets are read afresh on each call, so a resize
 * shows in the next answer. SafeArea needs the page's canvas and OpenURL its window object, so
 * both belong on the main thread.
 */
#include "backends/web/web_application.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <utility>

#include "platform/log.h"

namespace hueleaf {

namespace {

// clang-format off
EM_JS(int, WebOpenTab, (const char* url), {
    try {
        return window.open(UTF8ToString(url), "_blank", "noopener") ? 1 : 0;
    } catch (e) {
        return 0;
    }
});

EM_JS(int, WebOnline, (), { return navigator.onLine ? 1 : 0; });

// The CSS safe-area insets the page measured (index.html), in CSS pixels: top, right, bottom, left.
EM_JS(double, WebSafeInset, (int side), {
    const insets = Module.hueleafSafeInsets ? Module.hueleafSafeInsets() : [0, 0, 0, 0];
    return insets[side] || 0;
});

// Canvas buffer pixels per CSS pixel: a buffer 1080 wide shown 360 wide gives 3. Without a canvas,
// or before it has a width, the device's own ratio stands in.
EM_JS(double, WebPixelsPerCssPixel, (), {
    const canvas = Module.canvas;
    const width = canvas ? canvas.getBoundingClientRect().width : 0;
    return width > 0 ? canvas.width / width : (window.devicePixelRatio || 1);
});
// clang-format on

}  // namespace

WebApplication::WebApplication(const IWindow* window, std::string version, MainThreadPoster post)
    : window_(window), version_(std::move(version)), post_(std::move(post)) {}

void WebApplication::OpenURL(const std::string& url, std::function<void(bool)> done) {
    Log::Info("Open URL: " + url);
    const bool opened = !url.empty() && WebOpenTab(url.c_str()) != 0;
    if (!opened) Log::Warning("Open URL: the browser opened no tab for " + url);
    if (done) post_([done = std::move(done), opened] { done(opened); });
}

// The onLine flag does not tell Wi-Fi from mobile data, so being online is reported as a local
// network. It also does not prove that a given host can be reached.
NetworkReachability WebApplication::InternetReachability() const {
    return WebOnline() ? NetworkReachability::ReachableViaLocalAreaNetwork
                       : NetworkReachability::NotReachable;
}

// With no window the queries describe a portrait screen of 720 by 1280 at 96 dpi.
int WebApplication::ScreenWidth() const {
    return window_ ? window_->Width() : 720;
}
int WebApplication::ScreenHeight() const {
    return window_ ? window_->Height() : 1280;
}
float WebApplication::Dpi() const {
    return window_ ? window_->Dpi() : 96.0f;
}

// A square screen counts as portrait.
ScreenOrientation WebApplication::Orientation() const {
    return ScreenWidth() > ScreenHeight() ? ScreenOrientation::LandscapeLeft : ScreenOrientation::Portrait;
}

Rect WebApplication::SafeArea() const {
    const float scale = static_cast<float>(WebPixelsPerCssPixel());
    const float width = static_cast<float>(ScreenWidth());
    const float height = static_cast<float>(ScreenHeight());
    // Capping each inset at half the side keeps the final width and height from going negative. At
    // scale 3 and height 2400, insets of 47 and 34 become 141 and 102, leaving a height of 2157.
    const float top = std::clamp(static_cast<float>(WebSafeInset(0)) * scale, 0.0f, height / 2);
    const float right = std::clamp(static_cast<float>(WebSafeInset(1)) * scale, 0.0f, width / 2);
    const float bottom = std::clamp(static_cast<float>(WebSafeInset(2)) * scale, 0.0f, height / 2);
    const float left = std::clamp(static_cast<float>(WebSafeInset(3)) * scale, 0.0f, width / 2);
    // Origin bottom-left: the bottom inset is where the rectangle starts.
    return {left, bottom, width - left - right, height - top - bottom};
}

}  // namespace hueleaf
