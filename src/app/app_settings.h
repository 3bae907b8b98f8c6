// The game's command-line flags, parsed into one plain struct.
//
//     AppSettings settings;
//     std::string error;
//     if (!AppSettings::Parse(argc, argv, settings, error)) { print error and AppSettings::Usage(); }
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/game_settings.h"

namespace hueleaf {

// One --screenshot T:OUT.png: the frame shown at `time` is written to `path`.
struct ScreenshotRequest {
    float time = 0.0f;  // seconds of game time
    std::string path;   // PNG file
};

struct AppSettings {
    bool help = false;        // print the flags and exit
    bool version = false;     // print the version and exit
    bool verbose = false;     // also log SDL's own messages and the folders in use
    bool fullscreen = false;  // start fullscreen (else as the last run left it)
    bool headless = false;    // no window: draw offscreen (or nowhere without a GPU)
    int windowWidth = 720;    // window size in screen points, portrait
    int windowHeight = 1280;
    bool windowGiven = false;  // --window was given (else the default size is fitted to the display)
    std::string replayFile;    // timed input events to play (empty: none)
    std::vector<ScreenshotRequest> screenshots;
    float fixedDt = 0.0f;    // seconds per frame; 0: the real clock
    float quitAfter = 0.0f;  // seconds of game time before quitting as a closed window does; 0: never
    bool quitAfterFirstFrame = false;  // quit once the first frame is presented, printing the start's times
    float statsEvery = 0.0f;           // seconds of game time between "Stats:" log lines (soak runs); 0: none
    std::string dataDir;               // the data folder; empty: the per-user application folder
    std::string assetsDir;             // the game's read-only files; empty: found beside the executable
    std::optional<unsigned> seed;      // random seed; none: 0 with fixed frames, else from the clock
    bool editor = false;       // behave as when running inside the editor (no adverts, simulated screens)
    bool offline = false;      // report no internet connection
    std::string bucketUrl;     // catalog bucket URL; empty: the bundled sample bucket
    std::string picture;       // an SVG drawing to open in the colouring scene; empty: the menu
    std::string importFile;    // a drawing to import into the player's own pictures and open
    std::string settingsFile;  // the settings file; empty: settings.json in the data folder, if any
    // Game settings given on the command line (--bucket, --remote-config, --set ...) as key and
    // value, in command-line order; checked while parsing, applied over the settings file.
    std::vector<std::pair<std::string, std::string>> settingOverrides;

    // Reads argv[1..argc). False with `error` set on an unknown flag or a bad value.
    static bool Parse(int argc, const char* const* argv, AppSettings& out, std::string& error);
    static bool Parse(const std::vector<std::string>& args, AppSettings& out, std::string& error);
    // The --help text: every flag with its meaning and default, then the game settings.
    static std::string Usage();

    // The game settings of this run: the built-in defaults, then the settings file (settingsFile,
    // or settings.json in `configDir`, the settings folder), then settingOverrides.
    GameSettings LoadGameSettings(const std::string& configDir) const;
};

}  // namespace hueleaf
