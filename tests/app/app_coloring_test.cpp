// A whole picture played on the real executable, headless: a hint from the hint window, then taps
// on every part that is left, colour by colour, up to the finished page; a second run with the same
// data folder opens on that page. The taps are planned here from the drawing itself, with the
// scene's own rules for which part a tap colours, so the replay needs no coordinates by hand.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "backends/sqlite/sqlite_preference_store.h"
#include "catalog/catalog_storage.h"
#include "catalog/file_manager.h"
#include "catalog/picture_loader.h"
#include "coloring/coloring_layout.h"
#include "vector/png.h"

namespace hueleaf {
namespace {

namespace fs = std::filesystem;

// The default window, 720 x 1280 pixels: one canvas unit is one pixel.
constexpr float kWidth = 720.0f, kHeight = 1280.0f;
constexpr float kPixelsPerUnit = kHeight / (2.0f * ColoringLayout::kOverviewSize);

// Screen pixels (origin bottom-left) of a drawing point with the camera at the overview.
Vector2 Screen(Vector2 drawing) {
    const Vector2 world{drawing.x - ColoringLayout::kDrawingOrigin.x,
                        ColoringLayout::kDrawingOrigin.y - drawing.y};
    return {kWidth * 0.5f + world.x * kPixelsPerUnit, kHeight * 0.5f + world.y * kPixelsPerUnit};
}

struct Part {
    Color color;
    bool colourable = false;
    Rect box;       // its collider: the bounds of its geometry, drawing units
    Vector2 inner;  // a point inside it: the centroid of its largest triangle
    bool colored = false;
};

// The parts and the palette as the colouring scene builds them from `svg`.
struct Plan {
    std::vector<Part> parts;
    std::vector<Color> palette;

    explicit Plan(const std::string& svg) {
        PictureLoadResult picture = LoadPicture(svg);
        EXPECT_TRUE(picture.ok());
        for (const Geometry& g : picture.TakeGeometries()) {
            Part p;
            p.color = g.PaletteColor();
            p.colourable = !p.color.Equals(Color::Black()) && !p.color.Equals(Color::White());
            p.box = g.unclippedBounds;
            float best = -1.0f;
            for (size_t i = 0; i + 2 < g.indices.size(); i += 3) {
                const Vector2 a = g.vertices[g.indices[i]], b = g.vertices[g.indices[i + 1]],
                              c = g.vertices[g.indices[i + 2]];
                const float area = std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
                if (area > best) {
                    best = area;
                    p.inner = (a + b + c) / 3.0f;
                }
            }
            if (p.colourable && std::none_of(palette.begin(), palette.end(),
                                             [&](const Color& c) { return c.ExactlyEquals(p.color); }))
                palette.push_back(p.color);
            parts.push_back(p);
        }
    }

    // The part a tap at `point` colours with `selected` chosen: of the uncoloured parts of that
    // colour whose collider meets the tap's circle, the one made last; -1 for none.
    int TapTarget(Vector2 point, const Color& selected) const {
        int chosen = -1;
        const float r = ColoringLayout::kTapCircleRadius;
        for (size_t i = 0; i < parts.size(); ++i) {
            const Part& p = parts[i];
            if (!p.colourable || p.colored || !p.color.Equals(selected)) continue;
            const float dx =
                std::max(std::abs(point.x - (p.box.x + p.box.width * 0.5f)) - p.box.width * 0.5f, 0.0f);
            const float dy =
                std::max(std::abs(point.y - (p.box.y + p.box.height * 0.5f)) - p.box.height * 0.5f, 0.0f);
            if (dx * dx + dy * dy <= r * r) chosen = static_cast<int>(i);
        }
        return chosen;
    }
    bool ColourDone(const Color& c) const {
        return std::none_of(parts.begin(), parts.end(),
                            [&](const Part& p) { return p.colourable && !p.colored && p.color.Equals(c); });
    }
    // A hint of `count` parts from the first colour on: the parts it takes, in the scene's order.
    void Hint(int count) {
        size_t colour = 0;
        while (count > 0 && colour < palette.size()) {
            for (Part& p : parts) {
                if (count > 0 && p.colourable && !p.colored && p.color.Equals(palette[colour])) {
                    p.colored = true;
                    --count;
                }
            }
            ++colour;
        }
    }
};

class AppColoring : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("hueleaf_app_coloring_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(dir);
    }

