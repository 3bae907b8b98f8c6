// The page's ink: the drawing's colours clustered by lightness into dark ink and the rest, the
// page's kind decided from what is left, and the ink (and the fills) painted in order, so that a
// light shape drawn over an outline hides it as it does in a browser.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "catalog/page_stages.h"

namespace hueleaf::page {

namespace {

// The two lightness clusters of a page must be this far apart (CIELAB L*) to be told apart;
// closer, the page has one kind of colour, ink when darker than kSingleInkLightness.
constexpr double kClusterGap = 15.0;
constexpr double kSingleInkLightness = 50.0;
// Ink is never lighter than this, whatever the clusters: a mid grey is a colour, not an outline.
constexpr double kInkLightnessCap = 55.0;
// Ink is grey (chroma under this) or, whatever its hue, darker than kStrongInkLightness: navy
// outlines are ink, a saturated red at half lightness is a fill colour.
constexpr double kInkChroma = 20.0;
constexpr double kStrongInkLightness = 25.0;
// Paper: lighter and greyer than this is white.
constexpr double kPaperLightness = 92.0;
constexpr double kPaperChroma = 8.0;
// Fill colours nearer than this are one colour of a map.
constexpr double kSameFill = 5.0;
// Below this alpha a shape is not seen.
constexpr float kVisibleAlpha = 0.02f;

double Chroma(uint32_t rgb) {
    // The distance from the grey of the same lightness stands in for C*ab.
    const double l = Lightness(rgb);
    const uint32_t grey = [&] {
        // the sRGB grey with lightness l
        const double y = l > 8.0 ? std::pow((l + 16.0) / 116.0, 3.0) : l / 903.3;
        const double v = y <= 0.0031308 ? 12.92 * y : 1.055 * std::pow(y, 1.0 / 2.4) - 0.055;
        const auto c = static_cast<uint32_t>(std::clamp(std::lround(v * 255.0), 0L, 255L));
        return (c << 16) | (c << 8) | c;
    }();
    return ColorDifference(rgb, grey);
}

bool IsPaper(uint32_t rgb) {
    return Lightness(rgb) > kPaperLightness && Chroma(rgb) < kPaperChroma;
}

// The lightness at or below which a colour is ink: 2-means on the distinct colours' L*.
double InkThreshold(const std::vector<uint32_t>& colors) {
    if (colors.empty()) return kSingleInkLightness;
    std::vector<double> lightness;
    for (uint32_t c : colors) lightness.push_back(Lightness(c));
    double low = *std::min_element(lightness.begin(), lightness.end()),
           high = *std::max_element(lightness.begin(), lightness.end());
    if (high - low < kClusterGap) return low < kSingleInkLightness ? high : -1.0;
    for (int round = 0; round < 16; ++round) {
        const double split = (low + high) * 0.5;
        double sumLow = 0, sumHigh = 0;
        int lowCount = 0, highCount = 0;
        for (double v : lightness) (v <= split ? (sumLow += v, ++lowCount) : (sumHigh += v, ++highCount));
        if (lowCount == 0 || highCount == 0) break;
        low = sumLow / lowCount;
        high = sumHigh / highCount;
    }
    return std::min((low + high) * 0.5, kInkLightnessCap);
}

Paths Difference(const Paths& subject, const Paths& clip) {
    ClipperLib::Clipper clipper;
    clipper.AddPaths(subject, ClipperLib::ptSubject, true);
    clipper.AddPaths(clip, ClipperLib::ptClip, true);
    Paths out;
    clipper.Execute(ClipperLib::ctDifference, out, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    return out;
}

struct InkPiece {
    Paths paths;
    Box box;
};

// Erases `shape` from the pieces it may cover.
template <typename Piece>
void Erase(std::vector<Piece>& pieces, const Paths& shape, const Box& box) {
    for (Piece& piece : pieces) {
        if (!piece.box.Overlaps(box)) continue;
        piece.paths = Difference(piece.paths, shape);
        piece.box = BoundsOf(piece.paths);
    }
}

std::string ColorList(std::vector<uint32_t> colors) {
    std::sort(colors.begin(), colors.end());
    std::string text;
    for (size_t i = 0; i < colors.size() && i < 6; ++i) text += (i ? ", " : "") + Hex(colors[i]);
    if (colors.size() > 6) text += ", ...";
    return text;
}

}  // namespace

Box BoundsOf(const Paths& paths) {
    Box box;
    for (const ClipperLib::Path& path : paths)
        for (const ClipperLib::IntPoint& p : path) {
            if (box.Empty()) {
                box = {p.X, p.Y, p.X, p.Y};
                continue;
            }
            box.x0 = std::min(box.x0, p.X), box.y0 = std::min(box.y0, p.Y);
            box.x1 = std::max(box.x1, p.X), box.y1 = std::max(box.y1, p.Y);
        }
    return box;
}

double AreaOf(const Paths& paths) {
    double area = 0.0;
    for (const ClipperLib::Path& path : paths) area += ClipperLib::Area(path);
    return std::fabs(area);
}

double PerimeterOf(const Paths& paths) {
    double length = 0.0;
    for (const ClipperLib::Path& path : paths)
        for (size_t i = 0; i < path.size(); ++i) {
            const ClipperLib::IntPoint& a = path[i];
            const ClipperLib::IntPoint& b = path[(i + 1) % path.size()];
            length += std::hypot(static_cast<double>(b.X - a.X), static_cast<double>(b.Y - a.Y));
        }
    return length;
}

Paths PageFrame::Page() const {
    const auto w = static_cast<ClipperLib::cInt>(std::lround(width * kScale));
    const auto h = static_cast<ClipperLib::cInt>(std::lround(height * kScale));
    return {{{0, 0}, {w, 0}, {w, h}, {0, h}}};
}

PaintedPage PaintPage(const std::vector<PageShape>& shapes) {
    PaintedPage page;
    std::vector<uint32_t> colors;
    for (const PageShape& g : shapes) {
        if (g.color.a < kVisibleAlpha) continue;
        const uint32_t c = ToRgb(g.color);
        if (std::find(colors.begin(), colors.end(), c) == colors.end()) colors.push_back(c);
    }
    // The paper is white wherever nothing is drawn: an outline of two dark greys is not split.
    std::vector<uint32_t> clustered = colors;
    if (std::find(clustered.begin(), clustered.end(), 0xffffffu) == clustered.end())
        clustered.push_back(0xffffff);
    const double threshold = InkThreshold(clustered);
    // A strong colour is a colour, dark or not, unless it is nearly black.
    auto isInk = [&](uint32_t c) {
        const double l = Lightness(c);
        return l <= threshold && (l < kStrongInkLightness || Chroma(c) < kInkChroma);
    };

    // The fill colours besides ink and paper, alike ones merged: none makes line art, one or two
    // a map to recolour.
    std::vector<uint32_t> inkColors, fillColors;
    for (uint32_t c : colors) {
        if (isInk(c)) {
            inkColors.push_back(c);
            continue;
        }
        if (IsPaper(c)) continue;
        const bool filled = std::any_of(shapes.begin(), shapes.end(), [&](const PageShape& g) {
            return !g.isStroke && g.color.a >= kVisibleAlpha && ToRgb(g.color) == c;
        });
        if (!filled) continue;
        if (std::none_of(fillColors.begin(), fillColors.end(),
                         [&](uint32_t f) { return ColorDifference(f, c) < kSameFill; }))
            fillColors.push_back(c);
    }
    page.kind = fillColors.empty()       ? PageKind::LineArt
                : fillColors.size() <= 2 ? PageKind::FewColour
                                         : PageKind::Coloured;

    std::vector<InkPiece> ink;
    for (const PageShape& g : shapes) {
        if (g.color.a < kVisibleAlpha) continue;
        const uint32_t c = ToRgb(g.color);
        Paths paths = g.paths;
        const Box box = BoundsOf(paths);
        // Strokes only: a line drawing in a colour is still line art, its strokes the ink.
        const bool dark = isInk(c) || (page.kind == PageKind::LineArt && g.isStroke && !IsPaper(c));
        if (dark) {
            ink.push_back({std::move(paths), box});
            ++page.inkShapes;
            continue;
        }
        Erase(ink, paths, box);
        if (page.kind == PageKind::LineArt || g.isStroke) continue;
        Erase(page.fills, paths, box);
        page.fills.push_back({std::move(paths), box, c});
    }
    std::erase_if(page.fills, [](const FillPiece& f) { return f.paths.empty(); });

    // Left overlapping (read with the non-zero rule): the cut into regions resolves them at once.
    for (InkPiece& piece : ink) page.ink.insert(page.ink.end(), piece.paths.begin(), piece.paths.end());

    char line[200];
    if (inkColors.empty())
        std::snprintf(line, sizeof line, "ink: none drawn");
    else
        std::snprintf(
            line, sizeof line, "ink: %zu shapes of %zu colours at or under lightness %.0f (%s), made #000000",
            page.inkShapes, inkColors.size(), std::max(threshold, 0.0), ColorList(inkColors).c_str());
    page.notes.push_back(line);
    if (page.kind == PageKind::LineArt)
        page.notes.push_back("line art: the regions are the page between the outlines");
    else if (page.kind == PageKind::FewColour)
        page.notes.push_back("few colours (" + ColorList(fillColors) + ") over " +
                             std::to_string(page.fills.size()) + " fills: each fill a region, recoloured");
    else
        page.notes.push_back("coloured drawing (" + std::to_string(fillColors.size()) +
                             " fill colours): each fill a region, its colour kept");
    return page;
}

}  // namespace hueleaf::page
