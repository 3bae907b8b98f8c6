// Raster pages traced to line art: the traced SVG is drawn back with the game's own vector
// pipeline (import, tessellation, sprite rasterizer) and compared with the page it came from.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "catalog/ink_mask.h"
#include "catalog/page_trace.h"
#include "catalog/sample_scan.h"
#include "svg/render.h"
#include "vector/png.h"
#include "vector/vector.h"

namespace hueleaf {
namespace {

// The traced SVG drawn at one pixel per unit: each pixel's grey as the black ink covers it.
GreyImage RenderTraced(const std::string& svgText) {
    const SvgImportResult imported = ImportSvg(svgText);
    EXPECT_TRUE(imported.ok) << imported.error;
    const std::vector<Geometry> geometries = TessellateScene(imported.scene);
    const Texture texture = RenderViewBoxImage(imported.scene, geometries, {});
    GreyImage grey{texture.width, texture.height,
                   std::vector<uint8_t>(size_t(texture.width) * texture.height)};
    for (size_t i = 0; i < grey.pixels.size(); ++i) {
        const uint8_t* rgba = &texture.rgba[i * 4];
        EXPECT_EQ(rgba[0] + rgba[1] + rgba[2], 0) << "ink is black";
        grey.pixels[i] = static_cast<uint8_t>(255 - rgba[3]);
    }
    return grey;
}

// Ink coverage summed over the image, in pixels: 0 on `paper`, 1 on `ink` and darker.
double InkArea(const GreyImage& image, int ink, int paper) {
    double area = 0.0;
    for (uint8_t value : image.pixels) area += std::clamp(double(paper - value) / (paper - ink), 0.0, 1.0);
    return area;
}

// The same page with the ink as opacity over transparent paper, as exports of line art often are.
std::vector<uint8_t> TransparentPng(const GreyImage& image) {
    Texture texture(image.width, image.height);
    for (size_t i = 0; i < image.pixels.size(); ++i) texture.rgba[i * 4 + 3] = uint8_t(255 - image.pixels[i]);
    return EncodePng(texture);
}

TEST(PageTrace, TracedOutlinesFillTheInkAreaOfEveryInputKind) {
    const SampleScanSettings settings{
        .width = 300, .height = 240, .columns = 3, .rows = 2, .lineWidth = 8, .ink = 0, .paper = 255};
    const GreyImage page = DrawSampleScan(settings);
    const double inkArea = InkArea(page, settings.ink, settings.paper);
    const int regions = CountEnclosedRegions(page);
    // The frame's inside, then twice a ring in a ring, a crossed box and a quartered circle.
    ASSERT_EQ(regions, 1 + 2 * (2 + 4 + 4));

    // potrace's smoothing rounds the lines' corners and crossings, a few per cent of the ink; with
    // corners only, the outlines follow the pixels' edges.
    const PageTraceSettings cornersOnly{.alphaMax = 0.0, .optimizeCurves = false};
    const struct {
        const char* kind;
        std::vector<uint8_t> bytes;
        PageTraceSettings settings;
        double tolerance;  // of the ink area
    } cases[] = {
        {"grey PNG", EncodeGreyPng(page), {}, 0.04},
        {"grey PNG, corners only", EncodeGreyPng(page), cornersOnly, 0.01},
        {"transparent PNG", TransparentPng(page), {}, 0.04},
        {"JPEG", EncodeGreyJpeg(page, 92), {}, 0.04},
        {"progressive JPEG", EncodeGreyJpeg(page, 92, true), {}, 0.04},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        ASSERT_TRUE(LooksLikeRasterPage(c.bytes));
        const PageTraceResult traced = TraceRasterPage(c.bytes, c.settings);
        ASSERT_TRUE(traced.ok) << traced.error;
        EXPECT_EQ(traced.width, 300);
        EXPECT_EQ(traced.height, 240);
        const GreyImage drawn = RenderTraced(traced.svgText);
        ASSERT_EQ(drawn.width, 300);
        ASSERT_EQ(drawn.height, 240);
        EXPECT_NEAR(InkArea(drawn, 0, 255), inkArea, c.tolerance * inkArea);
        // Holes drawn as ink, or outlines as paper, would change the regions.
        EXPECT_EQ(CountEnclosedRegions(drawn), regions);
    }
}

TEST(PageTrace, NoisyScansKeepEveryEnclosedRegion) {
    const struct { int quality, grain, dust; } cases[] = {{90, 8, 0}, {75, 24, 30}, {40, 32, 60}};
    for (const auto& c : cases) {
        SCOPED_TRACE("quality " + std::to_string(c.quality) + ", grain " + std::to_string(c.grain));
        SampleScanSettings settings{.width = 420, .height = 420, .columns = 3, .rows = 3, .seed = 7};
        const int regions = CountEnclosedRegions(DrawSampleScan(settings));
        settings.grain = c.grain;
        settings.dust = c.dust;
        const PageTraceResult traced =
            TraceRasterPage(EncodeGreyJpeg(DrawSampleScan(settings), c.quality), {});
        ASSERT_TRUE(traced.ok) << traced.error;
        EXPECT_EQ(CountEnclosedRegions(RenderTraced(traced.svgText)), regions);
    }
}

TEST(PageTrace, SpecksAreRemovedAndPinholesFilled) {
    GreyImage page =
        DrawSampleScan({.width = 160, .height = 160, .columns = 1, .rows = 1, .ink = 0, .paper = 255});
    auto fill = [&](int x0, int y0, int size, uint8_t value) {
        for (int y = y0; y < y0 + size; ++y)
            std::fill_n(&page.pixels[size_t(y) * page.width + x0], size, value);
    };
    fill(20, 20, 3, 0);     // a speck of dust on the paper, inside the frame
    fill(110, 14, 24, 0);   // a blot of ink...
    fill(121, 25, 2, 255);  // ...with a pinhole in it
    const std::vector<uint8_t> png = EncodeGreyPng(page);
    auto at = [](const GreyImage& image, int x, int y) { return image.pixels[size_t(y) * image.width + x]; };

    const PageTraceResult cleaned = TraceRasterPage(png, {});
    ASSERT_TRUE(cleaned.ok) << cleaned.error;
    const GreyImage drawn = RenderTraced(cleaned.svgText);
    EXPECT_GT(at(drawn, 21, 21), 240) << "the speck is gone";
    EXPECT_LT(at(drawn, 121, 25), 15) << "the pinhole is inked over";
    EXPECT_LT(at(drawn, 112, 16), 15) << "the blot stays";
    EXPECT_EQ(CountEnclosedRegions(drawn), CountEnclosedRegions(page) - 1);
    const bool noted = std::any_of(cleaned.notes.begin(), cleaned.notes.end(), [](const std::string& note) {
        return note.find("removed 1 specks (9 pixels) and filled 1 pinholes (4 pixels)") != std::string::npos;
    });
    EXPECT_TRUE(noted);

    // With despeckling off, both stay: it is the despeckling, not potrace's own minimum, that acts.
    const PageTraceResult kept = TraceRasterPage(png, {.despecklePixels = 0, .fillHolePixels = 0});
    ASSERT_TRUE(kept.ok) << kept.error;
    const GreyImage drawnKept = RenderTraced(kept.svgText);
    EXPECT_LT(at(drawnKept, 21, 21), 15);
    EXPECT_GT(at(drawnKept, 121, 25), 128) << "potrace rounds the pinhole, but keeps it";
}

// A mask from rows of '#' (ink) and '.' (paper), and back.
InkMask Mask(const std::vector<std::string>& rows) {
    InkMask mask{int(rows[0].size()), int(rows.size()), {}};
    for (const std::string& row : rows)
        for (char c : row) mask.ink.push_back(c == '#' ? 1 : 0);
    return mask;
}
std::vector<std::string> Rows(const InkMask& mask) {
    std::vector<std::string> rows(size_t(mask.height), std::string(size_t(mask.width), '.'));
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x)
            if (mask.ink[size_t(y) * mask.width + x]) rows[y][x] = '#';
    return rows;
}

TEST(PageTrace, DespeckleJoinsInkAtCornersAndPaperAtSidesOnly) {
    // A one-pixel diagonal line is one stroke of ink, not specks; two pinholes that meet only at a
    // corner are two holes; paper at the image's edge is never inked over.
    InkMask mask = Mask({
        "..........#####",
        ".#........#####",
        "..#.......#.###",
        "...#......##.##",
        "....#.....#####",
        ".....#.........",
        "......#.....##.",
        ".......#.......",
        "#..............",
    });
    const DespeckleCounts counts = Despeckle(mask, 3, 2);
    EXPECT_EQ(Rows(mask), (std::vector<std::string>{
                              "..........#####",
                              ".#........#####",
                              "..#.......#####",
                              "...#......#####",
                              "....#.....#####",
                              ".....#.........",
                              "......#........",
                              ".......#.......",
                              "...............",
                          }));
    EXPECT_EQ(counts.specks, 2);
    EXPECT_EQ(counts.speckPixels, 3);
    EXPECT_EQ(counts.holes, 2);
    EXPECT_EQ(counts.holePixels, 2);
}

TEST(PageTrace, SameBytesTraceToTheSameDocument) {
    const std::vector<uint8_t> jpeg = EncodeGreyJpeg(
        DrawSampleScan({.width = 200, .height = 150, .columns = 2, .rows = 2, .grain = 20, .dust = 10}), 70);
    const PageTraceResult first = TraceRasterPage(jpeg, {});
    const PageTraceResult second = TraceRasterPage(jpeg, {});
    ASSERT_TRUE(first.ok) << first.error;
    EXPECT_EQ(first.svgText, second.svgText);
    EXPECT_EQ(first.notes, second.notes);
    EXPECT_EQ(first.svgText.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"150\" "
                                  "viewBox=\"0 0 200 150\">",
                                  0),
              0u);
}

