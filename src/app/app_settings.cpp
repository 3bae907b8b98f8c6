/*
 * Turns the command line into AppSettings and later combines its setting overrides with the
 * settings file. One table, Flags(), drives both Parse and Usage, so a flag added there is parsed
 * and listed in the help without further changes. Parse finds the entry, works out its value and
 * hands both to the entry's lambda, which stores the value or returns false with a message that
 * ends the parse. Game settings are only checked and recorded at that stage; LoadGameSettings
 * applies them after reading the file, so the command line wins over it.
 */
#include "app/app_settings.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/log.h"

namespace hueleaf {

namespace {

// Accepts only a text that is a finite number to its last character: "1.5s" leaves a rest, "nan"
// is not finite and "1e50" overflows to infinity. strtof also returns 0 when it reads nothing, so
// the empty text needs its own test. `out` is written on success only.
bool ParseFloat(std::string_view text, float& out) {
    const std::string copy(text);  // from_chars for floats is not in every standard library we meet
    char* end = nullptr;
    const float value = std::strtof(copy.c_str(), &end);
    if (copy.empty() || end != copy.c_str() + copy.size() || !std::isfinite(value)) return false;
    out = value;
    return true;
}

// from_chars skips no white space and takes no '+', so " 5" and "+5" are refused. For "12x" it
// stores 12 in `out` before the end test fails, so the caller must not use `out` after false.
bool ParseInt(std::string_view text, long long& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

struct Flag {
    const char* name;
    const char* value;  // nullptr: a switch without a value
    std::string help;
    // Gets an empty text when the flag is a switch. Returning false ends the parse and requires a
    // message in the last argument.
    std::function<bool(AppSettings&, std::string_view, std::string&)> apply;
    const char* shortName = nullptr;  // a one-letter spelling ("-h"), if any
};

// Records a game setting given on the command line, once it is known to be taken.
bool Override(AppSettings& s, std::string_view key, std::string_view value, std::string& error) {
    // A scratch object, used only to have the key and value checked now, so that a bad one is
    // reported as a command-line error before any settings file is read.
    GameSettings check;
    if (!check.Set(std::string(key), std::string(value), error)) return false;
    // Appended, never replaced: the list keeps the order of the command line, and for a repeated
    // key LoadGameSettings applies the last one last.
    s.settingOverrides.emplace_back(key, value);
    return true;
}

// A flag that sets one game setting; `showDefault` ends its help with the setting's default.
Flag SettingFlag(const char* name, const char* value, std::string help, const char* key,
                 bool showDefault = false) {
    if (showDefault) help += " (default " + GameSettings::DefaultText(key) + ")";
    // The lambda keeps the bare pointer `key` for as long as the flag table lives, the whole run,
    // so `key` must be a string literal or live as long.
    return {name, value, std::move(help), [key](AppSettings& s, std::string_view v, std::string& error) {
                return Override(s, key, v, error);
            }};
}

// "720x1280": the window size AppSettings starts with.
std::string DefaultWindowText() {
    // Read from a default-constructed object, so the help text follows the defaults when they
    // change.
    const AppSettings defaults;
    return std::to_string(defaults.windowWidth) + "x" + std::to_string(defaults.windowHeight);
}

// Built once, on the first call, and never changed after, so pointers to its entries stay valid.
// Usage lists the flags in this order. The switches return the assignment itself, which is true,
// so even --help lets the parse go on, and a bad flag after it is still an error.
const std::vector<Flag>& Flags() {
    static const std::vector<Flag> flags = {
        {"--help", nullptr, "print these flags and exit",
         [](AppSettings& s, std::string_view, std::string&) { return s.help = true; }, "-h"},
        {"--version", nullptr, "print the version and exit",
         [](AppSettings& s, std::string_view, std::string&) { return s.version = true; }},
        {"--verbose", nullptr, "also log SDL's own messages and the folders in use",
         [](AppSettings& s, std::string_view, std::string&) { return s.verbose = true; }},
        {"--fullscreen", nullptr, "start fullscreen (F11 switches it; the choice is remembered)",
         [](AppSettings& s, std::string_view, std::string&) { return s.fullscreen = true; }},
        {"--headless", nullptr, "run with no window: the same renderer draws offscreen (nothing when no GPU)",
         [](AppSettings& s, std::string_view, std::string&) { return s.headless = true; }},
        {"--window", "WxH", "window size in screen points (default " + DefaultWindowText() + ")",
         [](AppSettings& s, std::string_view v, std::string& error) {
             const size_t x = v.find('x');
             long long w = 0, h = 0;
             // Splits at the first 'x'; for "720x1280x2" the second part is "1280x2", which is no
             // integer and is refused. Both sizes are checked before either is stored, and the
             // upper bound makes the casts to int lossless.
             if (x == std::string_view::npos || !ParseInt(v.substr(0, x), w) ||
                 !ParseInt(v.substr(x + 1), h) || w < 64 || h < 64 || w > 16384 || h > 16384) {
                 error = "--window wants WIDTHxHEIGHT between 64 and 16384, got \"" + std::string(v) + "\"";
                 return false;
             }
             s.windowWidth = static_cast<int>(w);
             s.windowGiven = true;
             s.windowHeight = static_cast<int>(h);
             return true;
         }},
        {"--replay", "FILE", "play the timed input events of FILE (format in README.md)",
         [](AppSettings& s, std::string_view v, std::string&) {
             s.replayFile = v;
             return true;
         }},
        {"--screenshot", "T:OUT.png", "write the frame shown at T seconds to OUT.png (repeatable)",
         [](AppSettings& s, std::string_view v, std::string& error) {
             // Only the first colon separates, so the path may hold more: "2.5:C:/a.png" means 2.5
             // seconds and "C:/a.png".
             const size_t colon = v.find(':');
             ScreenshotRequest shot;
             if (colon == std::string_view::npos || !ParseFloat(v.substr(0, colon), shot.time) ||
                 shot.time < 0 || colon + 1 == v.size()) {
                 error = "--screenshot wants SECONDS:FILE.png, got \"" + std::string(v) + "\"";
                 return false;
             }
             shot.path = v.substr(colon + 1);
             s.screenshots.push_back(shot);
             return true;
         }},
        {"--fixed-dt", "S", "advance time by S seconds every frame instead of the clock",
         [](AppSettings& s, std::string_view v, std::string& error) {
             // Steps below a tenth of a millisecond would leave game time standing still.
             if (!ParseFloat(v, s.fixedDt) || !(s.fixedDt >= 1e-4f) || s.fixedDt > 1) {
                 error = "--fixed-dt wants seconds in [0.0001, 1], got \"" + std::string(v) + "\"";
                 return false;
             }
             return true;
         }},
        {"--quit-after", "S", "quit after S seconds of game time, as closing the window does",
         [](AppSettings& s, std::string_view v, std::string& error) {
             if (!ParseFloat(v, s.quitAfter) || s.quitAfter <= 0) {
                 error = "--quit-after wants a positive number of seconds, got \"" + std::string(v) + "\"";
                 return false;
             }
             return true;
         }},
        {"--quit-after-first-frame", nullptr,
         "quit once the first frame is presented, printing on stdout when each step of the start ended",
         [](AppSettings& s, std::string_view, std::string&) { return s.quitAfterFirstFrame = true; }},
        {"--stats-every", "S",
         "log the objects alive (engine objects, GPU meshes and textures) every S seconds of game time",
         [](AppSettings& s, std::string_view v, std::string& error) {
             if (!ParseFloat(v, s.statsEvery) || !(s.statsEvery >= 0.1f)) {
                 error = "--stats-every wants seconds of at least 0.1, got \"" + std::string(v) + "\"";
                 return false;
             }
             return true;
         }},
        {"--data-dir", "DIR", "the data folder (default: the per-user application folder)",
         [](AppSettings& s, std::string_view v, std::string&) {
             s.dataDir = v;
             return true;
         }},
        {"--assets-dir", "DIR",
         "the game's read-only files: bucket/, ui/, sounds/ (default: ../share/hueleaf beside the "
         "executable)",
         [](AppSettings& s, std::string_view v, std::string&) {
             s.assetsDir = v;
             return true;
         }},
        {"--seed", "N",
         "seed of the random numbers, the desktop ad network's fills included (default: 0 with --fixed-dt, "
         "else from the clock)",
         [](AppSettings& s, std::string_view v, std::string& error) {
             long long n = 0;
             // Read as long long so that 4294967296 shows up as out of range instead of wrapping
             // to 0.
             if (!ParseInt(v, n) || n < 0 || n > 0xFFFFFFFFLL) {
                 error = "--seed wants a whole number from 0 to 4294967295, got \"" + std::string(v) + "\"";
                 return false;
             }
             s.seed = static_cast<unsigned>(n);
             return true;
         }},
        {"--editor", nullptr, "behave as inside the editor (adverts skipped, screens simulated)",
         [](AppSettings& s, std::string_view, std::string&) { return s.editor = true; }},
        {"--offline", nullptr, "report no internet connection",
         [](AppSettings& s, std::string_view, std::string&) { return s.offline = true; }},
        {"--bucket", "URL", "the catalog bucket: http(s):// or file:// (default: the bundled sample bucket)",
         [](AppSettings& s, std::string_view v, std::string& error) {
             // Kept in two places: as an override for LoadGameSettings and in bucketUrl. The
             // override goes first because it checks the URL; a refused one leaves bucketUrl as it
             // was.
             if (!Override(s, "bucketUrl", v, error)) return false;
             s.bucketUrl = v;
             return true;
         }},
        SettingFlag("--remote-config", "URL",
                    "the remote configuration: http(s):// or file:// (default: bundled)", "remoteConfigUrl"),
        SettingFlag("--collector", "URL", "post analytics batches to URL (default: the log file only)",
                    "analyticsCollectorUrl"),
        SettingFlag("--ad-fill-rate", "R", "chance that an advert load fills, 0..1", "adFillRate",
                    /*showDefault=*/true),
        SettingFlag("--ad-load-delay", "S", "seconds an advert load takes", "adLoadDelay",
                    /*showDefault=*/true),
        {"--settings", "FILE", "read the settings file FILE (default: settings.json in the data folder)",
         [](AppSettings& s, std::string_view v, std::string&) {
             s.settingsFile = v;
             return true;
         }},
        {"--set", "KEY=VALUE", "set one of the settings below (repeatable; later ones win)",
         [](AppSettings& s, std::string_view v, std::string& error) {
             // Splits at the first '=', so the value may contain more of them, as a URL with a
             // query does. An empty value is passed on for the setting to judge; an empty key is
             // refused here.
             const size_t eq = v.find('=');
             if (eq == std::string_view::npos || eq == 0) {
                 error = "--set wants KEY=VALUE, got \"" + std::string(v) + "\"";
                 return false;
             }
             return Override(s, v.substr(0, eq), v.substr(eq + 1), error);
         }},
        {"--picture", "FILE.svg", "open the colouring scene on a local drawing",
         [](AppSettings& s, std::string_view v, std::string&) {
             s.picture = v;
             return true;
         }},
        {"--import", "FILE.svg", "import a drawing into the player's own pictures (\"Мои\") and open it",
         [](AppSettings& s, std::string_view v, std::string&) {
             s.importFile = v;
             return true;
         }},
    };
    return flags;
}

}  // namespace

bool AppSettings::Parse(int argc, const char* const* argv, AppSettings& out, std::string& error) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return Parse(args, out, error);
}

// Applies the flags from left to right and stops at the first bad one, so after false `out` still
// holds what the flags before it set.
bool AppSettings::Parse(const std::vector<std::string>& args, AppSettings& out, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        std::string_view inlineValue;
        bool hasInlineValue = false;
        // "--window=800x600" becomes "--window" and "800x600". Only the first '=' counts, so
        // "--set=adFillRate=0.5" passes "adFillRate=0.5" on to --set, which splits it again. Short
        // spellings such as "-h" are not split.
        if (const size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            inlineValue = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasInlineValue = true;
        }
        const Flag* flag = nullptr;
        for (const Flag& f : Flags()) {
            if (arg == f.name || (f.shortName && arg == f.shortName)) flag = &f;
        }
        if (!flag) {
            error = "unknown flag \"" + std::string(arg) + "\"";
            return false;
        }
        std::string_view value;
        if (flag->value) {
            // The bool, not the text, decides: "--replay=" has an empty inline value and must not
            // take the next argument instead.
            if (hasInlineValue) {
                value = inlineValue;
            } else if (i + 1 < args.size()) {
                // The next argument is taken as it stands, even with a leading dash, so "--seed
                // -5" reaches the seed's own range check. Advancing `i` keeps the value from being
                // read as a flag.
                value = args[++i];
            } else {
                error = std::string(flag->name) + " needs a value: " + flag->value;
                return false;
            }
        } else if (hasInlineValue) {
            error = std::string(flag->name) + " takes no value";
            return false;
        }
        if (!flag->apply(out, value, error)) return false;
    }
    return true;
}