    int Run(const std::string& flags) {
        const std::string command = "'" + std::string(HUELEAF_EXECUTABLE) +
                                    "' --headless --fixed-dt 0.05 --ad-fill-rate 0 --seed 7 --data-dir '" +
                                    (dir / "data").string() + "' --picture '" + picture + "' " + flags +
                                    " > '" + (dir / "log.txt").string() + "' 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Read(const fs::path& path) const {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    Texture Png(const std::string& name) const {
        const std::string bytes = Read(dir / name);
        return DecodePng(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
    // The analytics events logged so far, by name, in order.
    std::vector<std::string> Events() const {
        std::vector<std::string> names;
        std::istringstream lines(Read(dir / "data" / "analytics.jsonl"));
        for (std::string line; std::getline(lines, line);) {
            const size_t at = line.find("\"event\":\"");
            if (at != std::string::npos)
                names.push_back(line.substr(at + 9, line.find('"', at + 9) - at - 9));
        }
        return names;
    }

    const std::string picture = std::string(HUELEAF_SOURCE_DIR) + "/assets/bucket/colorings/svg/leaf.svg";
    fs::path dir;
    // The game's files as a run leaves them, read and written here between runs.
    std::shared_ptr<CatalogStorage> storage = std::make_shared<CatalogStorage>();
};

struct Rgb {
    int r, g, b;
};
Rgb At(const Texture& t, Vector2 screen) {
    const uint8_t* p = t.Pixel(static_cast<int>(screen.x), static_cast<int>(kHeight - screen.y));
    return {p[0], p[1], p[2]};
}
bool Near(Rgb a, Color c) {
    return std::abs(a.r - c.r * 255.0f) + std::abs(a.g - c.g * 255.0f) + std::abs(a.b - c.b * 255.0f) <=
           16.0f;
}

TEST_F(AppColoring, APictureColouredByAHintAndTapsEndsOnItsFinishedPageAndReopensThere) {
    Plan plan(Read(picture));
    ASSERT_GE(plan.palette.size(), 2u);
    std::ostringstream replay;
    float t = 1.6f;  // the set-up is over and the palette has slid in
    auto tap = [&](Vector2 screen) {
        replay << t << " press " << screen.x << " " << screen.y << "\n"
               << t + 0.05f << " release " << screen.x << " " << screen.y << "\n";
        t += 0.2f;
    };
    // The hint button at the top bar's right, then the hint window's use button.
    tap({kWidth - 24.0f - ColoringLayout::kTopButton * 0.5f, kHeight - ColoringLayout::kTopBarHeight * 0.5f});
    t += 0.4f;
    tap({kWidth * 0.5f, 620.0f});
    plan.Hint(3);
    t += 3 * 2.5f * 0.4f + 1.5f;  // three parts of the run, the camera's way back

    // Palette buttons in a row from the left; a finished colour's button shrinks away and the
    // row closes up behind it.
    std::vector<bool> shown(plan.palette.size(), true);
    auto button = [&](size_t colour) {
        const size_t before = static_cast<size_t>(std::count(shown.begin(), shown.begin() + colour, true));
        return Vector2{
            24.0f + ColoringLayout::kButtonSize * 0.5f + before * (ColoringLayout::kButtonSize + 16.0f),
            ColoringLayout::kPaletteHeight * 0.5f};
    };
    auto settle = [&] {
        for (size_t c = 0; c < plan.palette.size(); ++c)
            if (shown[c] && plan.ColourDone(plan.palette[c])) shown[c] = false;
    };
    settle();
    int taps = 0;
    for (size_t c = 0; c < plan.palette.size(); ++c) {
        if (plan.ColourDone(plan.palette[c])) continue;
        tap(button(c));
        for (Part& part : plan.parts) {
            if (!part.colourable || part.colored || !part.color.Equals(plan.palette[c])) continue;
            // Tap each part of the colour until it is coloured (a tap on an overlap may take
            // another part of the same colour first).
            while (!part.colored) {
                const int target = plan.TapTarget(part.inner, plan.palette[c]);
                ASSERT_GE(target, 0);
                plan.parts[static_cast<size_t>(target)].colored = true;
                tap(Screen(part.inner));
                ++taps;
            }
        }
        settle();
        t += 0.8f;  // the finished colour's button shrinks away
    }
    ASSERT_GT(taps, 5);
    const float finished = t + 4.0f;  // the finishing sequence: 0.3 + 1 + 0.5 + 0.5 s and the reveal
    std::ofstream(dir / "replay.txt") << replay.str();
    ASSERT_EQ(
        Run("--replay '" + (dir / "replay.txt").string() + "' --screenshot " + std::to_string(finished) +
            ":'" + (dir / "finished.png").string() + "' --quit-after " + std::to_string(finished + 0.2f)),
        0)
        << Read(dir / "log.txt");

    // The finished page: the picture in colour in the upper part (moved up by the finish), the
    // page's buttons below it.
    const Texture page = Png("finished.png");
    ASSERT_EQ(page.width, 720);
    const Color sky = plan.palette[0];
    const Vector2 skyPoint =
        Screen({300.0f, 300.0f}) + Vector2{0.0f, ColoringLayout::kFinishedRise * kPixelsPerUnit};
    EXPECT_TRUE(Near(At(page, skyPoint), sky)) << "the sky in its colour above the page";
    EXPECT_TRUE(Near(At(page, {360.0f, 348.0f}), Color{0.30f, 0.69f, 0.31f, 1.0f})) << "the share button";
    EXPECT_TRUE(Near(At(page, {420.0f, 196.0f}), Color{0.88f, 0.88f, 0.88f, 1.0f})) << "the menu button";

    // Every flag set, the level's events in order, one completion counted.
    storage->SetDataFolder((dir / "data").string());
    const std::optional<SaveData> saved = FileManager::LoadState(*storage, "local_leaf");
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->filledColors, std::vector<bool>(plan.parts.size(), true));
    const std::vector<std::string> events = Events();
    const auto start = std::find(events.begin(), events.end(), "Level_Start");
    const auto hint = std::find(start, events.end(), "Hint_Use");
    const auto end = std::find(hint, events.end(), "Level_End");
    EXPECT_NE(end, events.end()) << "Level_Start ... Hint_Use ... Level_End";
    EXPECT_NE(Read(dir / "data" / "analytics.jsonl").find("{\"name\":\"State\",\"value\":\"Win\"}"),
              std::string::npos);
    {
        auto prefs = SqlitePreferenceStore::OpenInFolder((dir / "data").string());
        ASSERT_TRUE(prefs);
        EXPECT_EQ(prefs->GetInt("coloredCount"), 1);
    }

    // The next run opens on the finished page and logs no level end.
    const size_t eventsBefore = events.size();
    ASSERT_EQ(Run("--screenshot 2:'" + (dir / "reopened.png").string() + "' --quit-after 2.2"), 0)
        << Read(dir / "log.txt");
    const Texture reopened = Png("reopened.png");
    EXPECT_TRUE(Near(At(reopened, {360.0f, 348.0f}), Color{0.30f, 0.69f, 0.31f, 1.0f})) << "the share button";
    const std::vector<std::string> later = Events();
    EXPECT_EQ(std::count(later.begin() + static_cast<long>(eventsBefore), later.end(), "Level_End"), 0);
    EXPECT_EQ(std::count(later.begin() + static_cast<long>(eventsBefore), later.end(), "Level_Start"), 0);
}

}  // namespace
}  // namespace hueleaf