// The bytes of `png` with IHDR claiming another size (its checksum made right again).
std::vector<uint8_t> PngClaiming(std::vector<uint8_t> png, uint32_t width, uint32_t height) {
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = uint8_t(width >> (24 - 8 * i));
        png[20 + i] = uint8_t(height >> (24 - 8 * i));
    }
    const uint32_t crc = uint32_t(crc32(0, &png[12], 17));
    for (int i = 0; i < 4; ++i) png[29 + i] = uint8_t(crc >> (24 - 8 * i));
    return png;
}

// The bytes of `jpeg` with its frame header claiming another size.
std::vector<uint8_t> JpegClaiming(std::vector<uint8_t> jpeg, uint16_t width, uint16_t height) {
    for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 5] = uint8_t(height >> 8);
            jpeg[i + 6] = uint8_t(height);
            jpeg[i + 7] = uint8_t(width >> 8);
            jpeg[i + 8] = uint8_t(width);
            return jpeg;
        }
    }
    ADD_FAILURE() << "no baseline frame header";
    return jpeg;
}

// The bytes of `jpeg` with its last scan repeated `copies` more times before the end of the image.
std::vector<uint8_t> JpegWithScansRepeated(const std::vector<uint8_t>& jpeg, int copies) {
    size_t last = 0;
    for (size_t i = 2; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) last = i;
    std::vector<uint8_t> bytes(jpeg.begin(), jpeg.end() - 2);
    for (int copy = 0; copy < copies; ++copy) bytes.insert(bytes.end(), jpeg.begin() + last, jpeg.end() - 2);
    bytes.insert(bytes.end(), {0xFF, 0xD9});
    return bytes;
}

