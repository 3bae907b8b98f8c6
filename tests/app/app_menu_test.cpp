// The menu on the real executable, headless, from a first start with an empty data folder: the
// terms window, the menu with the first category's tabs and thumbnails, a picture opened from the
// grid and coloured, its new thumbnail back in the menu; a locked premium picture unlocked by the
// desktop rewarded video. Once from the bundled bucket, once from the same bucket served over
// HTTP on 127.0.0.1. Frames are read back from screenshots; positions are in pixels of the
// 720 x 1280 window, origin bottom-left (replays) or top-left (screenshots).
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "backends/sqlite/sqlite_preference_store.h"
#include "bucket_server.h"
#include "catalog/catalog_records.h"
#include "catalog/catalog_storage.h"
#include "catalog/picture_loader.h"
#include "catalog/save_manager.h"
#include "coloring/coloring_layout.h"
#include "folder_test.h"
#include "scenes/menu_scene.h"
#include "vector/png.h"

namespace hueleaf {
namespace {

const std::string kBucket = std::string(HUELEAF_SOURCE_DIR) + "/assets/bucket";
constexpr int kHeight = 1280;

// The grid's cells at 720 x 1280: two columns below the header and the tabs.
struct Cell {
    int left, top, size;
};
Cell GridCell(int index) {
    const float size = (720.0f - 2 * MenuLayout::kPadding - MenuLayout::kSpacing) / 2.0f;
    const float top = MenuLayout::kHeaderHeight + MenuLayout::kTabsHeight + 8.0f;
    const int column = index % 2, row = index / 2;
    return {static_cast<int>(MenuLayout::kPadding + column * (size + MenuLayout::kSpacing)),
            static_cast<int>(top + row * (size + MenuLayout::kSpacing)), static_cast<int>(size)};
}
// A replay point (origin bottom-left) at the centre of a cell, `dy` pixels lower on the screen.
std::string TapCell(int index, int dy = 0) {
    const Cell c = GridCell(index);
    return std::to_string(c.left + c.size / 2) + " " + std::to_string(kHeight - (c.top + c.size / 2 + dy));
}

struct Rgb {
    int r, g, b;
};
Rgb At(const Texture& t, int x, int top) {
    const uint8_t* p = t.Pixel(x, top);
    return {p[0], p[1], p[2]};
}
std::ostream& operator<<(std::ostream& out, Rgb p) {
    return out << "(" << p.r << ", " << p.g << ", " << p.b << ")";
}
bool Near(Rgb a, Color c, float tolerance = 24.0f) {
    return std::abs(a.r - c.r * 255.0f) + std::abs(a.g - c.g * 255.0f) + std::abs(a.b - c.b * 255.0f) <=
           tolerance;
}
// Pixels of a cell's thumbnail (inside its card) for which `match` holds.
int CountIn(const Texture& t, int cell, const std::function<bool(Rgb)>& match) {
    const Cell c = GridCell(cell);
    int n = 0;
    for (int y = c.top + 16; y < c.top + c.size - 16; ++y)
        for (int x = c.left + 16; x < c.left + c.size - 16; ++x) n += match(At(t, x, y)) ? 1 : 0;
    return n;
}

class AppMenu : public FolderTest {
  protected:
    void SetUp() override {
        FolderTest::SetUp();
        std::filesystem::create_directories(dir / "data");
        for (const ColoringItemData& entry : BucketEntries(kBucket)) {
            ids.push_back(entry.id);
            const std::vector<std::string> names = SplitCategories(entry.category);
            if (std::find(names.begin(), names.end(), "Природа") != names.end()) nature.push_back(entry);
        }
        // The leaf's palette: its first colour is selected when it opens.
        PictureLoadResult leaf = LoadPicture(ReadFile(kBucket + "/colorings/svg/leaf.svg"));
        ASSERT_TRUE(leaf.ok());
        for (const Geometry& g : leaf.TakeGeometries()) {
            const Color c = g.PaletteColor();
            if (c.Equals(Color::Black()) || c.Equals(Color::White())) continue;
            if (palette.empty() || !palette.back().ExactlyEquals(c)) palette.push_back(c);
        }
        ASSERT_GE(palette.size(), 2u);
        ASSERT_FALSE(nature.empty());
    }

    void TearDown() override {
        if (!HasFailure()) FolderTest::TearDown();  // a failed run leaves its screenshots to look at
    }

