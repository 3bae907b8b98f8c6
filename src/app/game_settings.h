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
// The settings file is one JSON object whose keys are the members' names, those of the groups
// (scenes/scene_settings.h) included: "adFillRate", "bannerPlacement", ... Each default is the
// member's initialiser; the help text and the touch-code check read them there. Unknown keys and
// values of the wrong kind are logged and skipped; a file that is not a JSON object is logged and
// changes nothing.
#pragma once

#include <string>

#include "scenes/scene_settings.h"

namespace hueleaf {

struct GameSettings {
    // Catalog and services.
    std::string bucketUrl;        // catalog bucket, http(s):// or file://; empty: the bundled sample bucket
    std::string remoteConfigUrl;  // remote configuration document, http(s):// or file://;
                                  // empty: the bundled bucket's remote_config.json
    std::string analyticsCollectorUrl;   // analytics batches are posted here; empty: the log file only
    std::string analyticsAuthorization;  // the collector's Authorization header; empty: none; never shown
    std::string analyticsBody = "json";  // "json": one batch object; "ndjson": one event per line
    float adFillRate = 0.9f;             // the desktop ad network: chance that one advert load fills, 0..1
    float adLoadDelaySeconds = 1.5f;     // the desktop ad network: seconds one advert load takes, 0..60
    // The desktop share sheet saves pictures here; empty: the player's pictures folder (XDG).
    std::string picturesFolder;
    // Identity of the module written into every progress file.
    std::string saveLibraryName = "Hueleaf, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";

    // The groups the scenes take as they are (SceneSettings).
    AdsSettings ads;
    LinkSettings links;
    TouchCodes touchCodes;
    ScreenSettings screen;
    DownloadSettings downloads;
    PictureBudgetSettings pictureBudget;

    // Sets the setting `key` from its text. False, with `error` set and nothing changed, for an
    // unknown key or a value the setting does not take.
    bool Set(const std::string& key, const std::string& value, std::string& error);
    // Applies a settings document; `source` names it in the log lines.
    void ApplyJson(const std::string& text, const std::string& source);
    // Applies the settings file at `path`. A missing file is logged as an error only when
    // `required`; false when the file was missing or unreadable as a whole.
    bool LoadFile(const std::string& path, bool required);
    // Touch codes that break their rules (a clash made by the file or the flags) are logged and
    // all four go back to their defaults.
    void CheckTouchCodes();

    // The settings, one "key = value" per line, with their values now; secrets are hidden.
    std::string Describe() const;
    // The --help text for the settings: each key with its meaning and default.
    static std::string Usage();
    // The default of setting `key` as Usage shows it ("0.9", "\"2600001\""); empty for an
    // unknown key or a secret.
    static std::string DefaultText(const std::string& key);
};

}  // namespace hueleaf