std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t keep) {
    bytes.resize(keep);
    return bytes;
}

TEST(PageTrace, BadInputGivesAClearError) {
    const GreyImage page =
        DrawSampleScan({.width = 120, .height = 120, .columns = 1, .rows = 1, .grain = 10});
    const std::vector<uint8_t> png = EncodeGreyPng(page);
    const std::vector<uint8_t> jpeg = EncodeGreyJpeg(page, 80);
    const GreyImage blank{64, 64, std::vector<uint8_t>(64 * 64, 240)};
    const GreyImage dark{64, 64, std::vector<uint8_t>(64 * 64, 10)};
    GreyImage noise{128, 128, std::vector<uint8_t>(128 * 128)};
    uint32_t random = 1;  // xorshift32: black or white at random, as a photograph of gravel thresholds
    for (uint8_t& pixel : noise.pixels) {
        random ^= random << 13;
        random ^= random >> 17;
        random ^= random << 5;
        pixel = random & 1 ? 255 : 0;
    }
    const std::string text = "<svg xmlns=\"http://www.w3.org/2000/svg\"/>";
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        bool looksLikeImage;
        const char* error;
        PageTraceSettings settings = {};
    } cases[] = {
        {"nothing", {}, false, "neither a PNG nor a JPEG"},
        {"SVG text", {text.begin(), text.end()}, false, "neither a PNG nor a JPEG"},
        {"PNG signature only", Cut(png, 8), true, "no image header"},
        {"PNG cut in its pixels", Cut(png, png.size() / 2), true, "PNG is truncated or damaged"},
        {"JPEG cut in its header", Cut(jpeg, 40), true, "JPEG is truncated or damaged"},
        {"JPEG cut in its pixels", Cut(jpeg, jpeg.size() / 2), true, "JPEG is truncated or damaged"},
        {"PNG of 100000 x 100000", PngClaiming(png, 100000, 100000), true, "100000 x 100000 pixels, outside"},
        {"PNG of 4097 x 1", PngClaiming(png, 4097, 1), true, "4097 x 1 pixels, outside"},
        {"JPEG of 65000 x 65000", JpegClaiming(jpeg, 65000, 65000), true, "65000 x 65000 pixels, outside"},
        {"JPEG of 600 scans and more", JpegWithScansRepeated(EncodeGreyJpeg(page, 80, true), 600), true,
         "scans, more than the 500 a page may have"},
        {"blank page", EncodeGreyPng(blank), true, "no ink"},
        {"ink all over", EncodeGreyJpeg(dark, 90), true, "ink all over"},
        {"noise", EncodeGreyPng(noise), true, "too detailed to trace", {.maxOutlineLength = 2000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LooksLikeRasterPage(c.bytes), c.looksLikeImage);
        const PageTraceResult traced = TraceRasterPage(c.bytes, c.settings);
        EXPECT_FALSE(traced.ok);
        EXPECT_NE(traced.error.find(c.error), std::string::npos) << traced.error;
        EXPECT_TRUE(traced.svgText.empty());
    }
}

TEST(PageTrace, OtsuSplitsInkFromPaperOnlyWhereBothShow) {
    auto image = [](std::vector<std::pair<uint8_t, int>> levels) {
        GreyImage grey;
        for (const auto& [level, count] : levels) grey.pixels.insert(grey.pixels.end(), count, level);
        grey.width = int(grey.pixels.size());
        grey.height = 1;
        return grey;
    };
    // Between the ink's and the paper's peaks, the middle of the empty levels.
    EXPECT_EQ(OtsuThreshold(image({{30, 100}, {230, 900}})), 129);
    // Paper only (grain included) is never split; nor is an all-dark page.
    EXPECT_EQ(OtsuThreshold(image({{240, 500}})), -1);
    EXPECT_EQ(OtsuThreshold(image({{228, 300}, {240, 400}, {252, 300}})), -1);
    EXPECT_EQ(OtsuThreshold(image({{12, 500}})), 255);
}

}  // namespace
}  // namespace hueleaf
