// Game settings: built-in defaults, the settings file, and the flags over it.
#include "app/game_settings.h"
#include "app/app_settings.h"
#include "folder_test.h"
#include "platform/log.h"

namespace hueleaf {
namespace {

// Checks how a run's settings are put together from built-in values, a settings file and flags,
// and what becomes of bad input. Load takes the flags through AppSettings::Parse and then
// LoadGameSettings with the test's own folder as the data folder, so a settings.json must be
// written before the call to count. Results are mostly compared as text, by searching Describe()
// for a line, while a Log::ScopedCapture opened before the load collects the messages. The
// AppFlags tests need no folder: they look at parsing and the usage text alone.
class AppGameSettings : public FolderTest {
  protected:
    // The settings of a run with `args` and this test's folder as the data folder.
    GameSettings Load(const std::vector<std::string>& args) const {
        // A new AppSettings for each call, so the overrides of one Load cannot reach the next one
        // in the same test.
        AppSettings app;
        std::string error;
        // ASSERT_TRUE would not compile in a function that returns a value, so a refused flag
        // fails the test here and the load still runs.
        EXPECT_TRUE(AppSettings::Parse(args, app, error)) << error;
        return app.LoadGameSettings(dir.string());
    }
};

TEST_F(AppGameSettings, DefaultsWithNoFileAndNoFlags) {
    Log::ScopedCapture log;
    const GameSettings s = Load({});
    // Describe() hides most of the tracker key, so equal text does not prove an equal key; that is
    // why the key is compared on its own below.
    EXPECT_EQ(s.Describe(), GameSettings().Describe());
    EXPECT_TRUE(log.Lines().empty()) << "a missing settings.json is no fault";

    // The values are written out because a comparison with GameSettings() alone would still pass
    // after a default was changed by accident.
    EXPECT_EQ(s.bucketUrl, "");
    EXPECT_EQ(s.ads.bannerPlacement, "2600001");
    EXPECT_EQ(s.ads.trackerSdkKey, "00000000000000000000");
    EXPECT_EQ(s.saveLibraryName, "Hueleaf, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null");
    // 0.9 has no exact binary form, so the floats are compared with gtest's small tolerance and
    // not bit by bit.
    EXPECT_FLOAT_EQ(s.adFillRate, 0.9f);
    EXPECT_FLOAT_EQ(s.adLoadDelaySeconds, 1.5f);
    EXPECT_EQ(s.links.StoreLink(), "market://details?id=com.varnelo.hueleaf");
    EXPECT_EQ(s.links.StorePageUrl(), "https://play.google.com/store/apps/details?id=com.varnelo.hueleaf");
    // Just the scheme and the last part of the path are fixed here; the site between them may
    // differ without failing the test.
    EXPECT_TRUE(s.links.TermsUrl().starts_with("https://") &&
                s.links.TermsUrl().ends_with("/terms-of-service"));
    EXPECT_TRUE(s.links.PrivacyUrl().starts_with("https://") &&
                s.links.PrivacyUrl().ends_with("/privacy-policy"));

    // The built-in touch codes keep their own rules.
    const std::vector<std::pair<std::string, size_t>> codes = {{s.touchCodes.codeScreensaverLogo0, 7},
                                                               {s.touchCodes.codeScreensaverLogo1, 8},
                                                               {s.touchCodes.codeErrorWindow, 9},
                                                               {s.touchCodes.codeDebugToggle, 8}};
    for (const auto& [code, length] : codes) {
        EXPECT_EQ(code.size(), length) << code;
        // find_first_not_of gives npos when the code holds nothing but the digits 0 and 1.
        EXPECT_EQ(code.find_first_not_of("01"), std::string::npos) << code;
        for (const auto& [other, unused] : codes) {
            // Skips a code against itself by address, not by text: two codes with equal digits are
            // still compared, and since starts_with is true for equal strings, a duplicate fails
            // too.
            if (&code == &other) continue;
            // A code that begins another would be complete before the longer one could be. For
            // example 0011010 (7 digits) begins 001101011 (9 digits). Both loops run over the full
            // list, so each pair is tried in both directions.
            EXPECT_FALSE(other.starts_with(code)) << code << " begins " << other;
        }
    }
}

// Later sources win: defaults, then the settings file, then the flags in their order.
TEST_F(AppGameSettings, FileOverDefaultsAndFlagsOverFile) {
    // One row is one run: up to two files and some flags go in, and `expected` must then be found
    // in the described settings.
    struct Case {
        const char* name;
        const char* dataFolderFile;  // settings.json in the data folder; null: none
        const char* namedFile;       // passed with --settings; null: none
        std::vector<std::string> flags;
        const char* expected;  // a line of Describe()
    };
    const std::vector<Case> cases = {
        {"file over default",
         R"({"bannerPlacement": "2600002"})",
         nullptr,
         {},
         R"(bannerPlacement = "2600002")"},
        {"--set over file",
         R"({"bannerPlacement": "2600002"})",
         nullptr,
         {"--set", "bannerPlacement=2600003"},
         R"(bannerPlacement = "2600003")"},
        {"flag over file",
         R"({"adFillRate": 0.5})",
         nullptr,
         {"--ad-fill-rate", "0.25"},
         "adFillRate = 0.25"},
        {"file number", R"({"adLoadDelay": 3})", nullptr, {}, "adLoadDelay = 3"},
        {"later flag wins",
         nullptr,
         nullptr,
         {"--set=adLoadDelay=2", "--ad-load-delay", "0"},
         "adLoadDelay = 0"},
        {"--bucket then --set",
         nullptr,
         nullptr,
         {"--bucket", "file:///srv/b/", "--set", "bucketUrl="},
         R"(bucketUrl = "")"},
        {"named file replaces the data folder's",
         R"({"packageId": "org.from.folder"})",
         R"({"webSite": "https://named.example"})",
         {},
         R"(packageId = "com.varnelo.hueleaf")"},
        {"named file applies",
         nullptr,
         R"({"webSite": "https://named.example"})",
         {},
         R"(webSite = "https://named.example")"},
        {"flags over named file",
         nullptr,
         R"({"remoteConfigUrl": "file:///a.json"})",
         {"--remote-config", "https://rc.example/config.json"},
         R"(remoteConfigUrl = "https://rc.example/config.json")"},
        {"collector",
         nullptr,
         nullptr,
         {"--collector", "http://127.0.0.1:9/batch"},
         R"(analyticsCollectorUrl = "http://127.0.0.1:9/batch")"},
        {"pictures folder",
         nullptr,
         nullptr,
         {"--set", "picturesFolder=/tmp/test pictures"},
         R"(picturesFolder = "/tmp/test pictures")"},
        {"value holding '='",
         nullptr,
         nullptr,
         {"--set", "saveLibraryName=Lib, Version=2.0.0.0"},
         R"(saveLibraryName = "Lib, Version=2.0.0.0")"},
        {"simulated phone",
         R"({"safeAreaDevice": "Pixel3XL_LSR"})",
         nullptr,
         {},
         R"(safeAreaDevice = "Pixel3XL_LSR")"},
        {"picture budget",
         R"({"pictureWorkBudget": 2.5})",
         nullptr,
         {"--set", "pictureMemoryBudget=64"},
         "pictureWorkBudget = 2.5\npictureMemoryBudget = 64"},
    };
    for (const Case& c : cases) {
        // SetUp runs once for the whole table, so the folder is emptied by hand. Otherwise a row
        // with a null dataFolderFile would read the settings.json of the row before it.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::vector<std::string> args = c.flags;
        // Null means no file at all, which differs from an empty one. It must not reach Write
        // either, as a std::string cannot be made from a null pointer.
        if (c.dataFolderFile) Write("settings.json", c.dataFolderFile);
        if (c.namedFile) {
            // --settings comes last on the command line, yet "flags over named file" expects
            // --remote-config to win: flags beat the file wherever --settings stands among them.
            args.push_back("--settings");
            args.push_back(Write("named.json", c.namedFile));
        }
        const std::string described = Load(args).Describe();
        // Any part of the text matches, so `expected` has to be specific. The last row spans two
        // lines and therefore also fixes that pictureMemoryBudget directly follows
        // pictureWorkBudget.
        EXPECT_NE(described.find(c.expected), std::string::npos) << c.name << "\n" << described;
    }
}

// A bad file or a bad value is logged; the rest of the file still applies and nothing bad is kept.
TEST_F(AppGameSettings, BrokenFilesAreLoggedAndKeepTheDefaults) {
    struct Case {
        const char* name;
        const char* file;
        const char* logged;
        const char* expected;  // a line of Describe() afterwards
    };
    // A file that does not parse, or is not an object, is dropped whole: the good 2600002 in it is
    // lost and 2600001 stays. 1e400 falls in this group because it is beyond the range of a
    // double. In a file that does parse, just the bad key is dropped, so beside the unknown key
    // 2600002 applies. Touch codes that clash are the exception, being judged as a set: 11111111
    // gives way to 10100110.
    const std::vector<Case> cases = {
        {"not JSON", R"({"bannerPlacement": "2600002",)", "is not valid JSON (parse error at line 1",
         R"(bannerPlacement = "2600001")"},
        {"number out of range", R"({"bannerPlacement": "2600002", "adFillRate": 1e400})",
         "is not valid JSON (number overflow parsing '1e400')", R"(bannerPlacement = "2600001")"},
        {"not an object", R"(["bannerPlacement", "2600002"])", "is not a JSON object",
         R"(bannerPlacement = "2600001")"},
        {"empty", "", "is not valid JSON", R"(bannerPlacement = "2600001")"},
        {"unknown key", R"({"banerPlacement": "1", "bannerPlacement": "2600002"})",
         "unknown setting \"banerPlacement\"", R"(bannerPlacement = "2600002")"},
        {"wrong kind", R"({"adFillRate": "high", "adLoadDelay": 2})",
         "adFillRate wants a number, got a string", "adFillRate = 0.9"},
        {"out of range", R"({"adFillRate": 1.5})", "adFillRate wants a number from 0 to 1",
         "adFillRate = 0.9"},
        {"negative delay", R"({"adLoadDelay": -1})", "adLoadDelay wants a number", "adLoadDelay = 1.5"},
        {"not a URL", R"({"bucketUrl": "/srv/bucket"})", "bucketUrl wants", R"(bucketUrl = "")"},
        {"relative pictures folder", R"({"picturesFolder": "Pictures"})", "picturesFolder wants",
         R"(picturesFolder = "")"},
        {"insecure site", R"({"webSite": "http://varnelo.example"})", "webSite wants an https:// URL",
         R"(webSite = "https://varnelo.com")"},
        {"package id into a link", R"({"packageId": "com.x&evil=1"})", "packageId wants",
         R"(packageId = "com.varnelo.hueleaf")"},
        {"store link that is no link", R"({"storeAppLink": "--help "})", "storeAppLink wants",
         R"(storeAppLink = "market://details?id=")"},
        {"unknown phone", R"({"safeAreaDevice": "iphonex"})", "safeAreaDevice wants None, iPhoneX",
         R"(safeAreaDevice = "None")"},
        {"touch code of the wrong length", R"({"codeDebugToggle": "0101"})", "codeDebugToggle wants 8 digits",
         R"(codeDebugToggle = "01110001")"},
        {"touch code not binary", R"({"codeErrorWindow": "110010012"})", "codeErrorWindow wants 9 digits",
         R"(codeErrorWindow = "110010011")"},
        // Both valid on their own, but the first logo's code begins the error window's: all four
        // return to the built-in set.
        {"touch codes that clash", R"({"codeScreensaverLogo1": "11111111", "codeErrorWindow": "001101011"})",
         "the built-in touch codes are used", R"(codeScreensaverLogo1 = "10100110")"},
    };
    for (const Case& c : cases) {
        // Opening the file for writing truncates it, so the rows need no clean folder between
        // them.
        Write("settings.json", c.file);
        // Declared inside the loop so that a row cannot be satisfied by a message logged for an
        // earlier one.
        Log::ScopedCapture log;
        const GameSettings s = Load({});
        EXPECT_TRUE(log.Contains(c.logged)) << c.name;
        EXPECT_NE(s.Describe().find(c.expected), std::string::npos) << c.name << "\n" << s.Describe();
    }
    // "wrong kind" kept its good neighbour.
    Write("settings.json", R"({"adFillRate": "high", "adLoadDelay": 2})");
    // 2 differs from the default of 1.5, so it can only have come from the file.
    EXPECT_FLOAT_EQ(Load({}).adLoadDelaySeconds, 2.0f);

    // A named file that is missing is an error in the log, not a stop.
    Log::ScopedCapture log;
    // Parse accepts a path to nothing, as Load expects it to succeed; the missing file is noticed
    // at loading.
    const GameSettings s = Load({"--settings", (dir / "missing.json").string()});
    EXPECT_TRUE(log.Contains("missing.json not found"));
    EXPECT_EQ(s.ads.bannerPlacement, "2600001");

    // A folder where the file should be is said to be one, named or in the data folder.
    std::filesystem::create_directories(dir / "folder.json");
    // The file has to go first, as create_directories does not replace a regular file of the same
    // name.
    std::filesystem::remove(dir / "settings.json");
    std::filesystem::create_directories(dir / "settings.json");
    // The first pass names the folder with a flag; the second has no flags and meets the folder
    // called settings.json in the data folder.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--settings", (dir / "folder.json").string()},
          std::vector<std::string>{}}) {
        Log::ScopedCapture folder;
        EXPECT_EQ(Load(args).ads.bannerPlacement, "2600001");
        // The printed size tells the passes apart: 2 for the named folder, 0 for the data
        // folder's.
        EXPECT_TRUE(folder.Contains("is a folder, not a file")) << args.size();
    }
}

// The tests search for 987654, which stands at the first and the eleventh digit of the 20. A
// masked form that keeps just the last four, 3210, passes, while one that shows the start fails.
TEST_F(AppGameSettings, TrackerKeyIsNeverLoggedOrShown) {
    const std::string key = "98765432109876543210";
    Write("settings.json", R"({"trackerSdkKey": ")" + key + R"("})");
    Log::ScopedCapture log;
    const GameSettings s = Load({});
    EXPECT_EQ(s.ads.trackerSdkKey, key);
    EXPECT_EQ(s.Describe().find("987654"), std::string::npos);

    // A malformed key is refused without repeating it.
    Write("settings.json", R"({"trackerSdkKey": "1234567890abc"})");
    EXPECT_EQ(Load({}).ads.trackerSdkKey, "00000000000000000000");
    AppSettings app;
    std::string error;
    // The same bad key by flag: here the text that could leak it is the error handed back to the
    // caller, so that must name the rule and not the value.
    EXPECT_FALSE(AppSettings::Parse({"--set", "trackerSdkKey=1234567890abc"}, app, error));
    EXPECT_NE(error.find("20 decimal digits"), std::string::npos) << error;
    EXPECT_EQ(error.find("1234567890abc"), std::string::npos) << error;
    // The capture has been open since before the first load, so these lines cover the good key as
    // well as the refused one.
    for (const LogLine& line : log.Lines()) {
        EXPECT_EQ(line.text.find("987654"), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find("1234567890abc"), std::string::npos) << line.text;
    }
    // The usage text does print other defaults, such as the banner's 2600001, but not the key's.
    EXPECT_EQ(AppSettings::Usage().find("00000000000000000000"), std::string::npos);
}

TEST(AppFlags, BadSettingFlagsAreRefusedWithAMessage) {
    // Each row is a command line with one fault. "nan" has a row of its own because it compares
    // false with every bound, so a plain "less than 0" test would let it through. An empty value
    // is refused for bannerPlacement, although bucketUrl accepts one.
    const std::vector<std::vector<std::string>> bad = {
        {"--set", "noSuchSetting=1"},
        {"--set", "bannerPlacement"},
        {"--set", "=2600002"},
        {"--set", "bannerPlacement="},
        {"--ad-fill-rate", "1.5"},
        {"--ad-fill-rate", "often"},
        {"--ad-load-delay", "-0.5"},
        {"--ad-load-delay", "nan"},
        {"--remote-config", "ftp://x/config.json"},
        {"--collector", "127.0.0.1:9"},
        {"--bucket", "bucket"},
        {"--settings"},
    };
    for (const auto& args : bad) {
        AppSettings s;
        std::string error;
        // The "--settings" row has a single element, so args[1] is read only after a look at the
        // size.
        EXPECT_FALSE(AppSettings::Parse(args, s, error))
            << args[0] << " " << (args.size() > 1 ? args[1] : "");
        EXPECT_FALSE(error.empty()) << args[0];
        // A refused flag must leave nothing behind that a later load could apply.
        EXPECT_TRUE(s.settingOverrides.empty()) << args[0];
    }
}

TEST(AppFlags, HelpListsTheSettingFlagsAndEveryKey) {
    const std::string usage = AppSettings::Usage();
    // The list is kept by hand: a new setting is checked here only once its key is added. The last
    // entry, with its quotes, shows that the usage text gives default values too.
    for (const char* text : {"--settings",
                             "--set",
                             "--bucket",
                             "--remote-config",
                             "--collector",
                             "--ad-fill-rate",
                             "--ad-load-delay",
                             "bucketUrl",
                             "remoteConfigUrl",
                             "analyticsCollectorUrl",
                             "adFillRate",
                             "adLoadDelay",
                             "bannerPlacement",
                             "trackerSdkKey",
                             "saveLibraryName",
                             "picturesFolder",
                             "packageId",
                             "storeAppLink",
                             "storeWebPage",
                             "webSite",
                             "codeScreensaverLogo0",
                             "codeScreensaverLogo1",
                             "codeErrorWindow",
                             "codeDebugToggle",
                             "safeAreaDevice",
                             "pictureWorkBudget",
                             "pictureMemoryBudget",
                             "\"2600001\""}) {
        EXPECT_NE(usage.find(text), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace hueleaf
