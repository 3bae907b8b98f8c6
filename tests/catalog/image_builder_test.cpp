// ImageBuilder: sizes, names and whitening, checked on rendered pixels.
#include "catalog/image_builder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>

#include "catalog/coloring_item.h"
#include "catalog/file_manager.h"
#include "data_folder.h"
#include "platform/log.h"
#include "vector/benchmark_drawing.h"

namespace hueleaf {
namespace {

using testing::DataFolderTest;
using Rgba = std::array<int, 4>;

// Builds the coloured and the current sprite of small drawings and checks their sizes, names and
// pixels. The fixture puts a drawing, and where needed a progress record, into a data folder, and
// ImageBuilder reads them back by the item's id. The current sprite is a fifth of the size and
// turns shapes without a set flag white, except black ones. The last tests check that splitting
// the work into runs and threads changes nothing but slight rounding at edges.
Rgba PixelAt(const Texture& texture, int x, int y) {
    // The four bytes are red, green, blue and alpha. As ints they can be subtracted without
    // wrapping and are printed as numbers when a check fails.
    const uint8_t* p = texture.Pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
}

// Bodies passed in are raw strings with the delimiter svg, because text like fill="url(#g)"
// contains the two characters that would end a raw string without a delimiter.
std::string Svg(const std::string& body, const std::string& viewBox) {
    return R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox=")svg" + viewBox + R"svg(">)svg" + body +
           "</svg>";
}

// Five 100 x 100 squares in a row (shapes 0..4): red, black, a red-to-blue gradient, black at
// half opacity, green.
const std::string kStrip =
    Svg(R"svg(<defs><linearGradient id="g"><stop offset="0" stop-color="#ff0000"/>)svg"
        R"svg(<stop offset="1" stop-color="#0000ff"/></linearGradient></defs>)svg"
        R"svg(<rect x="0" width="100" height="100" fill="#ff0000"/>)svg"
        R"svg(<rect x="100" width="100" height="100" fill="#000000"/>)svg"
        R"svg(<rect x="200" width="100" height="100" fill="url(#g)"/>)svg"
        R"svg(<rect x="300" width="100" height="100" fill="#000000" fill-opacity="0.5"/>)svg"
        R"svg(<rect x="400" width="100" height="100" fill="#00ff00"/>)svg",
        "0 0 500 100");

class CatalogImageBuilder : public DataFolderTest {
  protected:
    ColoringItem ItemWith(const std::string& id, const std::string& svg) {
        ColoringItem item(ColoringItemData(id, "A", "", false, false));
        PutSvg(id, svg);
        return item;
    }
    // The centre pixel of square `i` of the strip in a current sprite (20 x 20 texels each).
    static Rgba Square(const Sprite& sprite, int i) { return PixelAt(*sprite.texture, 20 * i + 10, 10); }
};

constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kBlack{0, 0, 0, 255};
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};

TEST_F(CatalogImageBuilder, SizesTruncateAndCurrentIsAFifthByIntegerDivision) {
    struct Case {
        const char* width;
        const char* height;
        int coloredWidth, coloredHeight, currentWidth, currentHeight;
    };
    // Sides are truncated first and divided afterwards: 24.9 becomes 24 and then 24 / 5 = 4, 9.99
    // becomes 9 and then 1. In the last row 4 / 5 gives a height of 0.
    const Case cases[] = {
        {"1000", "1414", 1000, 1414, 200, 282},
        {"24.9", "9.99", 24, 9, 4, 1},
        {"7", "4", 7, 4, 1, 0},
    };
    for (const Case& c : cases) {
        const std::string rect =
            std::string(R"(<rect width=")") + c.width + R"(" height=")" + c.height + R"(" fill="#336699"/>)";
        ColoringItem item = ItemWith("42", Svg(rect, std::string("0 0 ") + c.width + " " + c.height));
        const auto colored = ImageBuilder::BuildColoredSprite(*storage, item);
        const auto current = ImageBuilder::BuildCurrentSprite(*storage, item);
        ASSERT_TRUE(colored && current && colored->texture && current->texture) << c.width;
        EXPECT_EQ(colored->texture->width, c.coloredWidth) << c.width;
        EXPECT_EQ(colored->texture->height, c.coloredHeight) << c.width;
        // When one side is 0, only the area is compared, so an empty texture may report its other
        // side differently. The sides are checked one by one below when the height is not 0.
        EXPECT_EQ(current->texture->width * current->texture->height, c.currentWidth * c.currentHeight)
            << c.width;
        if (c.currentHeight > 0) {
            EXPECT_EQ(current->texture->width, c.currentWidth) << c.width;
            EXPECT_EQ(current->texture->height, c.currentHeight) << c.width;
        }
        EXPECT_EQ(colored->name, "RasterColoredSprite_42");
        EXPECT_EQ(current->name, "RasterWhiteSprite_42");
        // Raster sprites: the whole texture, pivot bottom-left, one texel per unit.
        EXPECT_EQ(colored->pivot, Vector2(0.0f, 0.0f));
        EXPECT_EQ(colored->pixelsPerUnit, 1.0f);
        EXPECT_EQ(colored->bounds, (Rect{0, 0, float(c.coloredWidth), float(c.coloredHeight)}));
    }
}

TEST_F(CatalogImageBuilder, ColoredSpriteShowsEveryShapeInItsOwnColours) {
    ColoringItem item = ItemWith("1", kStrip);
    // If this sprite did look at progress, five unset flags would turn every square but the black
    // one white.
    PutProgress("1", {false, false, false, false, false});  // progress never affects it
    const auto colored = ImageBuilder::BuildColoredSprite(*storage, item);
    ASSERT_TRUE(colored);
    const Texture& texture = *colored->texture;
    EXPECT_EQ(PixelAt(texture, 50, 50), kRed);
    EXPECT_EQ(PixelAt(texture, 150, 50), kBlack);
    EXPECT_EQ(PixelAt(texture, 450, 50), kGreen);
    // Five pixels inside each end of the gradient square, which spans x from 200 to 299, so the
    // neighbouring squares do not mix in.
    const Rgba left = PixelAt(texture, 205, 50), right = PixelAt(texture, 295, 50);
    EXPECT_GT(left[0], 200);  // the gradient runs from red to blue
    EXPECT_GT(right[2], 200);
    // Half opacity is 0.5 * 255 = 127.5, rounded up to 128.
    EXPECT_EQ(PixelAt(texture, 350, 50)[3], 128);  // half-transparent black
}

TEST_F(CatalogImageBuilder, WithoutRecordEverythingButBlackIsWhite) {
    ColoringItem item = ItemWith("2", kStrip);
    const auto current = ImageBuilder::BuildCurrentSprite(*storage, item);
    ASSERT_TRUE(current);
    // 500 / 5 = 100 and 100 / 5 = 20, so square i covers x from 20i to 20i + 19. The gradient is
    // square 2, at 40 to 59, which is where the 41 and 58 below come from.
    ASSERT_EQ(current->texture->width, 100);
    ASSERT_EQ(current->texture->height, 20);
    EXPECT_EQ(Square(*current, 0), kWhite);
    EXPECT_EQ(Square(*current, 1), kBlack);
    // The gradient is gone, not just tinted: both its ends are white.
    EXPECT_EQ(PixelAt(*current->texture, 41, 10), kWhite);
    EXPECT_EQ(PixelAt(*current->texture, 58, 10), kWhite);
    // Black below full alpha is not black by colour equality: whitened, and opaque.
    EXPECT_EQ(Square(*current, 3), kWhite);
    EXPECT_EQ(Square(*current, 4), kWhite);
}

TEST_F(CatalogImageBuilder, SetFlagsKeepColoursAndShortRecordReadsMissingFlagsAsNotSet) {
    ColoringItem item = ItemWith("3", kStrip);
    // Flags go by shape index: 0 and 2 keep their colours, 1 is unset but black, and 3 and 4 lie
    // past the end of the record and count as unset.
    PutProgress("3", {true, false, true});  // five shapes, three flags
    Log::ScopedCapture log;
    const auto current = ImageBuilder::BuildCurrentSprite(*storage, item);
    ASSERT_TRUE(current);
    EXPECT_EQ(Square(*current, 0), kRed);
    EXPECT_EQ(Square(*current, 1), kBlack);                 // black stays whatever its flag says
    EXPECT_GT(PixelAt(*current->texture, 41, 10)[0], 200);  // the gradient kept
    EXPECT_GT(PixelAt(*current->texture, 58, 10)[2], 200);
    EXPECT_EQ(Square(*current, 3), kWhite);
    EXPECT_EQ(Square(*current, 4), kWhite);
    // The mismatch is logged once per build, not once for each missing flag.
    EXPECT_EQ(log.Count("3 flags for 5 shapes"), 1);
}

TEST_F(CatalogImageBuilder, FullRecordLooksLikeTheColouredSpriteAtAFifth) {
    // Overlapping curved shapes, a stroke and a radial gradient: more than squares can show.
    const std::string svg = Svg(
        R"svg(<defs><radialGradient id="r"><stop offset="0" stop-color="#ffee00"/>)svg"
        R"svg(<stop offset="1" stop-color="#aa3300"/></radialGradient></defs>)svg"
        R"svg(<rect width="500" height="350" fill="#88ccee"/>)svg"
        R"svg(<circle cx="180" cy="170" r="120" fill="url(#r)" stroke="#000" stroke-width="12"/>)svg"
        R"svg(<path d="M300 40 C 480 20 520 300 330 320 S 250 120 300 40 Z" fill="#6a3d9a" fill-opacity="0.7"/>)svg"
        R"svg(<ellipse cx="250" cy="300" rx="200" ry="30" fill="#33a02c"/>)svg",
        "0 0 500 350");
    ColoringItem item = ItemWith("4", svg);
    // More flags than the drawing has shapes, all set, so nothing is whitened and the two sprites
    // differ only in scale.
    PutProgress("4", std::vector<bool>(16, true));
    const auto colored = ImageBuilder::BuildColoredSprite(*storage, item);
    const auto current = ImageBuilder::BuildCurrentSprite(*storage, item);
    ASSERT_TRUE(colored && current);
    const Texture& big = *colored->texture;
    const Texture& small = *current->texture;
    ASSERT_EQ(big.width, 500);
    ASSERT_EQ(big.height, 350);
    ASSERT_EQ(small.width, 100);
    ASSERT_EQ(small.height, 70);
    // Pixel (x, y) of the fifth covers the 5 x 5 pixels from (5x, 5y) of the full size and is
    // their average; only pixels where shapes' edges meet may blend differently.
    int differing = 0;
    for (int y = 0; y < small.height; ++y) {
        for (int x = 0; x < small.width; ++x) {
            const Rgba a = PixelAt(small, x, y);
            Rgba b{};
            int weight = 0;
            std::array<int, 4> sum{};
            for (int j = 0; j < 5; ++j)
                for (int i = 0; i < 5; ++i) {
                    const Rgba p = PixelAt(big, 5 * x + i, 5 * y + j);
                    // Colours are weighted by alpha, so transparent pixels add none of their
                    // colour to the average. One opaque red pixel among 24 clear ones averages to
                    // full red with alpha (255 + 12) / 25 = 10.
                    for (int k = 0; k < 3; ++k) sum[k] += p[k] * p[3];
                    sum[3] += p[3];
                    weight += p[3];
                }
            // Adding half the divisor rounds to the nearest value, as the 12 does for the alpha
            // below. A block that is fully transparent has weight 0 and keeps black, which avoids
            // a division by zero.
            for (int k = 0; k < 3; ++k) b[k] = weight > 0 ? (sum[k] + weight / 2) / weight : 0;
            b[3] = (sum[3] + 12) / 25;
            for (int k = 0; k < 4; ++k) {
                // Up to 4 steps per channel are accepted as rounding. The break counts a pixel
                // once, however many of its channels differ.
                if (std::abs(a[k] - b[k]) > 4) {
                    ++differing;
                    break;
                }
            }
        }
    }
    // One percent of the 100 x 70 pixels, so at most 70 may differ.
    EXPECT_LE(differing, small.width * small.height / 100);
}

TEST_F(CatalogImageBuilder, WhiteningRulesPerGeometry) {
    // Has both stops and an opacity other than 1, so the checks can see that whitening resets the
    // two of them.
    GradientFill gradient;
    gradient.stops = {{0.0f, Color(1, 0, 0, 1)}, {1.0f, Color(0, 0, 1, 1)}};
    gradient.opacity = 0.5f;
    struct Case {
        const char* name;
        Color color;
        bool hasGradient;
        int flags;  // how many leading flags the record has (all of them false unless `flagSet`)
        bool flagSet;
        bool whitened;
    };
    // The black test uses approximate colour equality, alpha included: a red of 1e-6 still counts
    // as black, while an alpha of 0.99 does not.
    const Case cases[] = {
        {"red, flag unset", Color(1, 0, 0, 1), false, 1, false, true},
        {"red, flag set", Color(1, 0, 0, 1), false, 1, true, false},
        {"red, beyond a short record", Color(1, 0, 0, 1), false, 0, false, true},
        {"black, flag unset", Color::Black(), false, 1, false, false},
        {"almost black (colour equality)", Color(1e-6f, 0, 0, 1), false, 1, false, false},
        {"black, alpha 0.99", Color(0, 0, 0, 0.99f), false, 1, false, true},
        {"gradient, flag unset", Color(1, 1, 1, 1), true, 1, false, true},
        {"gradient, flag set", Color(1, 1, 1, 1), true, 1, true, false},
    };
    for (const Case& c : cases) {
        std::vector<Geometry> geometries(1);
        geometries[0].color = c.color;
        geometries[0].hasGradient = c.hasGradient;
        if (c.hasGradient) geometries[0].gradient = gradient;
        // A count of 0 gives an empty record, so geometry 0 lies beyond its end and reads as not
        // set.
        SaveData record{"x", std::vector<bool>(c.flags, c.flagSet)};
        ImageBuilder::WhitenUncoloured(geometries, record);
        const Geometry& g = geometries[0];
        if (c.whitened) {
            EXPECT_TRUE(g.color.ExactlyEquals(Color::White())) << c.name;
            // Whitening empties the gradient but leaves hasGradient as it was, so drawing code has
            // to render a gradient without stops as plain white.
            EXPECT_EQ(g.hasGradient, c.hasGradient) << c.name;
            EXPECT_FALSE(g.gradient.HasStops()) << c.name;
            EXPECT_EQ(g.gradient.opacity, 1.0f) << c.name;
        } else {
            EXPECT_TRUE(g.color.ExactlyEquals(c.color)) << c.name;
            EXPECT_EQ(g.gradient.stops.size(), c.hasGradient ? 2u : 0u) << c.name;
        }
    }
    // No record at all: only black stays. An offset names the part index of the first geometry.
    std::vector<Geometry> geometries(2);
    geometries[0].color = Color::Black();
    geometries[1].color = Color(0, 1, 0, 1);
    ImageBuilder::WhitenUncoloured(geometries, std::nullopt);
    EXPECT_TRUE(geometries[0].color.ExactlyEquals(Color::Black()));
    EXPECT_TRUE(geometries[1].color.ExactlyEquals(Color::White()));
    std::vector<Geometry> later(1);
    later[0].color = Color(0, 1, 0, 1);
    // With the offset 2, the first geometry looks up flag 2, which is set, and stays green.
    // Without the offset it would look up flag 0 and turn white.
    ImageBuilder::WhitenUncoloured(later, SaveData{"x", {false, false, true}}, 2);
    EXPECT_TRUE(later[0].color.ExactlyEquals(Color(0, 1, 0, 1)));
}

TEST_F(CatalogImageBuilder, MissingOrBrokenDrawingGivesNoSpriteAndALogLine) {
    struct Case {
        const char* name;
        const char* svg;  // null: no drawing on the device
    };
    const Case cases[] = {
        {"no drawing", nullptr},
        {"not XML", "<svg><rect"},
        {"no svg root", "<html/>"},
    };
    for (const Case& c : cases) {
        ColoringItem item(ColoringItemData("b", "A", "", false, false));
        // The cases share one id, so a drawing from an earlier case has to go before a case that
        // expects none.
        std::filesystem::remove(FileManager::PathSVG(*storage) + "b");
        if (c.svg) PutSvg("b", c.svg);
        Log::ScopedCapture log;
        EXPECT_EQ(ImageBuilder::BuildColoredSprite(*storage, item), nullptr) << c.name;
        EXPECT_EQ(ImageBuilder::BuildCurrentSprite(*storage, item), nullptr) << c.name;
        // At least one line from each of the two builds; further lines about the picture are
        // allowed.
        EXPECT_GE(log.Count("Picture b"), 2) << c.name;
    }
}

TEST_F(CatalogImageBuilder, DrawingTooLargeToRenderIsRefusedWithALogLine) {
    // 100,000 units square: 40 GB as a coloured texture, 1.6 GB at a fifth.
    ColoringItem item =
        ItemWith("big", Svg(R"(<rect width="100000" height="100000" fill="red"/>)", "0 0 10 10"));
    Log::ScopedCapture log;
    // The viewBox is only 10 x 10, so the size that gets refused comes from the shape itself.
    EXPECT_EQ(ImageBuilder::BuildColoredSprite(*storage, item), nullptr);
    EXPECT_EQ(ImageBuilder::BuildCurrentSprite(*storage, item), nullptr);
    EXPECT_EQ(log.Count("too large"), 2);
}

TEST_F(CatalogImageBuilder, DebugItemsRenderFromTheirOwnText) {
    // No drawing is put into the data folder for this id, so the sprite can only come from the
    // item's own text.
    ColoringItem item(ColoringItemData("dbg", "A", "", false, false));
    item.textAsset = Svg(R"(<rect width="50" height="25" fill="#ff0000"/>)", "0 0 50 25");
    const auto colored = ImageBuilder::BuildColoredSprite(*storage, item);
    ASSERT_TRUE(colored);
    EXPECT_EQ(colored->texture->width, 50);
    EXPECT_EQ(PixelAt(*colored->texture, 25, 12), kRed);
}

// Larger drawings are cut into runs of shapes and bands of rows for the worker threads.
class CatalogImageBuilderPieces : public CatalogImageBuilder {
  protected:
    void TearDown() override {
        // Undoes the thread count a test may have set, before the base class clears up.
        storage->SetImageSettings({});
        CatalogImageBuilder::TearDown();
    }
    const std::string svg = GenerateBenchmarkDrawing(300, 7);  // several runs of shapes
};

TEST_F(CatalogImageBuilderPieces, RunsJoinedAreExactlyTheSceneTessellatedAtOnce) {
    SvgImportResult imported = ImportSvg(svg, ColoringImportSettings());
    ASSERT_TRUE(imported.ok) << imported.error;
    const std::vector<Geometry> whole = TessellateScene(imported.scene, ColoringTessellationOptions());
    // Takes the same scene the line above tessellated whole, so the two results can be compared
    // piece by piece.
    const auto runs = TessellatePictureRuns(imported.scene, ColoringTessellationOptions(), /*threads=*/0);
    // The number of runs is rounded up. With 128 shapes a run, for example, this would be 427 /
    // 128 = 3, the last run holding the remaining 44.
    ASSERT_EQ(runs.size(), (300 + kPictureShapesPerRun - 1) / kPictureShapesPerRun);
    // With three runs or more, at least one has a neighbour on both sides, so the joins are tested
    // as well as the ends.
    ASSERT_GT(runs.size(), 2u);
    EXPECT_EQ(imported.scene.shapes.size(), 300u);  // the shapes are put back
    size_t i = 0;
    for (const auto& run : runs) {
        for (const Geometry& g : run) {
            // Stops before reading past the end if the runs hold more geometries than the whole
            // scene.
            ASSERT_LT(i, whole.size());
            const Geometry& w = whole[i++];
            // The index has to count from the start of the drawing and not of the run, because
            // progress flags are looked up by it.
            EXPECT_EQ(g.shapeIndex, w.shapeIndex);
            EXPECT_EQ(g.isStroke, w.isStroke);
            EXPECT_TRUE(g.color.ExactlyEquals(w.color));
            EXPECT_EQ(g.hasGradient, w.hasGradient);
            EXPECT_EQ(g.vertices, w.vertices);
            EXPECT_EQ(g.indices, w.indices);
        }
    }
    // Catches runs that together hold fewer geometries than the whole, which the loop alone would
    // not notice.
    EXPECT_EQ(i, whole.size());
}

TEST_F(CatalogImageBuilderPieces, PixelsDoNotDependOnThreadsAndMatchOneSpriteRenderedWhole) {
    ColoringItem item = ItemWith("p", svg);
    std::vector<bool> flags;
    // Every third flag is unset. A run that looked its flags up from a wrong start would shift
    // this pattern and colour the wrong shapes.
    for (int i = 0; i < 400; ++i) flags.push_back(i % 3 != 0);
    PutProgress("p", flags);

    storage->SetImageSettings({.threads = 1});
    const auto one = ImageBuilder::BuildCurrentSprite(*storage, item);
    storage->SetImageSettings({.threads = 5});
    const auto five = ImageBuilder::BuildCurrentSprite(*storage, item);
    ASSERT_TRUE(one && five);
    EXPECT_EQ(one->texture->width, five->texture->width);
    EXPECT_EQ(one->texture->height, five->texture->height);
    // Threads may change nothing, not even by one step. Comparing inside EXPECT_TRUE keeps a
    // failure from printing both pixel buffers.
    EXPECT_TRUE(one->texture->rgba == five->texture->rgba);

    // The same picture as one sprite rendered in one go: only edge pixels may round differently.
    SvgImportResult imported = ImportSvg(svg, ColoringImportSettings());
    std::vector<Geometry> geometries = TessellateScene(imported.scene, ColoringTessellationOptions());
    ImageBuilder::WhitenUncoloured(geometries, SaveData{"p", flags});
    const auto sprite = BuildSprite(geometries, ColoringSpriteSettings());
    // Truncates the bounds and then divides by 5, the same order the builder uses; dividing first
    // could give another size.
    const Texture whole = RenderSpriteToTexture(*sprite, static_cast<int>(sprite->bounds.width) / 5,
                                                static_cast<int>(sprite->bounds.height) / 5,
                                                ImageBuilder::VectorGradientMaterial());
    ASSERT_EQ(whole.width, one->texture->width);
    ASSERT_EQ(whole.height, one->texture->height);
    size_t differing = 0;
    // Steps by whole pixels of four bytes. A pixel counts as different once, when any channel is
    // off by more than 2.
    for (size_t i = 0; i < whole.rgba.size(); i += 4) {
        for (size_t k = 0; k < 4; ++k) {
            if (std::abs(whole.rgba[i + k] - one->texture->rgba[i + k]) > 2) {
                ++differing;
                break;
            }
        }
    }
    // The byte count divided by 4 is the number of pixels, so at most half a percent of them may
    // differ.
    EXPECT_LE(differing, whole.rgba.size() / 4 / 200);
}

}  // namespace
}  // namespace hueleaf
