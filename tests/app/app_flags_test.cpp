/*
 * Checks the two texts that steer a run: the command line and the replay script.
 * AppSettings::Parse fills a settings object from a list of arguments, and Replay::Parse turns
 * lines of "time event values" into events sorted by time, which TakeDue then hands out as the
 * clock advances. The two treat bad input differently: a bad argument fails the whole parse with a
 * message, while a bad replay line is logged and skipped. The tests feed both parsers strings held
 * in memory, so no window or script file is needed.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include "app/app_settings.h"
#include "app/replay.h"
#include "platform/log.h"

namespace hueleaf {
namespace {

// A value may be the next argument or follow "=". The list mixes the two forms, and --screenshot
// appears once in each.
TEST(RenderAppFlags, ReadsEveryFlagInBothSpellings) {
    AppSettings s;
    std::string error;
    ASSERT_TRUE(AppSettings::Parse({"--headless",
                                    "--window",
                                    "480x800",
                                    "--replay=r.txt",
                                    "--screenshot",
                                    "0.5:a.png",
                                    "--screenshot=2:out/b.png",
                                    "--fixed-dt",
                                    "0.02",
                                    "--quit-after=3",
                                    "--stats-every=2.5",
                                    "--data-dir",
                                    "/tmp/d",
                                    "--seed",
                                    "42",
                                    "--editor",
                                    "--offline",
                                    "--bucket",
                                    "file:///srv/bucket/",
                                    "--picture",
                                    "leaf.svg",
                                    "--assets-dir",
                                    "/opt/hueleaf/share/hueleaf",
                                    "--fullscreen",
                                    "--verbose",
                                    "-h",
                                    "--version"},
                                   s, error))
        << error;
    EXPECT_TRUE(s.headless);
    EXPECT_EQ(s.windowWidth, 480);
    EXPECT_EQ(s.windowHeight, 800);
    EXPECT_EQ(s.replayFile, "r.txt");
    EXPECT_FLOAT_EQ(s.statsEvery, 2.5f);
    // Repeating --screenshot adds to the list in the order given, and each value splits into time
    // and path: "2:out/b.png" is second. The size is asserted because the indexing below would
    // otherwise run past the end.
    ASSERT_EQ(s.screenshots.size(), 2u);
    EXPECT_FLOAT_EQ(s.screenshots[0].time, 0.5f);
    EXPECT_EQ(s.screenshots[0].path, "a.png");
    EXPECT_EQ(s.screenshots[1].path, "out/b.png");
    EXPECT_FLOAT_EQ(s.fixedDt, 0.02f);
    EXPECT_FLOAT_EQ(s.quitAfter, 3.0f);
    EXPECT_EQ(s.dataDir, "/tmp/d");
    EXPECT_EQ(s.seed, 42u);
    EXPECT_TRUE(s.editor);
    EXPECT_TRUE(s.offline);
    EXPECT_EQ(s.bucketUrl, "file:///srv/bucket/");
    EXPECT_EQ(s.picture, "leaf.svg");
    EXPECT_EQ(s.assetsDir, "/opt/hueleaf/share/hueleaf");
    EXPECT_TRUE(s.fullscreen);
    EXPECT_TRUE(s.verbose);
    EXPECT_TRUE(s.help);
    EXPECT_TRUE(s.version);

    AppSettings defaults;
    // No arguments at all is a valid command line and leaves the defaults in place.
    ASSERT_TRUE(AppSettings::Parse(std::vector<std::string>{}, defaults, error));
    EXPECT_EQ(defaults.windowWidth, 720);
    EXPECT_EQ(defaults.windowHeight, 1280);
    // The seed is optional, so "not given" stays distinct from a seed of 0.
    EXPECT_FALSE(defaults.seed.has_value());
}

TEST(RenderAppFlags, RejectsBadValuesWithAMessage) {
    // Each row is one command line with one fault: an unknown flag, a malformed or out-of-range
    // value, a missing value, or a value given to a switch. "0x100" has the form of a size but a
    // width of 0, and 99999999999 is above 4294967295, the largest 32-bit unsigned number.
    const std::vector<std::vector<std::string>> bad = {
        {"--frobnicate"},
        {"--window", "720"},
        {"--window", "0x100"},
        {"--window", "720x1280x3"},
        {"--screenshot", "a.png"},
        {"--screenshot", "-1:a.png"},
        {"--screenshot", "1:"},
        {"--fixed-dt", "0"},
        {"--fixed-dt", "fast"},
        {"--fixed-dt", "1e-30"},  // game time would never advance
        {"--fixed-dt", "0.00009"},
        {"--fixed-dt", "nan"},
        {"--quit-after", "-2"},
        {"--stats-every", "0"},
        {"--seed", "-1"},
        {"--seed", "99999999999"},
        {"--replay"},
        {"--headless=yes"},
        {"-h=1"},
        {"-v"},
        {"--assets-dir"},
    };
    // Settings and message are fresh for each row, so an error left by an earlier row cannot
    // satisfy the check.
    for (const auto& args : bad) {
        AppSettings s;
        std::string error;
        EXPECT_FALSE(AppSettings::Parse(args, s, error)) << args[0];
        EXPECT_FALSE(error.empty()) << args[0];
    }
}

TEST(RenderAppFlags, HelpListsEveryFlag) {
    const std::string usage = AppSettings::Usage();
    // The list is kept by hand, so a new flag is covered only once it is added here. "-h, --help"
    // and "Exit status:" are pieces of the help text rather than flags.
    for (const char* flag : {"--help",     "--headless",   "--window",      "--replay",     "--screenshot",
                             "--fixed-dt", "--quit-after", "--stats-every", "--data-dir",   "--seed",
                             "--editor",   "--offline",    "--bucket",      "--picture",    "-h, --help",
                             "--version",  "--verbose",    "--fullscreen",  "--assets-dir", "Exit status:"}) {
        EXPECT_NE(usage.find(flag), std::string::npos) << flag;
    }
}

TEST(RenderReplay, ReadsEveryEventKindInTimeOrder) {
    // The wheel line stands seventh in the script but has the earliest time, 0.2, so it must come
    // out at index 0 and push the six before it down by one.
    const Replay replay = Replay::Parse(R"(# a tap, a drag and the rest
0.5 press 360 640
0.55 move 380 650.5   # trailing comment
0.6 release 380 650
1.0 touch-down 2 10 20
1.1 touch-move 2 12 24
1.2 touch-up 2 12 24
0.2 wheel -1.5
2.0 key Escape
2.0 key 32
3 quit
)");
    using Type = InputEvent::Type;
    const std::vector<TimedEvent>& e = replay.events();
    ASSERT_EQ(e.size(), 10u);
    EXPECT_EQ(e[0].event.type, Type::Wheel);  // sorted by time
    EXPECT_FLOAT_EQ(e[0].event.wheel, -1.5f);
    EXPECT_EQ(e[1].event.type, Type::PointerDown);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(e[1].event.position, (Vector2{360, 640}));
    EXPECT_EQ(e[2].event.type, Type::PointerMove);
    EXPECT_FLOAT_EQ(e[2].event.position.y, 650.5f);
    EXPECT_EQ(e[3].event.type, Type::PointerUp);
    EXPECT_EQ(e[4].event.type, Type::TouchDown);
    EXPECT_EQ(e[4].event.touchId, 2);
    EXPECT_EQ(e[5].event.type, Type::TouchMove);
    EXPECT_EQ(e[6].event.type, Type::TouchUp);
    EXPECT_EQ(e[7].event.key, Key::Escape);  // equal times keep file order
    EXPECT_EQ(e[8].event.key, Key::Space);
    EXPECT_EQ(e[9].event.type, Type::Quit);
}

TEST(RenderReplay, KeysBySdlNameOrKeycodeBecomeTheGamesKeys) {
    // 1073742094 is 2^30 + 270, SDL's keycode for the AC Back scancode.
    const struct {
        const char* text;
        Key key;
    } cases[] = {
        {"Escape", Key::Escape},
        {"AC Back", Key::Back},  // a name with a space
        {"ac back   ", Key::Back},
        {"27", Key::Escape},  // keycode numbers
        {"1073742094", Key::Back},
        {"Return", Key::Return},
        {"q", Key::Q},
        {"55", Key::Digit7},  // '7'
        {"7", Key::Unknown},  // a number is always a keycode, never the digit's name
        {"Up", Key::Up},
        {"F12", Key::F12},
        {"=", Key::Plus},  // the + key without Shift
        {"Keypad +", Key::Plus},
        {"-", Key::Minus},
        {"Keypad -", Key::Minus},
        {"Shift+Tab", Key::BackTab},
        {"Tab", Key::Tab},
        {"Left Shift", Key::Unknown},  // SDL's, with no name in the game: delivered as unknown
    };
    for (const auto& c : cases) {
        // The comment after the key shows that a name with spaces ends before "#", with trailing
        // blanks dropped.
        const Replay replay = Replay::Parse(std::string("1 key ") + c.text + "  # comment\n");
        ASSERT_EQ(replay.events().size(), 1u) << c.text;
        EXPECT_EQ(replay.events()[0].event.type, InputEvent::Type::KeyDown) << c.text;
        EXPECT_EQ(replay.events()[0].event.key, c.key) << c.text;
    }
}

TEST(RenderReplay, SkipsUnreadableLinesNamingThem) {
    Log::ScopedCapture log;
    const Replay replay = Replay::Parse(
        "0.1 press 1 2\nsoon press 1 2\n0.2 jump\n0.3 press 1\n0.4 quit now\n"
        "0.5 key NoSuchKey\n-1 quit\n0.6 release 1 2\n",
        "taps.txt");
    EXPECT_EQ(replay.events().size(), 2u);
    for (int line = 2; line <= 7; ++line)
        EXPECT_TRUE(log.Contains("taps.txt:" + std::to_string(line) + ":")) << line;
}

TEST(RenderReplay, DeliversEachEventOnceAtOrAfterItsTime) {
    Replay replay = Replay::Parse("0.5 press 1 1\n0.5 release 1 1\n1.0 quit\n");
    std::vector<InputEvent> got;
    // TakeDue appends to the vector without clearing it, so the sizes below are running totals: 0,
    // 2, 2, 3. An event is due at exactly its own time, and one passed over by a long step still
    // arrives, as the quit at 1.0 does at 5.0.
    replay.TakeDue(0.49f, got);
    EXPECT_TRUE(got.empty());
    replay.TakeDue(0.5f, got);
    EXPECT_EQ(got.size(), 2u);
    replay.TakeDue(0.9f, got);
    EXPECT_EQ(got.size(), 2u);
    replay.TakeDue(5.0f, got);
    EXPECT_EQ(got.size(), 3u);
    EXPECT_TRUE(replay.Finished());

    Log::ScopedCapture log;
    // A file that cannot be read gives a replay with nothing left to deliver, plus a log line.
    EXPECT_TRUE(Replay::Load("/nonexistent/replay.txt").Finished());
    EXPECT_TRUE(log.Contains("cannot read"));
}

}  // namespace
}  // namespace hueleaf
