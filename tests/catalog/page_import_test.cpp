#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "catalog/page_import.h"
#include "catalog/page_stages.h"
#include "catalog/picture_loader.h"

namespace hueleaf {
namespace {

std::string Page(const std::string& name) {
    std::ifstream file(std::string(HUELEAF_PAGES_DIR) + "/" + name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The regions of a page as the import cuts them, with their neighbours and colours.
page::CutPage Cut(const std::string& svg, const PageImportSettings& settings, int colors) {
    const SvgImportResult imported = ImportSvg(svg, ColoringImportSettings());
    EXPECT_TRUE(imported.ok);
    page::PageFrame frame;
    frame.origin = {imported.scene.viewBox.x, imported.scene.viewBox.y};
    frame.scale = page::kAcross / std::max(imported.scene.viewBox.width, imported.scene.viewBox.height);
    frame.width = imported.scene.viewBox.width * frame.scale;
    frame.height = imported.scene.viewBox.height * frame.scale;
    page::CutPage cut =
        page::CutRegions(page::PaintPage(page::OutlineShapes(imported.scene, frame)), frame, settings);
    page::AssignColors(cut.regions, page::MakePalette(colors, settings.seed));
    return cut;
}

TEST(PageImport, PagesBecomePicturesWithTheirRegions) {
    struct Case {
        const char* file;
        PageKind kind;
        size_t regions;
    };
    const Case cases[] = {
        {"cells.svg", PageKind::LineArt, 5},     // two near-blacks are one ink; the frame is a region
        {"gap.svg", PageKind::LineArt, 3},       // the 1.5-unit gap is closed: two cells, not one
        {"nested.svg", PageKind::LineArt, 4},    // rings with holes; the black dot stays ink
        {"hatching.svg", PageKind::LineArt, 3},  // the strips between hatch lines fold into the ink
        {"opacity.svg", PageKind::LineArt, 3},   // a half-transparent black outline is ink, not grey
        {"map.svg", PageKind::FewColour, 25},    // 24 counties of one grey and the sea
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const PageImportResult page = ImportPage(Page(c.file));
        ASSERT_TRUE(page.ok) << page.error;
        EXPECT_EQ(page.kind, c.kind);
        EXPECT_EQ(page.regions, c.regions);
        EXPECT_EQ(page.conflicts, 0u);

        // The game reads it: one part per region plus the ink, every colourable part tappable
        // at the closest zoom, the outlines exactly black and no grey part among the colours.
        PictureLoadResult picture = LoadPicture(page.svgText, {});
        ASSERT_EQ(picture.status, PictureStatus::Ok);
        EXPECT_FLOAT_EQ(std::max(picture.info.viewBox.width, picture.info.viewBox.height), 2048.0f);
        size_t colorable = 0, black = 0;
        for (const Geometry& g : picture.TakeGeometries()) {
            const uint32_t rgb = page::ToRgb(g.color);
            if (rgb == 0) {
                ++black;
                continue;
            }
            ++colorable;
            EXPECT_GE(std::min(g.unclippedBounds.width, g.unclippedBounds.height), 12.5f);
            EXPECT_NE(std::find(page.palette.begin(), page.palette.end(), rgb), page.palette.end());
        }
        EXPECT_EQ(colorable, c.regions);
        EXPECT_LE(black, 1u);
    }
}

TEST(PageImport, OutlineGapsCloseOnlyUpToTheSetting) {
    const std::string gap = Page("gap.svg");
    EXPECT_EQ(ImportPage(gap, {.closeGaps = 0.0f}).regions, 2u);  // the two cells leak into one
    EXPECT_EQ(ImportPage(gap, {.closeGaps = 1.0f}).regions, 2u);
    EXPECT_EQ(ImportPage(gap, {.closeGaps = 2.0f}).regions, 3u);
}

TEST(PageImport, NeighboursAcrossAnEdgeGetDifferentColoursCornersMayShare) {
    const page::CutPage map = Cut(Page("map.svg"), {}, 6);
    ASSERT_EQ(map.regions.size(), 25u);
    // Counties on a 6 x 4 grid: each touches the ones beside it along an edge (and the sea when on
    // the border); the diagonal ones only at a corner.
    size_t edges = 0;
    for (size_t i = 0; i < map.regions.size(); ++i)
        for (size_t j : map.regions[i].neighbours) {
            EXPECT_NE(map.regions[i].color, map.regions[j].color) << i << " " << j;
            if (j > i) ++edges;
        }
    const size_t gridEdges = 5 * 4 + 6 * 3, seaEdges = 2 * 6 + 2 * 4 - 4;
    EXPECT_EQ(edges, gridEdges + seaEdges);

    const page::CutPage cells = Cut(Page("cells.svg"), {}, 5);
    // The frame touches the three cells; the middle cell holds the inner one.
    EXPECT_EQ(cells.regions.size(), 5u);
    for (const page::Region& region : cells.regions)
        for (size_t j : region.neighbours) EXPECT_NE(region.color, cells.regions[j].color);
}

TEST(PageImport, PalettesStayApartForEveryViewerAndSize) {
    for (uint32_t seed : {1u, 2u, 77u, 4000000000u})
        for (int k = 2; k <= 16; ++k) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", " << k << " colours");
            const std::vector<uint32_t> palette = page::MakePalette(k, seed);
            ASSERT_EQ(palette.size(), static_cast<size_t>(k));
            EXPECT_GT(page::SmallestDifference(palette), 10.0);  // the review's threshold is 8
            for (uint32_t c : palette) {
                EXPECT_GT(page::ColorDifference(c, 0xffffff), 10.0);
                EXPECT_GT(page::ColorDifference(c, 0x000000), 10.0);
            }
            EXPECT_TRUE(std::is_sorted(palette.begin(), palette.end(), [](uint32_t a, uint32_t b) {
                return page::Lightness(a) > page::Lightness(b);
            }));
        }
}

TEST(PageImport, SameSeedSameBytesAnotherSeedOtherColours) {
    const std::string map = Page("map.svg");
    const PageImportResult a = ImportPage(map, {.seed = 5}), b = ImportPage(map, {.seed = 5});
    const PageImportResult c = ImportPage(map, {.seed = 6});
    ASSERT_TRUE(a.ok && c.ok);
    EXPECT_EQ(a.svgText, b.svgText);
    EXPECT_NE(a.svgText, c.svgText);
    EXPECT_EQ(ImportPage(map, {.colors = 7}).palette.size(), 7u);
}

TEST(PageImport, LargestRegionTakesTheLightestColour) {
    const page::CutPage cells = Cut(Page("cells.svg"), {}, 5);
    const std::vector<uint32_t> palette = page::MakePalette(5, 1);
    EXPECT_EQ(cells.regions.front().color, palette.front());
}

TEST(PageImport, WhatThePictureCannotKeepIsNamed) {
    const PageImportResult page = ImportPage(Page("hatching.svg"));
    ASSERT_TRUE(page.ok);
    ASSERT_EQ(page.dropped.size(), 2u);
    EXPECT_NE(page.dropped[0].find("1 text element dropped"), std::string::npos);
    EXPECT_NE(page.dropped[0].find("Раскраска"), std::string::npos);
    EXPECT_NE(page.dropped[1].find("1 raster image dropped"), std::string::npos);
    EXPECT_TRUE(ImportPage(Page("cells.svg")).dropped.empty());
}

TEST(PageImport, BadDrawingsAreRefusedWithAReason) {
    const char* bad[] = {
        "",
        "not svg at all",
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\"></svg>",
        // outlines so dense that no part of the page is large enough to tap
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\"><rect width=\"100\" "
        "height=\"100\"/></svg>",
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 0 0\"><path d=\"M0 0 L1 1\" "
        "stroke=\"#000\"/></svg>",
    };
    // a path of 400,000 segments crossing each other all over the page
    std::string dense = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\"><path d=\"M0 0";
    for (int i = 0; i < 200000; ++i)
        dense += " L100 " + std::to_string(i % 100) + " L0 " + std::to_string((i * 7) % 100);
    dense += "\" stroke=\"#000\"/></svg>";
    std::vector<std::string> cases(std::begin(bad), std::end(bad));
    cases.push_back(dense);
    for (const std::string& svg : cases) {
        SCOPED_TRACE(svg.substr(0, 120));
        const PageImportResult page = ImportPage(svg);
        EXPECT_FALSE(page.ok);
        EXPECT_FALSE(page.error.empty());
        EXPECT_TRUE(page.svgText.empty());
    }
}

TEST(PageImport, LineArtIsToldFromDrawingsWithColours) {
    for (const char* file : {"cells.svg", "gap.svg", "nested.svg", "hatching.svg", "opacity.svg"})
        EXPECT_TRUE(LooksLikeLineArt(Page(file))) << file;
    EXPECT_FALSE(LooksLikeLineArt(Page("map.svg")));
    // An imported page has its colours: opened again, it is played as it is.
    EXPECT_FALSE(LooksLikeLineArt(ImportPage(Page("cells.svg")).svgText));
    EXPECT_FALSE(LooksLikeLineArt("not svg"));
}

// A dense zigzag stroke, its points far closer together and its teeth far smaller than the page
// shows (a drawing 100 times wider than the page would be, fitted): its outline keeps a few
// points of the 20,000 it was drawn with, so that outlining it stays linear, and it covers what
// the stroke covers, to within the outlines' flatness (0.25 units), by a count of its own: every
// sample point within half the width of the zigzag is inside, none farther than that and the
// flatness is.
TEST(PageImport, ADenseZigzagStrokeIsOutlinedByFewPointsCoveringWhatItCovers) {
    constexpr int kPoints = 20000;
    constexpr double kStep = 0.1, kTooth = 0.03, kWidth = 0.05, kFlatness = 0.25;
    std::vector<Vector2> line;
    std::string points;
    for (int i = 0; i < kPoints; ++i) {
        line.push_back(
            {static_cast<float>(10.0 + kStep * i), static_cast<float>(1000.0 + (i % 2 ? kTooth : -kTooth))});
        char text[48];
        std::snprintf(text, sizeof text, "%.2f,%.2f ", line.back().x, line.back().y);
        points += text;
    }
    const std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 2048 2048\">"
        "<polyline points=\"" +
        points + "\" fill=\"none\" stroke=\"#000\" stroke-width=\"0.05\"/></svg>";
    const SvgImportResult imported = ImportSvg(svg, ColoringImportSettings());
    ASSERT_TRUE(imported.ok);
    page::PageFrame frame;  // the viewBox is the page: one unit per output unit
    frame.scale = 1.0;
    const std::vector<page::PageShape> shapes = page::OutlineShapes(imported.scene, frame);
    ASSERT_EQ(shapes.size(), 1u);
    size_t outline = 0;
    for (const ClipperLib::Path& ring : shapes[0].paths) outline += ring.size();
    EXPECT_LT(outline, kPoints / 10);

    // The distance from (x, y) to the zigzag, from the segments near x.
    const auto distance = [&](double x, double y) {
        const int i = static_cast<int>((x - 10.0) / kStep);
        double best = 1e9;
        for (int k = std::max(0, i - 3); k < std::min(kPoints - 1, i + 4); ++k) {
            const double ax = line[k].x, ay = line[k].y, dx = line[k + 1].x - ax, dy = line[k + 1].y - ay;
            const double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
            best = std::min(best, std::hypot(x - ax - t * dx, y - ay - t * dy));
        }
        return best;
    };
    const auto covered = [&](double x, double y) {
        const ClipperLib::IntPoint p{std::llround(x * page::kScale), std::llround(y * page::kScale)};
        int winding = 0;
        for (const ClipperLib::Path& ring : shapes[0].paths)
            if (ClipperLib::PointInPolygon(p, ring) != 0) winding += ClipperLib::Orientation(ring) ? 1 : -1;
        return winding != 0;
    };
    int inside = 0, missed = 0, beyond = 0;
    for (double x = 500.0; x < 520.0; x += 0.037)
        for (double y = 999.6; y <= 1000.4; y += 0.011) {
            const double d = distance(x, y);
            const bool in = covered(x, y);
            inside += in;
            missed += !in && d <= kWidth * 0.5;
            beyond += in && d > kWidth * 0.5 + kFlatness;
        }
    EXPECT_GT(inside, 1000);
    EXPECT_EQ(missed, 0);
    EXPECT_EQ(beyond, 0);
}

}  // namespace
}  // namespace hueleaf
