// The groups of game settings the scenes hand to their components. GameSettings (app) holds them
// as it reads them from the settings file and the flags; SceneSettings carries the same groups
// into the scenes. Each default is written here and nowhere else.
#pragma once

#include <cstdint>
#include <string>

#include "services/sim_device.h"
#include "vector/vector.h"

namespace hueleaf {

// The ads components' settings: the ad controller's banner and the analytics logger's install
// tracker.
struct AdsSettings {
    std::string bannerPlacement = "2600001";  // the banner's placement name
    // The install tracker key, 20 decimal digits: a secret, never logged in clear.
    std::string trackerSdkKey = "00000000000000000000";
};

// The store and web links the menu's windows open and the share text carries.
struct LinkSettings {
    std::string packageId = "com.varnelo.hueleaf";      // the app's package id in the store
    std::string storeAppLink = "market://details?id=";  // the store app link; the package id follows
    // The store's web page; "?id=" and the package id follow.
    std::string storeWebPage = "https://play.google.com/store/apps/details";
    std::string webSite = "https://varnelo.com";  // the maker's site: /terms-of-service, /privacy-policy

    // "market://details?id=com.varnelo.hueleaf".
    std::string StoreLink() const { return storeAppLink + packageId; }
    // "https://play.google.com/store/apps/details?id=com.varnelo.hueleaf".
    std::string StorePageUrl() const { return storeWebPage + "?id=" + packageId; }
    std::string TermsUrl() const { return webSite + "/terms-of-service"; }
    std::string PrivacyUrl() const { return webSite + "/privacy-policy"; }
};

// How the screen is simulated when the game behaves as inside the editor.
struct ScreenSettings {
    // The phone whose safe area the scenes' safe-area panels take in the editor: "None" (the whole
    // window), "iPhoneX", "iPhoneXsMax", "Pixel3XL_LSL" or "Pixel3XL_LSR".
    std::string safeAreaDevice = "None";

    SimDevice SafeAreaDevice() const { return SimDeviceNamed(safeAreaDevice).value_or(SimDevice::None); }
};

// Size caps and the speed floor of the cloud downloads. A file over its cap is refused, and the
// one kept from before stays; a download slower than the floor over a whole window fails.
struct DownloadSettings {
    float maxCatalogMB = 8.0f;        // the catalog file, in megabytes of 1,048,576 bytes
    float maxDrawingMB = 16.0f;       // one drawing
    float maxWhiteImageMB = 8.0f;     // one white image
    float minSpeedKBps = 1.0f;        // the floor, in kilobytes of 1,024 bytes a second; 0: none
    float slowWindowSeconds = 30.0f;  // the window of the floor, seconds

    // `megabytes` in bytes (at least 1).
    static uint64_t Bytes(float megabytes) {
        const double bytes = static_cast<double>(megabytes) * 1048576.0;
        return bytes < 1.0 ? 1 : static_cast<uint64_t>(bytes);
    }
};

// How much a picture's drawing may take to load: past either limit its tessellation stops and the
// colouring scene says "Не удалось открыть рисунок" in its place. The defaults are the vector
// library's (TessellationBudget::Limits), in millions of work units and megabytes.
struct PictureBudgetSettings {
    float pictureWorkBudget = static_cast<float>(TessellationBudget::Limits{}.work / 1'000'000);
    float pictureMemoryBudget = static_cast<float>(TessellationBudget::Limits{}.memoryBytes >> 20);

    uint64_t WorkUnits() const { return static_cast<uint64_t>(static_cast<double>(pictureWorkBudget) * 1e6); }
    uint64_t MemoryBytes() const {
        return static_cast<uint64_t>(static_cast<double>(pictureMemoryBudget) * 1024.0 * 1024.0);
    }
};

// The menu's hidden touch codes: digits 0 (left half of the screen) and 1 (right half); the four
// are distinct and none is the start of another.
struct TouchCodes {
    std::string codeScreensaverLogo0 = "0011010";   // 7 digits: the first logo
    std::string codeScreensaverLogo1 = "10100110";  // 8 digits: the second logo
    std::string codeErrorWindow = "110010011";      // 9 digits: the fake error window
    std::string codeDebugToggle = "01110001";       // 8 digits: debug mode on or off
};

}  // namespace hueleaf
