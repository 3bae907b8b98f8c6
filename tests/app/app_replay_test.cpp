// Runs the real executable headless: replayed taps and gestures, screenshots read back, exit codes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "backends/sqlite/sqlite_preference_store.h"
#include "catalog/catalog_storage.h"
#include "catalog/file_manager.h"
#include "catalog/save_data.h"
#include "vector/png.h"

namespace hueleaf {
namespace {

namespace fs = std::filesystem;

struct Rgb {
    int r, g, b;
};

class RenderAppRun : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("hueleaf_app_run_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs hueleaf with `flags` (headless, fixed 0.05 s frames, its own data folder); the exit code.
    int Run(const std::string& flags, const std::string& env = "", bool headless = true) {
        const std::string command = env + " '" + HUELEAF_EXECUTABLE + "'" + (headless ? " --headless" : "") +
                                    " --fixed-dt 0.05 --data-dir '" + (dir / "data").string() + "' " + flags +
                                    " > '" + (dir / "log.txt").string() + "' 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Log() const {
        std::ifstream in(dir / "log.txt");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    Texture Png(const std::string& name) const {
        std::ifstream in(dir / name, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return DecodePng(bytes);
    }
    std::string File(const std::string& name) const { return (dir / name).string(); }
    // The sample leaf's drawing, with its progress in the data folder finished.
    std::string FinishedLeaf() const {
        storage->SetDataFolder(File("data"));
        fs::create_directories(File("data"));
        SaveData finished;
        finished.num = "local_leaf";
        finished.filledColors.assign(23, true);
        EXPECT_TRUE(FileManager::SaveState(*storage, finished, "local_leaf"));
        return std::string(HUELEAF_SOURCE_DIR) + "/assets/bucket/colorings/svg/leaf.svg";
    }

    fs::path dir;
    // The game's files as a run leaves them, read and written here between runs.
    std::shared_ptr<CatalogStorage> storage = std::make_shared<CatalogStorage>();
};

Rgb At(const Texture& t, int x, int yFromTop) {
    const uint8_t* p = t.Pixel(x, yFromTop);
    return {p[0], p[1], p[2]};
}
bool Near(Rgb a, Rgb b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) <= 12;
}
std::ostream& operator<<(std::ostream& os, Rgb c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// The sample leaf picture at 720 x 1280: its 2048-unit square spans 544 pixels from (88, 367),
// top-down. Its sky (#cdeefc) is the first palette colour, so it is highlighted at the start.
constexpr Rgb kSky{0xcd, 0xee, 0xfc};
int ScreenX(float drawingX) {
    return static_cast<int>(88 + drawingX * 544.0f / 2048.0f);
}
int ScreenY(float drawingY) {
    return static_cast<int>(367 + drawingY * 544.0f / 2048.0f);
}

TEST_F(RenderAppRun, TappedPartRevealsInsideItsCircleThenTakesItsColour) {
    const std::string picture = std::string(HUELEAF_SOURCE_DIR) + "/assets/bucket/colorings/svg/leaf.svg";
    const int tapX = ScreenX(300), tapY = ScreenY(300);  // the sky, top-left
    {
        // The sky stays selected once coloured, so the other parts keep their look.
        fs::create_directories(dir / "data");
        const auto store = SqlitePreferenceStore::OpenInFolder((dir / "data").string());
        ASSERT_NE(store, nullptr);
        store->SetInt("autoNextColorDisabled", 1);
    }
    {
        std::ofstream replay(File("tap.txt"));
        // After the set-up (a tap in its first second would wait for colouring to open).
        replay << "1.5 press " << tapX << " " << 1280 - tapY << "\n1.55 release " << tapX << " "
               << 1280 - tapY << "\n";
    }
    ASSERT_EQ(Run("--picture '" + picture + "' --replay '" + File("tap.txt") +
                  "' --screenshot '1.4:" + File("before.png") + "' --screenshot '1.65:" + File("during.png") +
                  "' --screenshot '3:" + File("after.png") + "' --quit-after 3.1"),
              0)
        << Log();
    const Texture before = Png("before.png"), during = Png("during.png"), after = Png("after.png");
    ASSERT_EQ(before.width, 720);
    ASSERT_EQ(before.height, 1280);

    const int farX = ScreenX(1950), farY = ScreenY(1700);  // the sky's far corner, beside the meadow
    const int sunX = ScreenX(1650), sunY = ScreenY(400);   // another part
    EXPECT_FALSE(Near(At(before, tapX, tapY), kSky)) << At(before, tapX, tapY);
    // Mid-reveal: the circle around the tap shows the colour, the rest of the part does not yet,
    // and no other part changes.
    EXPECT_TRUE(Near(At(during, tapX, tapY), kSky)) << At(during, tapX, tapY);
    EXPECT_FALSE(Near(At(during, farX, farY), kSky)) << At(during, farX, farY);
    EXPECT_TRUE(Near(At(during, farX, farY), At(before, farX, farY))) << At(during, farX, farY);
    EXPECT_TRUE(Near(At(during, sunX, sunY), At(before, sunX, sunY))) << At(during, sunX, sunY);
    // 0.9 s after the tap the whole part has its own colour.
    EXPECT_TRUE(Near(At(after, tapX, tapY), kSky)) << At(after, tapX, tapY);
    EXPECT_TRUE(Near(At(after, farX, farY), kSky)) << At(after, farX, farY);
    EXPECT_TRUE(Near(At(after, sunX, sunY), At(before, sunX, sunY))) << At(after, sunX, sunY);
}

// The picture's left and right edges on the screen row `yFromTop`: the first and last pixels that
// differ from the camera's background at the row's left end.
std::pair<int, int> PictureEdges(const Texture& t, int yFromTop) {
    const Rgb background = At(t, 0, yFromTop);
    int left = -1, right = -1;
    for (int x = 0; x < t.width; ++x)
        if (!Near(At(t, x, yFromTop), background)) {
            if (left < 0) left = x;
            right = x;
        }
    return {left, right};
}

// The key 3 chooses the sun's rays (the third palette colour); a stroke from the left ray to the
// right one colours both, passing over the sun (another colour), and leaves the camera where it
// was; the rays above and below stay white.
TEST_F(RenderAppRun, AReplayedStrokeColoursTheRaysItCrosses) {
    const std::string picture = std::string(HUELEAF_SOURCE_DIR) + "/assets/bucket/colorings/svg/leaf.svg";
    const int y = 1280 - ScreenY(400);
    std::ofstream(File("stroke.txt")) << "1.3 key 51\n"  // '3'
                                      << "1.5 press " << ScreenX(1320) << " " << y << "\n1.55 move 500 " << y
                                      << "\n1.6 move 560 " << y << "\n1.65 move " << ScreenX(1980) << " " << y
                                      << "\n1.7 release " << ScreenX(1980) << " " << y << "\n";
    ASSERT_EQ(Run("--picture '" + picture + "' --replay '" + File("stroke.txt") + "' --screenshot '1.45:" +
                  File("before.png") + "' --screenshot '3:" + File("after.png") + "' --quit-after 3.1"),
              0)
        << Log();
    const Texture before = Png("before.png"), after = Png("after.png");
    constexpr Rgb kRay{0xff, 0xb6, 0x27};
    const int left = ScreenX(1305), right = ScreenX(1995), top = ScreenY(60), bottom = ScreenY(740);
    const int rayRow = ScreenY(400), rayColumn = ScreenX(1650);
    EXPECT_FALSE(Near(At(before, left, rayRow), kRay)) << At(before, left, rayRow);
    EXPECT_TRUE(Near(At(after, left, rayRow), kRay)) << At(after, left, rayRow);
    EXPECT_TRUE(Near(At(after, right, rayRow), kRay)) << At(after, right, rayRow);
    EXPECT_TRUE(Near(At(after, rayColumn, top), At(before, rayColumn, top))) << At(after, rayColumn, top);
    EXPECT_TRUE(Near(At(after, rayColumn, bottom), At(before, rayColumn, bottom)))
        << At(after, rayColumn, bottom);
    EXPECT_TRUE(Near(At(after, rayColumn, rayRow), At(before, rayColumn, rayRow))) << "the sun stays white";
    const auto [leftEdge0, rightEdge0] = PictureEdges(before, 640);
    const auto [leftEdge1, rightEdge1] = PictureEdges(after, 640);
    EXPECT_EQ(leftEdge1, leftEdge0) << "the camera stayed";
    EXPECT_EQ(rightEdge1, rightEdge0);
}

// A finished picture shared from its finished page: the share sheet covers the frame and takes the
// replayed taps (the game below sees none), saves the picture into the pictures folder set by the
// settings, and the share, once closed, earns the picture's hint (the bundled remote config
// switches it on): the plain share button replaces the one with the hint.
TEST_F(RenderAppRun, AFinishedPictureIsSavedThroughTheShareSheet) {
    const std::string picture = FinishedLeaf();
    // The finished page's share button is 360 x 96 at 300 units above the bottom, centred; the
    // sheet's first target is 365 pixels above the bottom at 720 x 1280. Escape closes the sheet,
    // then the window that tells of the hint.
    std::ofstream(File("share.txt")) << "1.0 press 360 345\n1.05 release 360 345\n"
                                        "2.0 press 360 365\n2.05 release 360 365\n"
                                        "3.0 key Escape\n3.2 key Escape\n";
    ASSERT_EQ(Run("--picture '" + picture + "' --ad-fill-rate 0 --set 'picturesFolder=" + File("pictures") +
                  "' --replay '" + File("share.txt") + "' --screenshot '0.9:" + File("page.png") +
                  "' --screenshot '1.5:" + File("sheet.png") + "' --screenshot '3.5:" + File("after.png") +
                  "' --quit-after 3.6"),
              0)
        << Log();
    std::vector<std::string> saved;
    for (const auto& entry : fs::directory_iterator(File("pictures")))
        saved.push_back(entry.path().filename());
    ASSERT_EQ(saved.size(), 1u) << Log();
    EXPECT_TRUE(saved[0].starts_with("Hueleaf-") && saved[0].ends_with(".png")) << saved[0];
    EXPECT_GT(Png("pictures/" + saved[0]).width, 100) << "the coloured picture, as a PNG";
    EXPECT_NE(Log().find("SHARE RESULT : Shared"), std::string::npos) << Log();
    EXPECT_EQ(Log().find("already showing"), std::string::npos) << "the game got a tap meant for the sheet";

    const Texture page = Png("page.png"), sheet = Png("sheet.png"), after = Png("after.png");
    ASSERT_EQ(sheet.width, 720);
    EXPECT_TRUE(Near(At(sheet, 40, 1240), {250, 247, 242})) << "the sheet's panel: " << At(sheet, 40, 1240);
    EXPECT_TRUE(Near(At(sheet, 360, 20), Rgb{At(page, 360, 20).r * 45 / 100, At(page, 360, 20).g * 45 / 100,
                                             At(page, 360, 20).b * 45 / 100}))
        << "the game dimmed above it: " << At(sheet, 360, 20);
    // Where the hint badge sat over the share button's corner, the plain button shows its green.
    EXPECT_TRUE(Near(At(page, 482, 890), {255, 255, 255})) << "the badge: " << At(page, 482, 890);
    EXPECT_TRUE(Near(At(after, 482, 890), {77, 176, 79}))
        << "the share button was swapped: " << At(after, 482, 890);
}

// "Видео" on the finished page plays the timelapse in its window, white first and coloured at the
// end, and its "Поделиться" hands the animated PNG to the share sheet, which saves it.
TEST_F(RenderAppRun, TheFinishedPagesVideoPlaysAndIsSavedAsAnAnimatedPng) {
    const std::string picture = FinishedLeaf();
    ASSERT_TRUE(
        FileManager::SaveColorOrder(*storage, {22, 21, 20, 2, 4, 6, 8, 10, 12, 14, 19}, "local_leaf"));
    // "Видео" is 200 x 80, 24 units from the right and 40 from the top; the window's "Поделиться"
    // lies 310 pixels above the bottom at 720 x 1280, the sheet's first target (save) at 365.
    std::ofstream(File("video.txt")) << "1.0 press 596 1200\n1.05 release 596 1200\n"
                                        "11.0 press 360 310\n11.05 release 360 310\n"
                                        "12.0 press 360 365\n12.05 release 360 365\n";
    ASSERT_EQ(Run("--picture '" + picture + "' --ad-fill-rate 0 --set 'picturesFolder=" + File("pictures") +
                  "' --replay '" + File("video.txt") + "' --screenshot '0.9:" + File("page.png") +
                  "' --screenshot '1.3:" + File("first.png") + "' --screenshot '10.5:" + File("last.png") +
                  "' --quit-after 12.5"),
              0)
        << Log();
    // The white picture, then one frame for each of the leaf's ten colourable parts.
    EXPECT_NE(Log().find("Timelapse: 11 frames"), std::string::npos) << Log();
    // The sun, top right in the window's screen: white in the first frame, yellow in the last as on
    // the page.
    const Texture page = Png("page.png"), first = Png("first.png"), last = Png("last.png");
    ASSERT_EQ(first.width, 720);
    const Rgb sun = At(page, 526, 286);
    EXPECT_TRUE(Near(At(first, 507, 485), {255, 255, 255})) << "the first frame: " << At(first, 507, 485);
    EXPECT_TRUE(Near(At(last, 507, 485), sun)) << "the last frame: " << At(last, 507, 485) << " for " << sun;

    std::vector<std::string> saved;
    for (const auto& entry : fs::directory_iterator(File("pictures")))
        saved.push_back(entry.path().filename());
    ASSERT_EQ(saved.size(), 1u) << Log();
    std::ifstream in(File("pictures/" + saved[0]), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(bytes.find("acTL"), std::string::npos) << "an animated PNG";
    EXPECT_NE(bytes.find("fdAT"), std::string::npos);
    const std::optional<Texture> still =
        TryDecodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_TRUE(still);
    EXPECT_EQ(std::max(still->width, still->height), 720);
}

// A replayed mouse drag from beside the picture moves it with the pointer, a wheel notch zooms it
// in around the pointer and a two-finger pinch zooms it out around the fingers' midpoint.
TEST_F(RenderAppRun, ReplayedDragWheelAndPinchMoveAndZoomThePicture) {
    const std::string picture = std::string(HUELEAF_SOURCE_DIR) + "/assets/bucket/colorings/svg/leaf.svg";
    std::ofstream(File("gestures.txt")) << "1.5 press 40 640\n1.55 move 65 640\n1.6 move 90 640\n"
                                           "1.65 release 90 640\n"            // 50 pixels to the right
                                           "1.9 move 500 640\n2.0 wheel 1\n"  // 2400 -> 2200 about x 500
                                           "2.5 touch-down 1 240 640\n2.5 touch-down 2 400 640\n"
                                           "2.55 touch-move 1 260 640\n2.55 touch-move 2 380 640\n"
                                           "2.6 touch-up 1 260 640\n2.6 touch-up 2 380 640\n";
    ASSERT_EQ(Run("--picture '" + picture + "' --replay '" + File("gestures.txt") +
                  "' --screenshot '1.4:" + File("still.png") + "' --screenshot '1.8:" + File("dragged.png") +
                  "' --screenshot '2.2:" + File("wheeled.png") +
                  "' --screenshot '2.8:" + File("pinched.png") + "' --quit-after 2.9"),
              0)
        << Log();
    const int row = 640;  // the screen's middle row, through the sky at both edges
    const auto [left0, right0] = PictureEdges(Png("still.png"), row);
    const auto [left1, right1] = PictureEdges(Png("dragged.png"), row);
    const auto [left2, right2] = PictureEdges(Png("wheeled.png"), row);
    const auto [left3, right3] = PictureEdges(Png("pinched.png"), row);
    // At the overview size 2400 the 2048-unit square and its outline (5 units outside) span
    // 2058 x 640 / 2400 = 549 pixels around the middle.
    ASSERT_NEAR(right0 - left0, 549, 2);
    ASSERT_NEAR((left0 + right0) / 2.0f, 360.0f, 1.5f);
    EXPECT_NEAR(left1 - left0, 50, 1);
    EXPECT_NEAR(right1 - right0, 50, 1);
    // Zooming about a point scales every distance from it by the old size / the new.
    auto scaled = [](int x, float around, float factor) {
        return around + (static_cast<float>(x) - around) * factor;
    };
    EXPECT_NEAR(left2, scaled(left1, 500, 2400.0f / 2200.0f), 2);
    EXPECT_NEAR(right2, scaled(right1, 500, 2400.0f / 2200.0f), 2);
    // The fingers 160 pixels apart around x 320, then 120: the size grows by 40 x 2200 / 400 to
    // 2420, held just inside the farthest zoom, 2400.
    EXPECT_NEAR(left3, scaled(left2, 320, 2200.0f / 2400.0f), 2);
    EXPECT_NEAR(right3, scaled(right2, 320, 2200.0f / 2400.0f), 2);
}

TEST_F(RenderAppRun, AReplayedContextLossLeavesTheFramesAsTheyWere) {
    const std::string picture = std::string(HUELEAF_SOURCE_DIR) + "/assets/bucket/colorings/svg/leaf.svg";
    // The same wheel, with the GPU context lost on a still picture and in the zoom.
    const std::string input = "1.9 move 500 640\n2.0 wheel 1\n";
    std::ofstream(File("plain.txt")) << input;
    std::ofstream(File("lost.txt")) << input << "1.5 context-loss\n2.05 context-loss\n";
    for (const std::string run : {"plain", "lost"}) {
        fs::remove_all(File("data"));  // both from the same start
        ASSERT_EQ(Run("--picture '" + picture + "' --replay '" + File(run + ".txt") +
                      "' --screenshot '1.7:" + File(run + "_still.png") +
                      "' --screenshot '2.1:" + File(run + "_zoom.png") + "' --quit-after 2.2"),
                  0)
            << Log();
    }
    EXPECT_NE(Log().find("a new GL context"), std::string::npos) << Log();
    for (const std::string shot : {"_still.png", "_zoom.png"}) {
        const Texture plain = Png("plain" + shot), lost = Png("lost" + shot);
        ASSERT_GT(plain.width, 0) << shot;
        EXPECT_EQ(lost.width, plain.width) << shot;
        EXPECT_TRUE(lost.rgba == plain.rgba) << shot;
    }
}

TEST_F(RenderAppRun, ExitCodesTellFailures) {
    struct Case {
        std::string flags;
        int code;
        std::string logged;
        std::string env = "";
    };
    const std::vector<Case> cases = {
        {"--quit-after 0.2", 0, ""},
        {"--help", 0, "--screenshot"},
        {"--window 12", 2, "--window wants"},
        // A screenshot after the quit is not taken: reported, not passed over.
        {"--quit-after 0.2 --screenshot '5:" + File("late.png") + "'", 1, "before 5.000 s"},
        // A replayed quit ends the run like a closed window.
        {"--replay '" + File("quit.txt") + "'", 0, ""},
        // No GPU: the game still runs headless, but a screenshot cannot be made.
        {"--quit-after 0.2", 0, "no GPU", "__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent.json"},
        {"--quit-after 0.2 --screenshot '0.1:" + File("none.png") + "'", 1, "nothing was drawn",
         "__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent.json"},
    };
    std::ofstream(File("quit.txt")) << "0.3 quit\n";
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.flags, c.env), c.code) << c.flags << "\n" << Log();
        EXPECT_NE(Log().find(c.logged), std::string::npos) << c.flags << "\n" << Log();
    }
    // A window to be seen with no display (the tests' video driver is SDL's offscreen one) is an
    // error that names the way out, not an invisible game that runs on.
    EXPECT_EQ(Run("--quit-after 0.2", "", /*headless=*/false), 1) << Log();
    EXPECT_NE(Log().find("no display to show a window on"), std::string::npos) << Log();
    EXPECT_NE(Log().find("--headless"), std::string::npos) << Log();
}

}  // namespace
}  // namespace hueleaf
