// Application and screen queries, and random numbers, as game code calls them.
//
// Game code calls the statics (Application::IsEditor(), Screen::Width(), Random::Range(...)).
// They forward to the installed IApplication; with none installed, a HeadlessApplication with its
// default values answers. Tests install their own HeadlessApplication and set its fields.
#pragma once

#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics.h"

namespace hueleaf {

enum class ScreenOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight };

enum class NetworkReachability {
    NotReachable,
    ReachableViaCarrierDataNetwork,
    ReachableViaLocalAreaNetwork,
};

class IApplication {
  public:
    virtual ~IApplication() = default;
    virtual bool IsEditor() const = 0;
    virtual std::string Version() const = 0;
    virtual std::string PlatformName() const = 0;  // e.g. "Android", "Linux"
    // Asks the application to end (the engine then delivers OnApplicationQuit and stops).
    virtual void Quit() = 0;
    // Hands `url` to the platform's opener and returns at once; `done` (may be empty) runs later on
    // the main thread with whether something took the URL.
    virtual void OpenURL(const std::string& url, std::function<void(bool opened)> done) = 0;
    virtual NetworkReachability InternetReachability() const = 0;
    virtual int ScreenWidth() const = 0;   // pixels; a windowed backend reports its window
    virtual int ScreenHeight() const = 0;  // pixels
    virtual float Dpi() const = 0;
    virtual ScreenOrientation Orientation() const = 0;
    virtual Rect SafeArea() const = 0;  // pixels, origin bottom-left
};

// Answers from plain fields and records what the game asked for.
class HeadlessApplication : public IApplication {
  public:
    bool isEditor = false;
    std::string version = "1.0";
    std::string platformName = "Linux";
    NetworkReachability reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
    int screenWidth = 1080;   // pixels
    int screenHeight = 1920;  // pixels
    float dpi = 160.0f;
    ScreenOrientation orientation = ScreenOrientation::Portrait;
    Rect safeArea{0.0f, 0.0f, 0.0f, 0.0f};  // empty: the whole screen

    std::vector<std::string> openedUrls;
    bool urlsOpen = true;  // what OpenURL's completion reports (at once)
    int quitRequests = 0;

    bool IsEditor() const override { return isEditor; }
    std::string Version() const override { return version; }
    std::string PlatformName() const override { return platformName; }
    void Quit() override { ++quitRequests; }
    void OpenURL(const std::string& url, std::function<void(bool)> done) override {
        openedUrls.push_back(url);
        if (done) done(urlsOpen);
    }
    NetworkReachability InternetReachability() const override { return reachability; }
    int ScreenWidth() const override { return screenWidth; }
    int ScreenHeight() const override { return screenHeight; }
    float Dpi() const override { return dpi; }
    ScreenOrientation Orientation() const override { return orientation; }
    Rect SafeArea() const override {
        if (safeArea.width <= 0 || safeArea.height <= 0)
            return {0.0f, 0.0f, static_cast<float>(screenWidth), static_cast<float>(screenHeight)};
        return safeArea;
    }
};

class Application {
  public:
    // Installs the backend (not owned; null: the built-in headless one).
    static void Set(IApplication* application) { current_ = application; }
    static IApplication& Get() { return current_ ? *current_ : DefaultHeadless(); }

    static bool IsEditor() { return Get().IsEditor(); }
    static std::string Version() { return Get().Version(); }
    static std::string PlatformName() { return Get().PlatformName(); }
    // Tells the backend, then the engine (which delivers OnApplicationQuit and stops).
    static void Quit() {
        Get().Quit();
        if (quitListener_) quitListener_();
    }
    static void OpenURL(const std::string& url, std::function<void(bool opened)> done = {}) {
        Get().OpenURL(url, std::move(done));
    }
    static NetworkReachability InternetReachability() { return Get().InternetReachability(); }
    // The engine listens here for Quit().
    static void SetQuitListener(std::function<void()> listener) { quitListener_ = std::move(listener); }

  private:
    static HeadlessApplication& DefaultHeadless() {
        static HeadlessApplication headless;
        return headless;
    }
    static inline IApplication* current_ = nullptr;
    static inline std::function<void()> quitListener_;
};

class Screen {
  public:
    static int Width() { return Application::Get().ScreenWidth(); }
    static int Height() { return Application::Get().ScreenHeight(); }
    static float Dpi() { return Application::Get().Dpi(); }
    static ScreenOrientation Orientation() { return Application::Get().Orientation(); }
    static Rect SafeArea() { return Application::Get().SafeArea(); }
};

// Random numbers for game code; one generator, seeded by InitState (the app seeds it from
// --seed or the clock).
class Random {
  public:
    static void InitState(unsigned seed) { Engine().seed(seed); }
    // An integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    static int Range(int minInclusive, int maxExclusive) {
        if (maxExclusive <= minInclusive) return minInclusive;
        std::uniform_int_distribution<int> d(minInclusive, maxExclusive - 1);
        return d(Engine());
    }
    // A float in [min, max].
    static float Range(float min, float max) {
        if (max <= min) return min;
        std::uniform_real_distribution<float> d(min, max);
        return d(Engine());
    }
    static float value() { return Range(0.0f, 1.0f); }

  private:
    static std::mt19937& Engine() {
        static std::mt19937 generator(12345u);
        return generator;
    }
};

}  // namespace hueleaf