    static std::string ReadFile(const std::string& path) { return ReadWholeFile(path); }
    // Runs the game headless on a fixed step with `replay` (lines of "TIME EVENT X Y") and the flags.
    int Run(const std::string& replay, const std::string& flags) {
        const std::string file = Write("replay.txt", replay);
        const std::string command = "SDL_VIDEODRIVER=offscreen '" + std::string(HUELEAF_EXECUTABLE) +
                                    "' --headless --fixed-dt 0.05 --seed 7 --data-dir '" +
                                    (dir / "data").string() + "' --replay '" + file + "' " + flags + " > '" +
                                    (dir / "log.txt").string() + "' 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    Texture Png(const std::string& name) const {
        const std::string bytes = Read(name);
        return DecodePng(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
    std::string Shot(float t, const std::string& name) const {
        return " --screenshot " + std::to_string(t) + ":'" + (dir / name).string() + "'";
    }
    bool Unlocked(const std::string& id) const {
        std::shared_ptr<IPreferenceStore> prefs =
            SqlitePreferenceStore::OpenInFolder((dir / "data").string());
        storage->SetStore(prefs);
        const bool unlocked = prefs && SaveManager::IsImageUnlocked(*storage, id);
        storage->SetStore(nullptr);
        return unlocked;
    }

    // The first start: the terms, the menu, the leaf opened, its sky and sun coloured, back to the
    // menu. Checks every screen on the way.
    void PlayFirstStart(const std::string& bucketFlags) {
        std::ostringstream replay;
        auto tap = [&](float t, const std::string& at) {
            replay << t << " press " << at << "\n" << t + 0.05f << " release " << at << "\n";
        };
        tap(1.0f, "360 480");   // the terms window's accept button
        tap(2.6f, TapCell(0));  // the leaf, the first picture of the first category
        // The colouring scene starts at about 2.7 s; its palette is in by 1.5 s after.
        tap(4.4f, "168 833");  // the sky (its colour is selected at the start)
        // The yellow palette button, first in the row once the sky's has shrunk away.
        tap(6.0f, std::to_string(static_cast<int>(24.0f + ColoringLayout::kButtonSize * 0.5f)) + " " +
                      std::to_string(static_cast<int>(ColoringLayout::kPaletteHeight * 0.5f)));
        tap(6.4f, "526 807");  // the sun
        const float backX = 24.0f + ColoringLayout::kTopButton * 0.5f;
        tap(7.4f, std::to_string(static_cast<int>(backX)) + " " +
                      std::to_string(static_cast<int>(kHeight - ColoringLayout::kTopBarHeight * 0.5f)));
        ASSERT_EQ(Run(replay.str(), bucketFlags + " --ad-fill-rate 0" + Shot(0.6f, "terms.png") +
                                        Shot(2.4f, "menu.png") + Shot(7.2f, "coloring.png") +
                                        Shot(8.9f, "back.png") + " --quit-after 9.0"),
                  0)
            << Read("log.txt");

        // The terms over the dimmed menu: the white panel and its green accept button.
        const Texture terms = Png("terms.png");
        ASSERT_EQ(terms.width, 720);
        EXPECT_TRUE(Near(At(terms, 150, kHeight - 480), Color{0.42f, 0.64f, 0.33f, 1.0f}, 40.0f))
            << "the accept button " << At(terms, 150, kHeight - 480);
        EXPECT_TRUE(Near(At(terms, 150, 900), Color::White())) << "the window's panel";

        // The menu: the first category's tab selected (green), the others pale; a grid of white
        // thumbnails with their black outlines; the premium flower's lock mark.
        const Texture menu = Png("menu.png");
        const Color green{0.42f, 0.64f, 0.33f, 1.0f}, pale{0.875f, 0.910f, 0.847f, 1.0f};
        const int tabsY = static_cast<int>(MenuLayout::kHeaderHeight + MenuLayout::kTabsHeight / 2 - 20);
        EXPECT_TRUE(Near(At(menu, 34, tabsY), green)) << "the selected tab";
        EXPECT_TRUE(Near(At(menu, 600, tabsY), pale)) << "the last tab " << At(menu, 600, tabsY);
        auto dark = [](Rgb p) { return p.r + p.g + p.b < 150; };
        auto white = [](Rgb p) { return p.r + p.g + p.b > 720; };
        const size_t shown = std::min<size_t>(nature.size(), 6);
        for (size_t i = 0; i < shown; ++i) {
            SCOPED_TRACE(nature[i].id);
            const int area = GridCell(static_cast<int>(i)).size - 32;
            EXPECT_GT(CountIn(menu, static_cast<int>(i), white), area * area / 2) << "a white picture";
            EXPECT_GT(CountIn(menu, static_cast<int>(i), dark), 300) << "its outlines";
        }
        const Color sky = palette[0];
        auto skyColoured = [&](Rgb p) { return Near(p, sky); };
        EXPECT_LT(CountIn(menu, 0, skyColoured), 50) << "the leaf is not coloured yet";

        // The colouring scene on the leaf with its sky coloured.
        const Texture coloring = Png("coloring.png");
        EXPECT_TRUE(Near(At(coloring, 168, kHeight - 833), sky)) << "the sky in its colour";
        const Color sun = palette[1];
        EXPECT_TRUE(Near(At(coloring, 526, kHeight - 807), sun))
            << "the sun " << At(coloring, 526, kHeight - 807);

        // Back in the menu, on the same category: the leaf's thumbnail now has its sky in colour.
        const Texture back = Png("back.png");
        // The leaf, begun, is listed to continue in a tab before the catalog's.
        EXPECT_TRUE(Near(At(back, 34, tabsY), pale)) << "the tab to continue " << At(back, 34, tabsY);
        int selected = -1;
        for (int x = 0; x < back.width && selected < 0; ++x)
            if (Near(At(back, x, tabsY), green)) selected = x;
        EXPECT_GT(selected, 200) << "the same tab, second now";
        EXPECT_GT(CountIn(back, 0, skyColoured), 2000) << "the new thumbnail shows the sky";
        EXPECT_GT(CountIn(back, 0, [&](Rgb p) { return Near(p, sun); }), 200) << "and the sun";
        EXPECT_LT(CountIn(back, 1, skyColoured), 50) << "the next picture is still white";
    }

    std::vector<std::string> ids;
    std::vector<ColoringItemData> nature;  // the first category's pictures, in catalog order
    std::vector<Color> palette;            // the leaf's colours in drawing order
    // The game's preferences as a run leaves them, read here between runs.
    std::shared_ptr<CatalogStorage> storage = std::make_shared<CatalogStorage>();
};

TEST_F(AppMenu, AFirstStartAcceptsTheTermsColoursAPictureAndUnlocksAPremiumOne) {
    PlayFirstStart("");

    // The premium flower: its lock mark in the grid, the unlock window on a tap, the rewarded
    // video (15 s on the desktop network) unlocks it; the next start shows it without the lock.
    size_t flower = 0;
    while (flower < nature.size() && nature[flower].id != "flower") ++flower;
    ASSERT_LT(flower, 6u) << "the flower is on the first screen";
    const Cell cell = GridCell(static_cast<int>(flower));
    const Color gold{1.0f, 0.788f, 0.235f, 1.0f};  // the lock's disc, #ffc93c
    auto goldCount = [&](const Texture& t) {
        int n = 0;
        for (int y = cell.top + 10; y < cell.top + 80; ++y)
            for (int x = cell.left + cell.size - 80; x < cell.left + cell.size - 10; ++x)
                n += Near(At(t, x, y), gold) ? 1 : 0;
        return n;
    };
    EXPECT_GT(goldCount(Png("back.png")), 300) << "the lock mark";
    ASSERT_FALSE(Unlocked("flower"));

    const std::string flowerTap = TapCell(static_cast<int>(flower), -100);
    std::ostringstream replay;
    replay << "1.0 press " << flowerTap << "\n1.05 release " << flowerTap << "\n"
           << "2.0 press 360 395\n2.05 release 360 395\n";  // the window's watch button
    ASSERT_EQ(Run(replay.str(),
                  "--ad-fill-rate 1 --ad-load-delay 0.2" + Shot(1.8f, "unlock.png") + " --quit-after 18.5"),
              0)
        << Read("log.txt");
    const Texture unlock = Png("unlock.png");
    EXPECT_TRUE(Near(At(unlock, 560, kHeight - 395), Color{0.93f, 0.60f, 0.18f, 1.0f}, 40.0f))
        << "the unlock window's watch button " << At(unlock, 560, kHeight - 395);
    EXPECT_TRUE(Unlocked("flower")) << Read("log.txt");

    // The next start: no lock on the flower, and a tap on it opens it.
    replay.str("");
    replay << "1.0 press " << flowerTap << "\n1.05 release " << flowerTap << "\n";
    ASSERT_EQ(Run(replay.str(), "--ad-fill-rate 0" + Shot(0.9f, "unlocked.png") + Shot(2.5f, "opened.png") +
                                    " --quit-after 2.6"),
              0)
        << Read("log.txt");
    EXPECT_LT(goldCount(Png("unlocked.png")), 20) << "no lock mark";
    const Texture opened = Png("opened.png");
    EXPECT_TRUE(Near(At(opened, 360, 20), Color::White())) << "the colouring scene's top bar";
}

TEST_F(AppMenu, TheSameFirstStartFromAnHttpBucketDownloadsEveryFileIntoTheDataFolder) {
    test::HttpTestServer server(ServeBucket(kBucket), /*concurrent=*/true);
    PlayFirstStart("--bucket '" + server.Url("/bucket/") + "'");
    EXPECT_EQ(Read("data/info.json"), ReadFile(kBucket + "/colorings/info.json"));
    for (const std::string& id : ids) {
        EXPECT_EQ(Read("data/svg_" + id), ReadFile(kBucket + "/colorings/svg/" + id + ".svg")) << id;
        EXPECT_EQ(Read("data/png_" + id), ReadFile(kBucket + "/colorings/png_white/" + id + ".png")) << id;
    }
}

}  // namespace
}  // namespace hueleaf
