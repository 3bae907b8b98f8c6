// The tessellator: fill rules, strokes, curve flattening, order, bounds, and triangulations that
// cover each shape exactly once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>

#include "vector/benchmark_drawing.h"
#include "vector/vector.h"

namespace hueleaf {
namespace {

std::vector<Geometry> Tessellate(const std::string& body, const TessellationOptions& options = {}) {
    const SvgImportResult r =
        ImportSvg("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 400 400\">" + body + "</svg>");
    EXPECT_TRUE(r.ok) << r.error;
    return TessellateScene(r.scene, options);
}

double TriangleArea(Vector2 a, Vector2 b, Vector2 c) {
    return 0.5 * std::fabs((b.x - a.x) * static_cast<double>(c.y - a.y) -
                           (c.x - a.x) * static_cast<double>(b.y - a.y));
}

double CoveredArea(const Geometry& g) {
    double area = 0;
    for (size_t i = 0; i + 2 < g.indices.size(); i += 3)
        area += TriangleArea(g.vertices[g.indices[i]], g.vertices[g.indices[i + 1]],
                             g.vertices[g.indices[i + 2]]);
    return area;
}

// Renders one geometry at half opacity, one pixel per unit: triangles that overlap show as
// pixels more opaque than half. Returns the number of pixels touched, or -1 on an overlap.
int CoverageWithoutOverlap(Geometry g) {
    g.hasGradient = false;
    g.color = {1, 0, 0, 0.5f};
    const auto sprite = BuildSprite(g);
    const Texture t = RenderSpriteToTexture(*sprite, static_cast<int>(std::ceil(sprite->bounds.width)),
                                            static_cast<int>(std::ceil(sprite->bounds.height)));
    int covered = 0;
    for (size_t i = 3; i < t.rgba.size(); i += 4) {
        if (t.rgba[i] == 0) continue;
        if (t.rgba[i] > 128) return -1;
        ++covered;
    }
    return covered;
}

// Samples on a grid of `step` over `bounds` (offset from round numbers, so that no sample falls on
// a triangle's edge): how many of the triangles cover each, row by row.
std::vector<uint8_t> TriangleCoverage(const Geometry& g, const Rect& bounds, double step, int columns,
                                      int rows) {
    std::vector<uint8_t> count(static_cast<size_t>(columns) * rows, 0);
    const double x0 = bounds.xMin() + 0.0137 * step, y0 = bounds.yMin() + 0.0291 * step;
    for (size_t t = 0; t + 2 < g.indices.size(); t += 3) {
        const Vector2 a = g.vertices[g.indices[t]], b = g.vertices[g.indices[t + 1]],
                      c = g.vertices[g.indices[t + 2]];
        auto edge = [](Vector2 p, Vector2 q, double x, double y) {
            return (static_cast<double>(q.x) - p.x) * (y - p.y) -
                   (static_cast<double>(q.y) - p.y) * (x - p.x);
        };
        const double area = edge(a, b, c.x, c.y);
        if (area == 0) continue;
        const int i0 = std::max(0, static_cast<int>(std::floor((std::min({a.x, b.x, c.x}) - x0) / step)));
        const int i1 =
            std::min(columns - 1, static_cast<int>(std::ceil((std::max({a.x, b.x, c.x}) - x0) / step)));
        const int j0 = std::max(0, static_cast<int>(std::floor((std::min({a.y, b.y, c.y}) - y0) / step)));
        const int j1 =
            std::min(rows - 1, static_cast<int>(std::ceil((std::max({a.y, b.y, c.y}) - y0) / step)));
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i) {
                const double x = x0 + i * step, y = y0 + j * step;
                const double u = edge(a, b, x, y) / area, v = edge(b, c, x, y) / area,
                             w = edge(c, a, x, y) / area;
                if (u >= 0 && v >= 0 && w >= 0) ++count[static_cast<size_t>(j) * columns + i];
            }
    }
    return count;
}

std::string Star(const char* rule) {
    // A pentagram, outer radius 100, drawn by joining every second point.
    std::string d = "M";
    for (int k = 0; k < 5; ++k) {
        const double a = -std::numbers::pi / 2 + k * 4 * std::numbers::pi / 5;
        d += std::to_string(200 + 100 * std::cos(a)) + "," + std::to_string(200 + 100 * std::sin(a)) + " ";
    }
    return "<path fill-rule=\"" + std::string(rule) + "\" d=\"" + d + "Z\"/>";
}

TEST(VectorFillRules, EvenOddAndNonZeroCoverDifferentAreas) {
    const double R = 100, r = R * std::cos(2 * std::numbers::pi / 5) / std::cos(std::numbers::pi / 5);
    const double star = 5 * R * r * std::sin(std::numbers::pi / 5);
    const double pentagon = 2.5 * r * r * std::sin(2 * std::numbers::pi / 5);
    const std::string outer = "M0 0H100V100H0Z", innerSame = "M25 25H75V75H25Z",
                      innerReversed = "M25 25V75H75V25Z";
    struct Case {
        std::string name, body;
        double area;
    };
    const Case cases[] = {
        {"star nonzero", Star("nonzero"), star},
        {"star evenodd", Star("evenodd"), star - pentagon},
        {"same winding nonzero", "<path d=\"" + outer + innerSame + "\"/>", 10000},
        {"same winding evenodd", "<path fill-rule=\"evenodd\" d=\"" + outer + innerSame + "\"/>", 7500},
        {"reversed hole nonzero", "<path d=\"" + outer + innerReversed + "\"/>", 7500},
        {"island in a hole",
         "<path fill-rule=\"evenodd\" d=\"M0 0H300V300H0Z M50 50H250V250H50Z M100 100H200V200H100Z\"/>",
         300.0 * 300 - 200 * 200 + 100 * 100},
        {"bow tie nonzero", "<path d=\"M0 0L100 100L100 0L0 100Z\"/>", 5000},
        {"two holes",
         "<path fill-rule=\"evenodd\" d=\"M0 0H300V100H0Z M20 20H80V80H20Z M120 20H180V80H120Z\"/>",
         30000 - 2 * 3600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto geometries = Tessellate(c.body);
        ASSERT_EQ(geometries.size(), 1u);
        EXPECT_NEAR(CoveredArea(geometries[0]), c.area, c.area * 1e-4);
        EXPECT_GT(CoverageWithoutOverlap(geometries[0]), 0);
    }
    // A path that goes out along an arc and back along the same arc encloses nothing; its two
    // flattenings differ slightly and cross, leaving slivers that must not become big triangles.
    for (const char* rule : {"nonzero", "evenodd"}) {
        SCOPED_TRACE(rule);
        const auto g = Tessellate("<path fill-rule=\"" + std::string(rule) +
                                  "\" d=\"M20 100 a40 20 30 1 0 80 0 a40 20 30 0 1 -80 0z\"/>");
        double area = 0;
        for (const Geometry& geometry : g) area += CoveredArea(geometry);
        EXPECT_LT(area, 40.0);
    }
}

TEST(VectorFillRules, RingsThatMeetThemselvesOnlyAtCornersOrNeverCoverTheirArea) {
    // A ring that never meets itself (a long one, that Clipper would take box by box) is
    // triangulated as it is; rings that touch themselves at a corner, run back along an edge or
    // put a corner on another edge go through Clipper. Either way each covers its area once.
    std::string star = "M";
    for (int k = 0; k < 600; ++k) {
        const double a = 2 * std::numbers::pi * k / 600, r = k % 2 ? 150 : 130;
        star += std::to_string(200 + r * std::cos(a)) + "," + std::to_string(200 + r * std::sin(a)) + " ";
    }
    double starArea = 0;
    for (int k = 0; k < 600; ++k) {
        const double r0 = k % 2 ? 150 : 130, r1 = k % 2 ? 130 : 150;
        starArea += 0.5 * r0 * r1 * std::sin(2 * std::numbers::pi / 600);
    }
    const std::pair<std::string, double> cases[] = {
        {star + "Z", starArea},
        {"M0 0L50 50L100 0L100 100L50 50L0 100Z", 5000},                  // touches itself at a corner
        {"M0 0L100 0L100 100L50 100L50 150L50 100L0 100Z", 10000},        // a spike there and back
        {"M0 0L100 0L100 100L60 100L50 0L40 100L0 100Z", 9000},           // a corner on an edge
        {"M10 10L390 10L390 390L10 390L10 200L200 200L10 200Z", 144400},  // an edge run back along
    };
    for (const auto& [d, area] : cases) {
        for (const char* rule : {"nonzero", "evenodd"}) {
            SCOPED_TRACE(d.substr(0, 40) + " " + rule);
            const auto g = Tessellate("<path fill-rule=\"" + std::string(rule) + "\" d=\"" + d + "\"/>");
            ASSERT_EQ(g.size(), 1u);
            EXPECT_NEAR(CoveredArea(g[0]), area, area * 1e-4);
            EXPECT_GT(CoverageWithoutOverlap(g[0]), 0);
        }
    }
}

TEST(VectorFillRules, RandomSelfCrossingPathsCoverExactlyTheirPixels) {
    // Tangled straight-edged paths (crossings, repeated points, edges that double back) checked
    // pixel by pixel against the fill rule evaluated directly at each pixel centre.
    std::mt19937 rng(11);
    // Points drawn from a small pool, so that paths revisit points and run back along edges.
    std::vector<std::pair<double, double>> pool(14);
    for (auto& p : pool) p = {(rng() % 100000) / 1000.0, (rng() % 100000) / 1000.0};
    for (int iteration = 0; iteration < 60; ++iteration) {
        SCOPED_TRACE(iteration);
        const bool evenOdd = iteration % 2 == 1;
        std::vector<std::vector<std::pair<double, double>>> contours(1 + rng() % 3);
        std::string d;
        for (auto& contour : contours) {
            const int points = 3 + static_cast<int>(rng() % 12);
            for (int k = 0; k < points; ++k) contour.push_back(pool[rng() % pool.size()]);
            for (size_t k = 0; k < contour.size(); ++k)
                d += (k == 0 ? "M" : "L") + std::to_string(contour[k].first) + "," +
                     std::to_string(contour[k].second);
            d += "Z";
        }
        // A frame at (0,0)-(100,100) fixes the sprite's bounds to the 100 x 100 pixel grid.
        const auto g = Tessellate(
            "<path d=\"M-0.5 -0.5h101v101h-101z M0 0v100h100v-100z\" fill-rule=\"evenodd\"/>"
            "<path fill-rule=\"" +
            std::string(evenOdd ? "evenodd" : "nonzero") + "\" d=\"" + d + "\"/>");
        std::vector<Geometry> shape;
        for (const Geometry& geometry : g)
            if (geometry.shapeIndex == 1) shape.push_back(geometry);
        Geometry frame = g[0];
        frame.color = Color::Clear();
        shape.insert(shape.begin(), frame);
        for (size_t i = 1; i < shape.size(); ++i) shape[i].color = {1, 0, 0, 0.5f};
        const Texture t = RenderSpriteToTexture(*BuildSprite(shape), 101, 101);
        int mismatches = 0, overlaps = 0;
        for (int py = 0; py < 100; ++py) {
            for (int px = 0; px < 100; ++px) {
                // Winding numbers at points of the pixel (drawing y is pixel y here: the frame
                // starts at -0.5); a pixel that an edge crosses is partly covered.
                auto insideAt = [&](double x, double y) {
                    int winding = 0;
                    for (const auto& contour : contours) {
                        for (size_t k = 0; k < contour.size(); ++k) {
                            const auto [x0, y0] = contour[k];
                            const auto [x1, y1] = contour[(k + 1) % contour.size()];
                            if ((y0 <= y) != (y1 <= y)) {
                                const double cross = x0 + (y - y0) * (x1 - x0) / (y1 - y0);
                                if (cross > x) winding += y1 > y0 ? 1 : -1;
                            }
                        }
                    }
                    return evenOdd ? (winding % 2 != 0) : winding != 0;
                };
                // The share of the pixel inside, from 6 x 6 samples, against its alpha at half.
                int inside = 0;
                for (int j = 0; j < 6; ++j)
                    for (int i = 0; i < 6; ++i)
                        inside += insideAt(px - 0.5 + (i + 0.5) / 6, py - 0.5 + (j + 0.5) / 6);
                const uint8_t alpha = t.Pixel(px, py)[3];
                if (alpha > 129) ++overlaps;
                if (std::abs(alpha - 128.0 * inside / 36) > 16) ++mismatches;
            }
        }
        // Slivers thinner than the samples' spacing may fall either way; where Clipper's rings
        // touch along a line, the two sides meet within rounding.
        EXPECT_LE(overlaps, 1);
        EXPECT_LE(mismatches, 3);
    }
}

// The distance from (x, y) to the nearest edge of a closed ring.
double DistanceToRing(const std::vector<Vector2>& ring, double x, double y) {
    double nearest = INFINITY;
    for (size_t k = 0; k < ring.size(); ++k) {
        const Vector2 a = ring[k], b = ring[(k + 1) % ring.size()];
        const double ex = b.x - a.x, ey = b.y - a.y, px = x - a.x, py = y - a.y, len2 = ex * ex + ey * ey;
        const double u = len2 > 0 ? std::clamp((px * ex + py * ey) / len2, 0.0, 1.0) : 0.0;
        nearest = std::min(nearest, std::hypot(px - u * ex, py - u * ey));
    }
    return nearest;
}

TEST(VectorFillRules, DenseTangledPathsCoverWhatTheirWindingNumbersSay) {
    // One path through hundreds or thousands of random points, crossing itself tens of thousands
    // of times: on a grid of samples, the triangles cover exactly those whose winding number the
    // fill rule counts in, worked out here row by row from the path's edges, and none twice.
    struct Case {
        int points;
        bool evenOdd;
    };
    for (const Case& c : {Case{1500, false}, Case{700, true}, Case{200, false}}) {
        SCOPED_TRACE(c.points);
        std::string svg = GenerateTangledPath(c.points, 9);
        if (c.evenOdd) svg.replace(svg.find("<path "), 6, "<path fill-rule=\"evenodd\" ");
        const SvgImportResult r = ImportSvg(svg);
        ASSERT_TRUE(r.ok) << r.error;
        const auto g = TessellateScene(r.scene);
        ASSERT_EQ(g.size(), 1u);
        const Contour& contour = r.scene.shapes[0].contours[0];
        std::vector<Vector2> ring{r.scene.shapes[0].transform.Apply(contour.start)};
        for (const BezierSegment& s : contour.segments)
            ring.push_back(r.scene.shapes[0].transform.Apply(s.p3));
        const Rect bounds{0, 0, 2048, 2048};
        const double step = 4;
        const int side = static_cast<int>(2048 / step);
        const std::vector<uint8_t> covered = TriangleCoverage(g[0], bounds, step, side, side);
        size_t inside = 0, strays = 0, twice = 0;
        std::vector<std::pair<double, int>> crossings;
        for (int j = 0; j < side; ++j) {
            const double y = 0.0291 * step + j * step;
            crossings.clear();
            for (size_t k = 0; k < ring.size(); ++k) {
                const Vector2 a = ring[k], b = ring[(k + 1) % ring.size()];
                if ((a.y <= y) != (b.y <= y))
                    crossings.emplace_back(a.x + (y - a.y) * (b.x - a.x) / (static_cast<double>(b.y) - a.y),
                                           b.y > a.y ? 1 : -1);
            }
            std::sort(crossings.begin(), crossings.end());
            size_t next = 0;
            int winding = 0;
            for (int i = 0; i < side; ++i) {
                const double x = 0.0137 * step + i * step;
                while (next < crossings.size() && crossings[next].first < x)
                    winding += crossings[next++].second;
                const bool in = c.evenOdd ? winding % 2 != 0 : winding != 0;
                const uint8_t n = covered[static_cast<size_t>(j) * side + i];
                inside += in;
                twice += n > 1;
                if ((n > 0) != in && DistanceToRing(ring, x, y) > 0.01) ++strays;
            }
        }
        EXPECT_GT(inside, covered.size() / 10);
        EXPECT_EQ(twice, 0u);
        // Only a sample within Clipper's rounding (1/1024 unit) of an edge may fall either way.
        EXPECT_EQ(strays, 0u);
    }
}

TEST(VectorStrokes, AreaIsCloseToLengthTimesWidth) {
    struct Case {
        std::string name, body;
        double area;
    };
    const double pi = std::numbers::pi;
    const Case cases[] = {
        {"butt line", "<path d=\"M10 10H210\" stroke=\"#000\" stroke-width=\"10\" fill=\"none\"/>", 200 * 10},
        {"square caps",
         "<line x1=\"10\" y1=\"10\" x2=\"210\" y2=\"10\" stroke=\"#000\" stroke-width=\"10\" "
         "stroke-linecap=\"square\"/>",
         210 * 10},
        {"round caps",
         "<line x1=\"10\" y1=\"10\" x2=\"210\" y2=\"10\" stroke=\"#000\" stroke-width=\"10\" "
         "stroke-linecap=\"round\"/>",
         200 * 10 + pi * 25},
        {"closed square",
         "<rect x=\"50\" y=\"50\" width=\"100\" height=\"100\" fill=\"none\" stroke=\"red\" "
         "stroke-width=\"4\"/>",
         400 * 4},
        {"circle",
         "<circle cx=\"200\" cy=\"200\" r=\"100\" fill=\"none\" stroke=\"red\" stroke-width=\"6\"/>",
         2 * pi * 100 * 6},
        {"scaled",
         "<g transform=\"scale(2)\"><path d=\"M10 10H110\" stroke=\"#000\" stroke-width=\"5\" "
         "fill=\"none\"/></g>",
         200 * 10},
        // The pen stretches with the shape: 3 x 4 wide on the sides, 4 on top and bottom.
        {"stretched",
         "<rect x=\"10\" y=\"10\" width=\"20\" height=\"30\" fill=\"none\" stroke=\"#000\" "
         "stroke-width=\"4\" transform=\"scale(3,1)\"/>",
         3 * (24 * 34 - 16 * 26)},
        // Two crossing strokes: the square where they cross is covered once.
        {"crossing",
         "<path d=\"M10 10L110 110M110 10L10 110\" fill=\"none\" stroke=\"#000\" stroke-width=\"10\"/>",
         2 * 100 * std::numbers::sqrt2 * 10 - 100},
        // Back to its start without Z: all four sides, butt ends there (no corner joins them).
        {"open square",
         "<path d=\"M50 50H150V150H50V50\" fill=\"none\" stroke=\"#000\" stroke-width=\"10\"/>",
         110 * 110 - 90 * 90 - 5 * 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto geometries = Tessellate(c.body);
        ASSERT_EQ(geometries.size(), 1u);
        EXPECT_TRUE(geometries[0].isStroke);
        EXPECT_NEAR(CoveredArea(geometries[0]), c.area, c.area * 0.01);
        EXPECT_GT(CoverageWithoutOverlap(geometries[0]), 0);
    }
}

TEST(VectorStrokes, RoundJoinedRingsCoverWhatTheRoundCappedPathAroundThemDoes) {
    // A ring with round joins covers what the same points as an open path with round caps do
    // (its start's cap is a round join all the way round): closed rings are drawn piece by piece,
    // tight spots merged, open round-capped paths by Clipper's offset.
    struct Case {
        const char* name;
        std::string d;
        const char* width;
    };
    const Case cases[] = {
        // A smooth blob of quadratic curves, as the game's drawings have.
        {"blob", "M130 100Q150 60 110 50Q70 40 60 80Q50 120 90 140Q130 160 130 100", "3"},
        // Sharp inner corners whose pieces overlap their neighbours'.
        {"star", "M100 20L115 85L180 100L115 115L100 180L85 115L20 100L85 85L100 20", "12"},
        // A ring so small that its stroke fills its hole.
        {"small", "M100 100L104 100L104 104L100 104L100 100", "6"},
        // A spike that turns nearly right back.
        {"spike", "M50 50L150 50L150 150L100 52L50 150L50 50", "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string style = std::string("fill=\"none\" stroke=\"#000\" stroke-width=\"") + c.width +
                                  "\" stroke-linejoin=\"round\"";
        const auto ring = Tessellate("<path d=\"" + c.d + "Z\" " + style + "/>");
        const auto around = Tessellate("<path d=\"" + c.d + "\" " + style + " stroke-linecap=\"round\"/>");
        ASSERT_EQ(ring.size(), 1u);
        ASSERT_EQ(around.size(), 1u);
        const double area = CoveredArea(around[0]);
        EXPECT_NEAR(CoveredArea(ring[0]), area, area * 0.002);
        EXPECT_GT(CoverageWithoutOverlap(ring[0]), 0);
    }
}

TEST(VectorStrokes, JoinsFollowTheMiterLimit) {
    // A sharp 'V': a miter within the limit reaches far beyond the cut corner of a low limit.
    const std::string path =
        "<path d=\"M100 300L150 100L200 300\" fill=\"none\" stroke=\"#000\" stroke-width=\"10\" ";
    const float sharpTop = Tessellate(path + "stroke-miterlimit=\"20\"/>")[0].unclippedBounds.y;
    const float cutTop = Tessellate(path + "stroke-miterlimit=\"2\"/>")[0].unclippedBounds.y;
    const float roundTop = Tessellate(path + "stroke-linejoin=\"round\"/>")[0].unclippedBounds.y;
    const float bevelTop = Tessellate(path + "stroke-linejoin=\"bevel\"/>")[0].unclippedBounds.y;
    EXPECT_LT(sharpTop, 85.0f);  // the miter tip: 5 / sin(half angle) above the corner
    // Past the limit the miter falls back to a bevel: the outer corners of the two segments,
    // 5 * sin(atan(50 / 200)) above the corner, joined straight.
    const float bevelCorner = 100.0f - 5.0f * std::sin(std::atan(0.25f));
    EXPECT_NEAR(cutTop, bevelCorner, 0.01f);
    EXPECT_NEAR(bevelTop, bevelCorner, 0.01f);
    EXPECT_NEAR(roundTop, 95.0f, 0.2f);
    // Where two curves meet in a point, the miter follows the curves' own directions there, (+-5, 40),
    // not the flattened chords': its tip lies 2 / sin(atan(5 / 40)) above the corner.
    const float curvedTop =
        Tessellate(
            "<path d=\"M100 200C140 200 145 140 150 100C155 140 160 200 200 200\" "
            "fill=\"none\" stroke=\"#000\" stroke-width=\"4\" stroke-miterlimit=\"10\"/>")[0]
            .unclippedBounds.y;
    EXPECT_NEAR(curvedTop, 100.0f - 2.0f * std::sqrt(40.0f * 40.0f + 5.0f * 5.0f) / 5.0f, 0.05f);
    // A right-angled bevel cuts the corner: its area lies between the miter's and the square's.
    const std::string corner =
        "<path d=\"M100 100H200V200\" fill=\"none\" stroke=\"#000\" stroke-width=\"20\" ";
    const double miter = CoveredArea(Tessellate(corner + "/>")[0]);
    const double bevel = CoveredArea(Tessellate(corner + "stroke-linejoin=\"bevel\"/>")[0]);
    EXPECT_NEAR(miter - bevel, 50.0, 0.01);  // the cut-off corner triangle: half of 10 x 10
}

TEST(VectorStrokes, ZeroLengthSubpathsGetTheirCapsDot) {
    // As browsers draw them (a lone moveto is no subpath, it draws nothing).
    struct Case {
        const char* cap;
        double area;  // 0: nothing drawn
    };
    const Case cases[] = {{"round", std::numbers::pi * 25}, {"square", 100}, {"butt", 0}};
    for (const Case& c : cases) {
        for (const char* d : {"M100 100Z", "M100 100L100 100", "M100 100l0 0 0 0"}) {
            SCOPED_TRACE(std::string(c.cap) + " " + d);
            const auto g = Tessellate(
                "<path d=\"" + std::string(d) +
                "\" fill=\"none\" stroke=\"#000\" stroke-width=\"10\" stroke-linecap=\"" + c.cap + "\"/>");
            if (c.area == 0) {
                EXPECT_TRUE(g.empty());
                continue;
            }
            ASSERT_EQ(g.size(), 1u);
            // The round dot's polygon keeps within the flattening's tolerance of the circle.
            EXPECT_NEAR(CoveredArea(g[0]), c.area, c.area * 0.04);
            EXPECT_NEAR(g[0].unclippedBounds.width, 10.0f, 0.2f);
            EXPECT_NEAR(g[0].unclippedBounds.height, 10.0f, 0.2f);
        }
    }
}

TEST(VectorStrokes, LongWavyPathsOutlineWaveByWave) {
    // A stroke far wider than its waves: every wave's outline is the same, so a thousand of them
    // cover 50 times what the waves from the 10th to the 20th do, and the band is the waves' height
    // plus the width.
    auto area = [](int waves) {
        const SvgImportResult r = ImportSvg(GenerateQuadChain(waves));
        EXPECT_TRUE(r.ok) << r.error;
        const auto g = TessellateScene(r.scene);
        EXPECT_EQ(g.size(), 1u);
        if (g.size() != 1) return std::pair{0.0, 0.0f};
        EXPECT_GT(CoverageWithoutOverlap(g[0]), 0);
        return std::pair{CoveredArea(g[0]), g[0].unclippedBounds.height};
    };
    const auto [a10, h10] = area(10);
    const auto [a20, h20] = area(20);
    const auto [a500, h500] = area(500);
    const auto [a1000, h1000] = area(1000);
    const double perWave = (a20 - a10) / 10;
    EXPECT_NEAR(perWave, 4 * 5.6, 4 * 0.3);
    EXPECT_NEAR(a1000 - a500, 500 * perWave, 500 * perWave * 0.005);
    for (float h : {h10, h20, h500, h1000}) EXPECT_NEAR(h, 6.0f, 0.05f);
}

TEST(VectorStrokes, ThinJaggedBordersCoverEachPixelOnce) {
    // Map borders: short segments, sharp corners, thin strokes, drawn mostly without resolving
    // overlaps (where pieces a few segments apart overlap, those go to Clipper); each stroke still
    // covers every pixel once and the area the general way gives (a transform that is not a
    // similarity takes it): about its length times its width where the stroke is thin.
    struct Case {
        int regions, borderPoints;
        uint32_t seed;
        const char* width;  // in the drawing, scaled 2 times
        bool thin;
    };
    for (const Case& c : {Case{9, 2000, 5, "0.5", true}, Case{16, 520, 1, "7", false}}) {
        SCOPED_TRACE(c.regions);
        auto tessellate = [&](const char* transform, SvgScene* scene = nullptr) {
            std::string map = GenerateMapDrawing(c.regions, c.borderPoints, c.seed);
            const std::string width = std::string("stroke-width=\"") + c.width + "\"";
            for (size_t at = 0; (at = map.find("stroke-width=\"0.5\"", at)) != std::string::npos;
                 at += width.size())
                map.replace(at, 18, width);
            map.insert(map.find('>', map.find("<svg")) + 1,
                       std::string("<g transform=\"") + transform + "\">");
            map.insert(map.rfind("</svg>"), "</g>");
            SvgImportResult r = ImportSvg(map);
            EXPECT_TRUE(r.ok) << r.error;
            auto g = TessellateScene(r.scene);
            if (scene) *scene = std::move(r.scene);
            return g;
        };
        SvgScene scene;
        const auto g = tessellate("scale(2)", &scene);
        const auto general = tessellate("scale(2, 2.00001)");
        ASSERT_EQ(g.size(), 2u * c.regions);
        ASSERT_EQ(general.size(), g.size());
        for (size_t i = 1; i < g.size(); i += 2) {
            SCOPED_TRACE(i);
            ASSERT_TRUE(g[i].isStroke);
            const double area = CoveredArea(g[i]);
            EXPECT_NEAR(area, CoveredArea(general[i]), area * 0.002);
            if (c.thin) {
                double length = 0;
                for (const Contour& contour : scene.shapes[g[i].shapeIndex].contours) {
                    Vector2 from = contour.start;
                    for (const BezierSegment& s : contour.segments)
                        length += Vector2::Distance(from, s.p3), from = s.p3;
                    length += Vector2::Distance(from, contour.start);
                }
                EXPECT_NEAR(area, 2 * length, 2 * length * 0.05);
            }
            EXPECT_GT(CoverageWithoutOverlap(g[i]), 0);
        }
    }
}

TEST(VectorStrokes, DenseRoundishStrokesCoverWhatLiesWithinHalfTheirWidthOfThePath) {
    // Closed paths of thousands of segments far shorter than the stroke is wide, wiggling at every
    // scale (round joins) or in tight waves (miter joins on turns gentle enough to stay close to
    // round): the stroke is every point within half its width of the path, checked on a fine
    // grid against the distance to the path's segments, computed here. Each sample is covered at
    // most once, and the triangles and that distance disagree only near the stroke's edge (within
    // what the outline may stray: rounding, the arcs of round joins, merged segments).
    std::string wave =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"-80 -80 160 160\"><path "
        "fill=\"none\" stroke=\"#000\" stroke-width=\"3\" d=\"M";
    for (int i = 0; i < 3000; ++i) {
        const double a = 2 * std::numbers::pi * i / 3000, r = 60 + 0.4 * std::sin(200 * a);
        wave += (i ? " L" : "") + std::to_string(r * std::cos(a)) + " " + std::to_string(r * std::sin(a));
    }
    wave += "Z\"/></svg>";
    struct Case {
        const char* name;
        std::string svg;
    };
    for (const Case& c : {Case{"coastline", GenerateCoastline(4000, 3)}, Case{"waves", wave}}) {
        SCOPED_TRACE(c.name);
        const SvgImportResult r = ImportSvg(c.svg);
        ASSERT_TRUE(r.ok) << r.error;
        const SvgShape& shape = r.scene.shapes[0];
        const auto g = TessellateScene(r.scene);
        ASSERT_EQ(g.size(), 1u);
        const Affine2D& t = shape.transform;
        const double d = 0.5 * shape.strokeWidth * std::sqrt(std::fabs(t.m[0] * t.m[3] - t.m[1] * t.m[2]));
        std::vector<Vector2> path{t.Apply(shape.contours[0].start)};
        for (const BezierSegment& s : shape.contours[0].segments) path.push_back(t.Apply(s.p3));
        const Rect& b = g[0].unclippedBounds;
        const double step = 0.2;
        const int columns = static_cast<int>(b.width / step) + 2,
                  rows = static_cast<int>(b.height / step) + 2;
        const std::vector<uint8_t> covered = TriangleCoverage(g[0], b, step, columns, rows);
        // The distance of every sample near the path to its nearest segment.
        std::vector<float> distance(covered.size(), INFINITY);
        const double x0 = b.xMin() + 0.0137 * step, y0 = b.yMin() + 0.0291 * step, reach = d + 1;
        for (size_t k = 0; k < path.size(); ++k) {
            const Vector2 p = path[k], q = path[(k + 1) % path.size()];
            const int i0 = std::max(0, static_cast<int>((std::min(p.x, q.x) - reach - x0) / step));
            const int i1 =
                std::min(columns - 1, static_cast<int>((std::max(p.x, q.x) + reach - x0) / step) + 1);
            const int j0 = std::max(0, static_cast<int>((std::min(p.y, q.y) - reach - y0) / step));
            const int j1 = std::min(rows - 1, static_cast<int>((std::max(p.y, q.y) + reach - y0) / step) + 1);
            const double ex = q.x - p.x, ey = q.y - p.y, len2 = ex * ex + ey * ey;
            for (int j = j0; j <= j1; ++j)
                for (int i = i0; i <= i1; ++i) {
                    const double x = x0 + i * step - p.x, y = y0 + j * step - p.y;
                    const double u = len2 > 0 ? std::clamp((x * ex + y * ey) / len2, 0.0, 1.0) : 0.0;
                    float& dist = distance[static_cast<size_t>(j) * columns + i];
                    dist = std::min(dist, static_cast<float>(std::hypot(x - u * ex, y - u * ey)));
                }
        }
        size_t inside = 0, twice = 0, strays = 0;
        for (size_t k = 0; k < covered.size(); ++k) {
            inside += distance[k] <= d;
            twice += covered[k] > 1;
            if ((covered[k] > 0) != (distance[k] <= d) && std::fabs(distance[k] - d) > 0.3) ++strays;
        }
        EXPECT_GT(inside, 10000u);
        EXPECT_EQ(twice, 0u);
        EXPECT_EQ(strays, 0u);
    }
}

TEST(VectorStrokes, DenseRipplesUnderAWideMiteredStrokeKeepTheirTips) {
    // Ripples 0.1 high under a stroke 10 wide, their points 0.1 apart: a straight line would come
    // within a tolerance of every point, but each crest's miter sticks out past the band. However
    // long the path, the ripples' tips stay (the band as high as a path short enough to be
    // outlined point by point gives) and each ripple adds the same area.
    auto tessellate = [](int points) {
        std::string d = "M0 0";
        for (int i = 1; i < points; ++i)
            d += " L" + std::to_string(0.1 * i) + " " +
                 std::to_string(0.1 * std::sin(0.2 * std::numbers::pi * i));
        const auto g = Tessellate(
            "<path fill=\"none\" stroke=\"#000\" stroke-width=\"10\" "
            "stroke-miterlimit=\"10\" d=\"" +
            d + "\"/>");
        EXPECT_EQ(g.size(), 1u);
        return g.empty() ? std::pair{0.0, 0.0f} : std::pair{CoveredArea(g[0]), g[0].unclippedBounds.height};
    };
    const auto [a200, h200] = tessellate(201);
    const auto [a400, h400] = tessellate(401);
    const auto [a2000, h2000] = tessellate(2001);
    const auto [a4000, h4000] = tessellate(4001);
    const double perRipple = (a400 - a200) / 20;
    EXPECT_NEAR(a4000 - a2000, 200 * perRipple, 200 * perRipple * 0.002);
    EXPECT_GT(h200, 10.15f);
    for (float h : {h400, h2000, h4000}) EXPECT_NEAR(h, h200, 0.01f);
}

TEST(VectorStrokes, HugeWidthsStayCheap) {
    // A stroke far wider than the drawing: round joins and caps with a bounded number of points.
    const auto g = Tessellate(
        "<path d=\"M0 0L100 0L100 100L0 100z\" fill=\"none\" stroke=\"#000\" "
        "stroke-width=\"1e8\" stroke-linejoin=\"round\"/>");
    ASSERT_EQ(g.size(), 1u);
    EXPECT_LT(g[0].vertices.size(), 5000u);
    EXPECT_NEAR(g[0].unclippedBounds.width, 1e8f, 1e6f);
}

TEST(VectorFlattening, OptionsBoundTheSegments) {
    // A circle of radius 100: every vertex lies on it, and each chord obeys the limits.
    struct Case {
        const char* name;
        TessellationOptions options;
        double maxChord;  // longest chord allowed
        double maxAngle;  // largest angle a chord may span (radians)
    };
    const double quarterStep = std::numbers::pi / 2 * 0.02;  // one sample along a quarter arc
    const Case cases[] = {
        {"defaults", {}, 100, 0.1 + quarterStep},
        {"chord limited", {1000, 0.5, 10, 0.02}, 1000, 2 * std::acos(1 - 0.5 / 100) + quarterStep},
        {"step limited", {20, 100, 10, 0.02}, 20, 1},
        {"coarse sampling", {1000, 100, 10, 0.5}, 1000, std::numbers::pi / 2 + 1e-3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A convex fill: its triangulation keeps the outline's vertices in order.
        const auto g = Tessellate("<circle cx=\"200\" cy=\"200\" r=\"100\"/>", c.options);
        ASSERT_EQ(g.size(), 1u);
        const auto& v = g[0].vertices;
        ASSERT_GE(v.size(), 4u);
        for (size_t i = 0; i < v.size(); ++i) {
            const Vector2 a = v[i] - Vector2{200, 200}, b = v[(i + 1) % v.size()] - Vector2{200, 200};
            EXPECT_NEAR(a.Magnitude(), 100.0f, 0.05f);
            EXPECT_LE(Vector2::Distance(a, b), c.maxChord + 1e-3);
            EXPECT_LE(
                std::acos(std::clamp((a.x * b.x + a.y * b.y) / (a.Magnitude() * b.Magnitude()), -1.0f, 1.0f)),
                c.maxAngle + 1e-3);
        }
    }
    // Tighter options give more vertices.
    const size_t loose =
        Tessellate("<circle cx=\"200\" cy=\"200\" r=\"100\"/>", {1000, 5, 1, 0.02})[0].vertices.size();
    const size_t tight = Tessellate("<circle cx=\"200\" cy=\"200\" r=\"100\"/>")[0].vertices.size();
    EXPECT_LT(loose, tight);
}

TEST(VectorFlattening, EvenPiecesKeepWithinTheChordDeviation) {
    // A circle of radius 100 in even pieces: every chord's middle within the deviation of the
    // circle (and the circle's own cubics, 0.03 off it), with not many more pieces than a circle
    // needs at that deviation (2 acos(1 - d / r) apart at most).
    for (const float deviation : {0.1f, 1.0f}) {
        SCOPED_TRACE(deviation);
        TessellationOptions options;
        options.maxChordDeviation = deviation;
        options.evenPieces = true;
        const auto g = Tessellate("<circle cx=\"200\" cy=\"200\" r=\"100\"/>", options);
        ASSERT_EQ(g.size(), 1u);
        const auto& v = g[0].vertices;
        for (size_t i = 0; i < v.size(); ++i) {
            const Vector2 middle = (v[i] + v[(i + 1) % v.size()]) * 0.5f;
            EXPECT_NEAR(Vector2::Distance(v[i], {200, 200}), 100.0f, 0.03f);
            EXPECT_GE(Vector2::Distance(middle, {200, 200}), 100.0f - deviation - 0.03f);
        }
        const double fewest = 2 * std::numbers::pi / (2 * std::acos(1 - deviation / 100.0));
        EXPECT_GE(static_cast<double>(v.size()), fewest);
        EXPECT_LE(static_cast<double>(v.size()), 1.6 * fewest + 4);
    }
}

TEST(VectorFlattening, SmallOutputsFlattenAtTheirOwnScale) {
    // A circle of radius 100 drawn at a fifth of its size: a fraction of the points it gets at
    // full size, still within half a pixel (2.5 units) of the curve; at full size and above the
    // options stay as they are.
    auto tessellate = [](float pixelsPerUnit) {
        const auto g = Tessellate("<circle cx=\"200\" cy=\"200\" r=\"100\"/>",
                                  TessellationOptionsForScale(pixelsPerUnit));
        EXPECT_EQ(g.size(), 1u);
        return g.empty() ? Geometry{} : g[0];
    };
    const Geometry full = tessellate(1), fifth = tessellate(0.2f), larger = tessellate(4);
    EXPECT_EQ(larger.vertices.size(), full.vertices.size());
    EXPECT_LT(fifth.vertices.size() * 3, full.vertices.size());
    for (const Vector2& v : fifth.vertices) EXPECT_NEAR(Vector2::Distance(v, {200, 200}), 100, 2.5);
    EXPECT_NEAR(CoveredArea(fifth), std::numbers::pi * 100 * 100, 2 * std::numbers::pi * 100 * 2.5);
}

TEST(VectorTessellation, PaintingOrderCountAndBounds) {
    const auto g = Tessellate(R"svg(
        <rect x="10" y="20" width="30" height="40" fill="#ff0000" stroke="#000" stroke-width="2"/>
        <path d="M0 0H50" stroke="#00ff00" stroke-width="4"/>
        <rect width="10" height="10" fill="none"/>
        <g transform="translate(100,100) rotate(90)"><rect width="20" height="10" fill="#0000ff"/></g>
        <path d="M0 0L10 10"/>
    )svg");
    ASSERT_EQ(g.size(), 4u);
    EXPECT_FALSE(g[0].isStroke);
    EXPECT_EQ(g[0].shapeIndex, 0);
    EXPECT_EQ(g[0].unclippedBounds, (Rect{10, 20, 30, 40}));
    EXPECT_TRUE(g[1].isStroke);
    EXPECT_EQ(g[1].unclippedBounds, (Rect{9, 19, 32, 42}));
    EXPECT_EQ(g[1].color, Color::Black());
    EXPECT_TRUE(g[2].isStroke);  // the open path's fill has no area: only its stroke
    EXPECT_EQ(g[2].shapeIndex, 1);
    EXPECT_EQ(g[3].shapeIndex, 3);
    EXPECT_NEAR(g[3].unclippedBounds.x, 90.0f, 1e-3);  // rotated: 10 wide, 20 high
    EXPECT_NEAR(g[3].unclippedBounds.width, 10.0f, 1e-3);
    EXPECT_NEAR(g[3].unclippedBounds.height, 20.0f, 1e-3);
    EXPECT_EQ(GeometryBounds(g), (Rect{0, -2, 100, 122}));
    EXPECT_TRUE(GeometryBounds({}).width == 0 && GeometryBounds({}).height == 0);
}

TEST(VectorTessellation, GradientFillsKeepTheirPaint) {
    const auto g = Tessellate(R"svg(
        <defs><linearGradient id="g"><stop offset="0" stop-color="#102030"/><stop offset="1" stop-color="#fff"/></linearGradient></defs>
        <rect width="10" height="10" fill="url(#g)" stroke="url(#g)"/>
    )svg");
    ASSERT_EQ(g.size(), 2u);
    for (const Geometry& geometry : g) {
        EXPECT_TRUE(geometry.hasGradient);
        EXPECT_EQ(geometry.color, Color::White());
        EXPECT_EQ(geometry.PaletteColor(), (Color{0x10 / 255.0f, 0x20 / 255.0f, 0x30 / 255.0f, 1}));
    }
}

// The area inside a shape's contours, from the curves sampled finely (independent of the tessellator).
double ReferenceArea(const SvgShape& shape) {
    double area = 0;
    for (const Contour& c : shape.contours) {
        Vector2 prev = shape.transform.Apply(c.start), p0 = c.start;
        const Vector2 first = prev;
        for (const BezierSegment& s : c.segments) {
            for (int i = 1; i <= 200; ++i) {
                const float t = i / 200.0f, u = 1 - t;
                const Vector2 p = shape.transform.Apply(p0 * (u * u * u) + s.p1 * (3 * u * u * t) +
                                                        s.p2 * (3 * u * t * t) + s.p3 * (t * t * t));
                area += static_cast<double>(prev.x) * p.y - static_cast<double>(p.x) * prev.y;
                prev = p;
            }
            p0 = s.p3;
        }
        area += static_cast<double>(prev.x) * first.y - static_cast<double>(first.x) * prev.y;
    }
    return std::fabs(area) * 0.5;
}

TEST(VectorTessellation, GeneratedDrawingIsCoveredOnceAndDeterministic) {
    const std::string svg = GenerateBenchmarkDrawing(300, 7);
    EXPECT_EQ(svg, GenerateBenchmarkDrawing(300, 7));
    const SvgImportResult r = ImportSvg(svg);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.scene.shapes.size(), 300u);
    const auto g = TessellateScene(r.scene);
    const auto again = TessellateScene(ImportSvg(svg).scene);
    ASSERT_EQ(g.size(), again.size());
    size_t strokes = 0;
    for (size_t i = 0; i < g.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(g[i].vertices, again[i].vertices);
        EXPECT_EQ(g[i].indices, again[i].indices);
        if (g[i].isStroke) {
            ++strokes;
            continue;
        }
        // The flattened outline cuts across curves by at most the chord deviation.
        const double reference = ReferenceArea(r.scene.shapes[g[i].shapeIndex]);
        EXPECT_NEAR(CoveredArea(g[i]), reference, reference * 0.02);
        EXPECT_GT(CoverageWithoutOverlap(g[i]), 0);
    }
    EXPECT_EQ(g.size(), 300u + strokes);
    EXPECT_EQ(strokes, 43u);  // every seventh shape
}

TEST(VectorTessellation, ThreadsGiveTheSameGeometries) {
    // Large scenes are tessellated on worker threads: the geometries, their order and count stay
    // those of one thread, for any number of them (a shape out of range left out as well).
    std::string map = GenerateMapDrawing(60, 200, 3);
    map.insert(map.rfind("</svg>"),
               "<path transform=\"scale(1e6)\" d=\"M0 0L900 0L0 10z\" fill=\"#f00\" stroke=\"#000\"/>");
    for (const std::string& svg : {map, GenerateBenchmarkDrawing(1000, 11)}) {
        const SvgImportResult r = ImportSvg(svg);
        ASSERT_TRUE(r.ok) << r.error;
        TessellationOptions options;
        options.threads = 1;
        const auto one = TessellateScene(r.scene, options);
        ASSERT_GT(one.size(), r.scene.shapes.size());
        for (int threads : {2, 5, 0}) {
            SCOPED_TRACE(threads);
            options.threads = threads;
            const auto several = TessellateScene(r.scene, options);
            ASSERT_EQ(several.size(), one.size());
            for (size_t i = 0; i < one.size(); ++i) {
                EXPECT_EQ(several[i].shapeIndex, one[i].shapeIndex);
                EXPECT_EQ(several[i].isStroke, one[i].isStroke);
                EXPECT_EQ(several[i].vertices, one[i].vertices);
                EXPECT_EQ(several[i].indices, one[i].indices);
            }
        }
    }
}

}  // namespace
}  // namespace hueleaf
