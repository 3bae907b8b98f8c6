// The game's settings: addresses, service keys and codes that the components are given at
// start-up. Each has a built-in default; a settings file (JSON) and the command line override
// them, in that order.
//
//     GameSettings game;
//     game.LoadFile(dataDir + "/settings.json", /*required=*/false);
//     std::string error;
//     if (!game.Set("bannerPlacement", "2600002", error)) { report error }
//     game.CheckTouchCodes();
//
// The settings file is one JSON object whose keys are the names below ("bannerPlacement",
// "adFillRate", ...). Unknown keys and values of the wrong kind are logged and skipped; a file
// that is not a JSON object is logged and changes nothing.
#pragma once

#include <string>

namespace hueleaf {

struct GameSettings {
    // Catalog and services.
    std::string bucketUrl;        // catalog bucket, http(s):// or file://; empty: the bundled sample bucket
    std::string remoteConfigUrl;  // remote configuration document, http(s):// or file://;
                                  // empty: the bundled bucket's remote_config.json
    std::string analyticsCollectorUrl;        // analytics batches are posted here; empty: the log file only
    float adFillRate = 0.9f;                  // chance that one advert load fills, 0..1; default 0.9
    float adLoadDelaySeconds = 1.5f;          // time one advert load takes, seconds (0..60); default 1.5
    std::string bannerPlacement = "2600001";  // the banner's placement name; default "2600001"
    std::string trackerSdkKey = "00000000000000000000";  // install tracker key, 20 decimal digits; a
                                                         // secret: never logged in clear
    // Identity of the module written into every progress file.
    std::string saveLibraryName = "Hueleaf, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";

    // Links.
    std::string packageId = "com.varnelo.hueleaf";      // the app's package id in the store
    std::string storeAppLink = "market://details?id=";  // store app link; the package id follows
    std::string storeWebPage = "https://play.google.com/store/apps/details";  // store page; "?id=" +
                                                                              // the package id follows
    std::string webSite = "https://varnelo.com";  // the maker's site: /terms-of-service, /privacy-policy

    // Hidden touch codes: digits 0 (left half of the screen) and 1 (right half); the four are
    // distinct and none is a prefix of another.
    std::string codeScreensaverLogo0 = "0011010";   // 7 digits: the first logo
    std::string codeScreensaverLogo1 = "10100110";  // 8 digits: the second logo
    std::string codeErrorWindow = "110010011";      // 9 digits: the fake error window
    std::string codeDebugToggle = "01110001";       // 8 digits: debug mode on or off

    // "market://details?id=com.varnelo.hueleaf".
    std::string StoreLink() const { return storeAppLink + packageId; }
    // "https://play.google.com/store/apps/details?id=com.varnelo.hueleaf".
    std::string StorePageUrl() const { return storeWebPage + "?id=" + packageId; }
    std::string TermsUrl() const { return webSite + "/terms-of-service"; }
    std::string PrivacyUrl() const { return webSite + "/privacy-policy"; }

    // Sets the setting `key` from its text. False, with `error` set and nothing changed, for an
    // unknown key or a value the setting does not take.
    bool Set(const std::string& key, const std::string& value, std::string& error);
    // Applies a settings document; `source` names it in the log lines.
    void ApplyJson(const std::string& text, const std::string& source);
    // Applies the settings file at `path`. A missing file is logged as an error only when
    // `required`; false when the file was missing or unreadable as a whole.
    bool LoadFile(const std::string& path, bool required);
    // Touch codes that break the rules above (a clash made by the file or the flags) are logged
    // and all four go back to their defaults.
    void CheckTouchCodes();

    // The settings, one "key = value" per line, with their values now; secrets are hidden.
    std::string Describe() const;
    // The --help text for the settings: each key with its meaning and default.
    static std::string Usage();
};

}  // namespace hueleaf
