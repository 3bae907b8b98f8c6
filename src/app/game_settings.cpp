/*
 * Keeps the game's settings in one table that ties each key to its help text, its check and the
 * field it fills. Text values given to Set and JSON values from the settings file pass through the
 * same two store functions, so one set of rules covers both. A value that fails its check leaves
 * the field as it was and gives a message. The same table produces the help and the listing of
 * current values, with secret ones hidden.
 */
#include "app/game_settings.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/float_text.h"
#include "platform/log.h"
#include "services/sim_device.h"

namespace hueleaf {

namespace {

bool AnyText(const std::string&) {
    return true;
}
bool NotEmpty(const std::string& v) {
    return !v.empty();
}
bool Url(const std::string& v) {
    return v.empty() || v.starts_with("http://") || v.starts_with("https://") || v.starts_with("file://");
}
// The start of a link the desktop's opener is given: a scheme first, so never an option.
bool Link(const std::string& v) {
    // "market:" passes with its colon at 6; ":x" and "-a:b" fail, one for the missing scheme, the
    // other for a first character that is not a letter.
    const size_t colon = v.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(v[0])))
        return false;
    // Whitespace and control characters are refused anywhere in the link. The casts are needed
    // because the character tests take no negative values, which bytes above 127 can be in a plain
    // char.
    for (const char c : v) {
        if (std::isspace(static_cast<unsigned char>(c)) || std::iscntrl(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}
bool AbsoluteFolder(const std::string& v) {
    if (v.empty()) return true;
    if (v.front() != '/') return false;
    for (const char c : v)
        if (std::iscntrl(static_cast<unsigned char>(c))) return false;
    return true;
}
bool SecureUrl(const std::string& v) {
    return v.size() > 8 && v.starts_with("https://");
}
// Put into store links as it is, so only the characters of a package id.
bool PackageId(const std::string& v) {
    if (v.empty() || v.front() == '.' || v.back() == '.') return false;
    for (const char c : v) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '.' || c == '_';
        if (!ok) return false;
    }
    return true;
}
bool Digits(const std::string& v, size_t length, std::string_view alphabet) {
    // With 7 and "01", "0101010" passes; "010101" fails on its length and "0101012" on its last
    // digit.
    return v.size() == length && v.find_first_not_of(alphabet) == std::string::npos;
}
bool TrackerKey(const std::string& v) {
    return Digits(v, 20, "0123456789");
}
bool SafeAreaDevice(const std::string& v) {
    return SimDeviceNamed(v).has_value();
}
template <size_t N>
bool TouchCode(const std::string& v) {
    return Digits(v, N, "01");
}

// Where a setting lives in GameSettings: one of its own members, or a member of one of its groups.
template <auto Member>
auto& Top(GameSettings& s) {
    // The member pointer is a template argument, so each field gets a plain function of its own
    // whose address fits in Entry. It takes the object as a parameter, so one entry serves the
    // current settings and a fresh set of defaults alike.
    return s.*Member;
}
template <auto Group, auto Member>
auto& In(GameSettings& s) {
    return (s.*Group).*Member;
}
using TextField = std::string& (*)(GameSettings&);
using NumberField = float& (*)(GameSettings&);

// One setting: its key in the file and in --set, and where it lives in GameSettings.
struct Entry {
    const char* key;
    const char* help;
    // Either `text` or `number` is set, not both; the code tells the two kinds of setting apart by
    // which one is null.
    TextField text = nullptr;  // a text setting
    bool (*valid)(const std::string&) = AnyText;
    const char* rule = "";         // what `valid` wants, for the error
    NumberField number = nullptr;  // or a number setting within [min, max]
    float min = 0.0f;
    float max = 0.0f;
    bool secret = false;  // never logged or shown
};

// Control characters are refused, above all line breaks, which would end the header and begin
// another. Without the cast, bytes above 127 would be negative where char is signed and be refused
// with them. Empty passes and means no header.
bool HeaderValue(const std::string& text) {
    return text.size() <= 4096 && std::none_of(text.begin(), text.end(), [](char c) {
               return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
           });
}
bool BodyForm(const std::string& text) {
    return text == "json" || text == "ndjson";
}

Entry Text(const char* key, const char* help, TextField field, bool (*valid)(const std::string&) = AnyText,
           const char* rule = "") {
    Entry e{key, help};
    e.text = field;
    e.valid = valid;
    e.rule = rule;
    return e;
}
Entry Number(const char* key, const char* help, NumberField field, float min, float max) {
    Entry e{key, help};
    e.number = field;
    e.min = min;
    e.max = max;
    return e;
}
Entry Secret(Entry e) {
    e.secret = true;
    return e;
}

const std::vector<Entry>& Entries() {
    using G = GameSettings;
    using Ads = AdsSettings;
    using Links = LinkSettings;
    using Codes = TouchCodes;
    using Screens = ScreenSettings;
    using Downloads = DownloadSettings;
    using Budget = PictureBudgetSettings;
    static const char* kUrl = "empty or an http://, https:// or file:// URL";
    // Built once, on the first call, and never changed after, so the pointers Find hands out stay
    // valid. The order here is the order of the help and of Describe. The defaults are not listed:
    // they are the initial values of a fresh GameSettings.
    static const std::vector<Entry> entries = {
        Text("bucketUrl", "catalog bucket URL (empty: the bundled sample bucket)", Top<&G::bucketUrl>, Url,
             kUrl),
        Text("remoteConfigUrl", "remote configuration document (empty: the bundled one)",
             Top<&G::remoteConfigUrl>, Url, kUrl),
        Text("analyticsCollectorUrl", "analytics batches are posted here (empty: log file only)",
             Top<&G::analyticsCollectorUrl>, Url, kUrl),
        Secret(Text("analyticsAuthorization",
                    "Authorization header of the analytics posts (empty: none; never shown)",
                    Top<&G::analyticsAuthorization>, HeaderValue, "one line of printable text")),
        Text("analyticsBody", "analytics post body: json (a batch object) or ndjson (one event per line)",
             Top<&G::analyticsBody>, BodyForm, "json or ndjson"),
        Number("adFillRate", "chance that one advert load fills, 0..1", Top<&G::adFillRate>, 0.0f, 1.0f),
        Number("adLoadDelay", "seconds one advert load takes, 0..60", Top<&G::adLoadDelaySeconds>, 0.0f,
               60.0f),
        Text("bannerPlacement", "the banner's placement name", In<&G::ads, &Ads::bannerPlacement>, NotEmpty,
             "not empty"),
        Secret(Text("trackerSdkKey", "install tracker key, 20 decimal digits (never shown)",
                    In<&G::ads, &Ads::trackerSdkKey>, TrackerKey, "20 decimal digits")),
        Text("picturesFolder", "the share sheet saves pictures here (empty: the XDG pictures folder)",
             Top<&G::picturesFolder>, AbsoluteFolder, "empty or an absolute folder path"),
        Text("saveLibraryName", "library name written into progress files", Top<&G::saveLibraryName>,
             NotEmpty, "not empty"),
        Text("packageId", "the app's package id in the store", In<&G::links, &Links::packageId>, PackageId,
             "letters, digits, '.' and '_'"),
        Text("storeAppLink", "store app link, followed by the package id",
             In<&G::links, &Links::storeAppLink>, Link, "a link starting with its scheme (\"market:\")"),
        Text("storeWebPage", "store web page, followed by ?id= and the package id",
             In<&G::links, &Links::storeWebPage>, SecureUrl, "an https:// URL"),
        Text("webSite", "the maker's site (terms and privacy pages)", In<&G::links, &Links::webSite>,
             SecureUrl, "an https:// URL"),
        Text("codeScreensaverLogo0", "touch code of the first logo",
             In<&G::touchCodes, &Codes::codeScreensaverLogo0>, TouchCode<7>, "7 digits 0 or 1"),
        Text("codeScreensaverLogo1", "touch code of the second logo",
             In<&G::touchCodes, &Codes::codeScreensaverLogo1>, TouchCode<8>, "8 digits 0 or 1"),
        Text("codeErrorWindow", "touch code of the error window", In<&G::touchCodes, &Codes::codeErrorWindow>,
             TouchCode<9>, "9 digits 0 or 1"),
        Text("codeDebugToggle", "touch code of debug mode", In<&G::touchCodes, &Codes::codeDebugToggle>,
             TouchCode<8>, "8 digits 0 or 1"),
        Number("pictureWorkBudget", "millions of work units a drawing's tessellation may take at most",
               In<&G::pictureBudget, &Budget::pictureWorkBudget>, 1.0f, 1'000'000.0f),
        Number("pictureMemoryBudget", "megabytes of triangles a drawing's tessellation may hold at most",
               In<&G::pictureBudget, &Budget::pictureMemoryBudget>, 1.0f, 65'536.0f),
        Text("safeAreaDevice", "phone whose safe area --editor simulates (None: the whole window)",
             In<&G::screen, &Screens::safeAreaDevice>, SafeAreaDevice,
             "None, iPhoneX, iPhoneXsMax, Pixel3XL_LSL or Pixel3XL_LSR"),
        Number("downloadMaxCatalogMB", "largest catalog file downloaded, megabytes",
               In<&G::downloads, &Downloads::maxCatalogMB>, 1.0f / 1024.0f, 1024.0f),
        Number("downloadMaxDrawingMB", "largest drawing downloaded, megabytes",
               In<&G::downloads, &Downloads::maxDrawingMB>, 1.0f / 1024.0f, 1024.0f),
        Number("downloadMaxWhiteImageMB", "largest white image downloaded, megabytes",
               In<&G::downloads, &Downloads::maxWhiteImageMB>, 1.0f / 1024.0f, 1024.0f),
        Number("downloadMinSpeedKBps",
               "a download slower than this, KB a second, over the window fails (0: never)",
               In<&G::downloads, &Downloads::minSpeedKBps>, 0.0f, 1024.0f),
        Number("downloadSlowWindow", "seconds over which a download must keep to that speed, 1..600",
               In<&G::downloads, &Downloads::slowWindowSeconds>, 1.0f, 600.0f),
    };
    return entries;
}

// The shortest text that reads back as the same float ("0.9", "3").
std::string FloatText(float value) {
    return ShortestText(value);
}

const Entry* Find(std::string_view key) {
    for (const Entry& e : Entries()) {
        if (key == e.key) return &e;
    }
    return nullptr;
}

// Text comes in quotes, numbers bare, and a secret as "(hidden)" even when it is empty, so the
// result does not tell whether one is set.
std::string ValueText(const GameSettings& s, const Entry& e) {
    if (e.secret) return "(hidden)";
    GameSettings& read = const_cast<GameSettings&>(s);  // the fields are only read
    if (e.text) return "\"" + e.text(read) + "\"";
    return FloatText(e.number(read));
}

// Stores a text value after its check; false with `error` set.
bool StoreText(GameSettings& s, const Entry& e, const std::string& value, std::string& error) {
    if (!e.valid(value)) {
        // A secret's message gives the rule without the value, since these messages can end up in
        // the log.
        error = std::string(e.key) + " wants " + e.rule + (e.secret ? "" : ", got \"" + value + "\"");
        return false;
    }
    e.text(s) = value;
    return true;
}

bool StoreNumber(GameSettings& s, const Entry& e, double value, const std::string& shown,
                 std::string& error) {
    // The limits belong to the range: adFillRate takes 0 and 1 themselves. isfinite refuses
    // infinity, which is what strtod makes of 1e400, and NaN, which the two comparisons would let
    // through because both are false for it.
    if (!std::isfinite(value) || value < e.min || value > e.max) {
        error = std::string(e.key) + " wants a number from " + FloatText(e.min) + " to " + FloatText(e.max) +
                ", got " + shown;
        return false;
    }
    // Both limits are floats, so rounding a value between them cannot carry it outside:
    // 0.9999999999 becomes 1, still allowed for a maximum of 1.
    e.number(s) = static_cast<float>(value);
    return true;
}

}  // namespace

bool GameSettings::Set(const std::string& key, const std::string& value, std::string& error) {
    const Entry* e = Find(key);
    if (!e) {
        error = "unknown setting \"" + key + "\"";
        return false;
    }
    if (e->text) return StoreText(*this, *e, value, error);
    char* end = nullptr;
    const double number = std::strtod(value.c_str(), &end);
    // strtod stops where the number ends, so `end` must reach the end of the text: "3s" stops
    // after one character and is refused. Empty text is tested apart, since it ends where it
    // starts and would read as 0.
    if (value.empty() || end != value.c_str() + value.size()) {
        error = std::string(e->key) + " wants a number, got \"" + value + "\"";
        return false;
    }
    return StoreNumber(*this, *e, number, "\"" + value + "\"", error);
}

void GameSettings::ApplyJson(const std::string& text, const std::string& source) {
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        // The reader's own words say where and why ("number overflow parsing '1e400'"), without
        // its "[json.exception...] " tag.
        std::string why = e.what();
        // A message such as "[json.exception.parse_error.101] parse error" loses everything
        // through the "] ", whose length is the 2 added below. A message without the tag is kept
        // whole.
        if (const size_t tag = why.find("] "); why.starts_with("[json.exception") && tag != std::string::npos)
            why.erase(0, tag + 2);
        Log::Error("Settings file " + source + " is not valid JSON (" + why + "); its settings are ignored");
        return;
    }
    if (!doc.is_object()) {
        Log::Error("Settings file " + source + " is not a JSON object; its settings are ignored");
        return;
    }
    for (const auto& [key, value] : doc.items()) {
        const Entry* e = Find(key);
        if (!e) {
            Log::Warning("Settings file " + source + ": unknown setting \"" + key + "\" ignored");
            continue;
        }
        std::string error;
        bool stored = false;
        // The JSON type must match the field, so "0.5" in quotes does not fill a number here,
        // though Set, which is given only text, parses it.
        if (e->text && value.is_string()) {
            stored = StoreText(*this, *e, value.get<std::string>(), error);
        } else if (e->number && value.is_number()) {
            stored = StoreNumber(*this, *e, value.get<double>(), value.dump(), error);
        } else {
            // Names only the type of the value, so a secret given with the wrong type is not
            // logged.
            error = std::string(e->key) + " wants " + (e->text ? "a string" : "a number") + ", got a " +
                    value.type_name();
        }
        if (!stored)
            Log::Warning("Settings file " + source + ": " + error + "; keeping " + ValueText(*this, *e));
    }
}

bool GameSettings::LoadFile(const std::string& path, bool required) {
    std::error_code ec;
    // With `ec` the test does not throw; a path that cannot be examined counts as not a folder and
    // goes on to the next checks.
    if (std::filesystem::is_directory(path, ec)) {
        Log::Error("Settings file " + path + " is a folder, not a file; using the built-in settings");
        return false;
    }
    if (!Files::Exists(path)) {
        if (required) Log::Error("Settings file " + path + " not found; using the built-in settings");
        return false;
    }
    const std::optional<std::string> text = Files::ReadText(path);
    if (!text) {
        Log::Error("Settings file " + path + " cannot be read; using the built-in settings");
        return false;
    }
    Log::Info("Settings file: " + path);
    ApplyJson(*text, path);
    // True says that the file was read. ApplyJson logs bad content itself and leaves the settings
    // concerned as they were.
    return true;
}

void GameSettings::CheckTouchCodes() {
    const std::string* codes[] = {&touchCodes.codeScreensaverLogo0, &touchCodes.codeScreensaverLogo1,
                                  &touchCodes.codeErrorWindow, &touchCodes.codeDebugToggle};
    for (const std::string* a : codes) {
        // Every ordered pair is tested, because starts_with works one way: "0101010" begins
        // "01010101", not the reverse. Codes of equal length clash only when they are identical.
        for (const std::string* b : codes) {
            // The addresses are compared, not the texts, so a code is not matched with itself
            // while two equal codes are still caught.
            if (a != b && b->starts_with(*a)) {
                Log::Warning("Touch code " + *a + " is the same as or the start of " + *b +
                             "; the built-in touch codes are used");
                // The codes go back together, since one default beside the remaining custom codes
                // could clash again. The check covers the values held now, so a code set
                // afterwards needs another call.
                touchCodes = TouchCodes{};
                return;
            }
        }
    }
}

std::string GameSettings::Describe() const {
    std::string text;
    for (const Entry& e : Entries()) {
        if (!text.empty()) text += "\n";
        text += std::string(e.key) + " = " + ValueText(*this, e);
    }
    return text;
}

std::string GameSettings::Usage() {
    const GameSettings defaults;
    std::string text;
    for (const Entry& e : Entries()) {
        std::string left = std::string("  ") + e.key;
        // Pads the key to a column of 26: "bucketUrl" is 11 wide with its indent and gets 15
        // spaces. The test is needed because resize would cut a wider one.
        if (left.size() < 26) left.resize(26, ' ');
        text += left + " " + e.help + (e.secret ? "" : "; default " + ValueText(defaults, e)) + "\n";
    }
    return text;
}

std::string GameSettings::DefaultText(const std::string& key) {
    const Entry* e = Find(key);
    // Unknown and secret keys both give an empty string; a text default comes in quotes, as
    // ValueText writes it.
    if (!e || e->secret) return "";
    return ValueText(GameSettings{}, *e);
}

}  // namespace hueleaf