std::string AppSettings::Usage() {
    std::string text = "Usage: hueleaf [flags]\n\nFlags:\n";
    for (const Flag& f : Flags()) {
        std::string left = std::string("  ") + (f.shortName ? std::string(f.shortName) + ", " : "") + f.name +
                           (f.value ? std::string(" ") + f.value : "");
        // 26 is the length of the longest entry, "--quit-after-first-frame" with its two leading
        // spaces. A longer one is not cut, but its help text starts further right than the others.
        if (left.size() < 26) left.resize(26, ' ');
        text += left + " " + f.help + "\n";
    }
    text += "\nSettings (keys of the settings file and of --set KEY=VALUE):\n" + GameSettings::Usage();
    text +=
        "\nExit status:\n"
        "  0  a normal quit\n"
        "  1  a screenshot could not be written, or no window could be opened\n"
        "  2  a bad flag or flag value, or game files that cannot be found\n"
        "  3  another running game holds the data folder\n";
    return text;
}

// Builds the settings in layers: the defaults, then one file, then the command line's overrides.
// The file given with --settings replaces the one in `configDir`, which is then not read at all,
// and is loaded as required where the other is optional.
GameSettings AppSettings::LoadGameSettings(const std::string& configDir) const {
    GameSettings game;
    if (!settingsFile.empty()) {
        game.LoadFile(settingsFile, /*required=*/true);
    } else {
        game.LoadFile(configDir + "/settings.json", /*required=*/false);
    }
    // In command-line order, so "--ad-fill-rate 0.2 --set adFillRate=0.8" ends at 0.8.
    for (const auto& [key, value] : settingOverrides) {
        std::string error;
        // Checked while parsing; a value that fails here still only leaves the setting as it was.
        if (!game.Set(key, value, error)) Log::Error(error);
    }
    // Runs last, so that it sees the values as merged from the file and the overrides.
    game.CheckTouchCodes();
    return game;
}

}  // namespace hueleaf
