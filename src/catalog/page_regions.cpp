// The page's regions: the page (or each fill of a map) minus the ink, with small gaps in the
// outlines closed first, cut into connected parts that keep their holes; a part too small to tap
// folds into the ink. Two regions are neighbours when one outline (or, on a map, one border)
// separates them along a stretch, not at a corner.
#include <algorithm>
#include <cmath>

#include "catalog/page_stages.h"

namespace hueleaf::page {

namespace {

using ClipperLib::cInt;

// A region narrower than this on average (twice its area over its perimeter, output units) is a
// sliver left between outlines: it folds into the ink whatever its bounds.
constexpr double kThinnest = 3.0;
// Borders drawn between a map's regions, which touch with no outline of their own: each region
// gives up this much of its edge (output units), so a border is twice as wide.
constexpr double kMapBorder = 1.5;
// Two regions whose outlines run side by side for at least this long (output units) share an edge.
constexpr double kSharedEdge = 4.0;

Paths Offset(const Paths& paths, double by) {
    ClipperLib::ClipperOffset offset(2.0);
    offset.AddPaths(paths, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
    Paths out;
    offset.Execute(out, by);
    return out;
}

Paths Boolean(ClipperLib::ClipType type, const Paths& subject, const Paths& clip) {
    ClipperLib::Clipper clipper;
    clipper.AddPaths(subject, ClipperLib::ptSubject, true);
    clipper.AddPaths(clip, ClipperLib::ptClip, true);
    Paths out;
    clipper.Execute(type, out, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    return out;
}

// The connected parts of `area` minus `ink`, each an outer ring with its holes.
void SplitInto(const Paths& area, const Paths& ink, uint32_t color, std::vector<Region>& out) {
    ClipperLib::Clipper clipper;
    clipper.AddPaths(area, ClipperLib::ptSubject, true);
    clipper.AddPaths(ink, ClipperLib::ptClip, true);
    ClipperLib::PolyTree tree;
    clipper.Execute(ClipperLib::ctDifference, tree, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    for (ClipperLib::PolyNode* node = tree.GetFirst(); node; node = node->GetNext()) {
        if (node->IsHole()) continue;
        Region region;
        region.paths.push_back(node->Contour);
        for (const ClipperLib::PolyNode* hole : node->Childs) region.paths.push_back(hole->Contour);
        region.box = BoundsOf(region.paths);
        region.area = AreaOf(region.paths);
        region.sourceColor = color;
        out.push_back(std::move(region));
    }
}

bool Tappable(const Region& region, const PageImportSettings& settings) {
    const double narrower =
        static_cast<double>(std::min(region.box.x1 - region.box.x0, region.box.y1 - region.box.y0));
    if (narrower < settings.smallestRegion * kScale) return false;
    return 2.0 * region.area / std::max(PerimeterOf(region.paths), 1.0) >= kThinnest * kScale;
}

void FindNeighbours(std::vector<Region>& regions, double inkWidth) {
    const double reach = (inkWidth + 2.0) * kScale;
    const double sharedArea = 2.0 * kScale * kSharedEdge * kScale;
    for (size_t i = 0; i < regions.size(); ++i) {
        const Box grown = regions[i].box.Grown(static_cast<cInt>(reach));
        Paths dilated;
        for (size_t j = i + 1; j < regions.size(); ++j) {
            if (!grown.Overlaps(regions[j].box)) continue;
            if (dilated.empty()) dilated = Offset(regions[i].paths, reach);
            if (AreaOf(Boolean(ClipperLib::ctIntersection, dilated, regions[j].paths)) < sharedArea) continue;
            regions[i].neighbours.push_back(j);
            regions[j].neighbours.push_back(i);
        }
    }
    for (Region& region : regions) std::sort(region.neighbours.begin(), region.neighbours.end());
}

}  // namespace

CutPage CutRegions(const PaintedPage& painted, const PageFrame& frame, const PageImportSettings& settings) {
    CutPage cut;
    const Paths page = frame.Page();
    // Closing (grown, then shrunk back) fills gaps up to twice the distance and keeps the lines'
    // width.
    Paths ink = painted.ink;
    if (settings.closeGaps > 0.0f && !ink.empty()) {
        const double by = settings.closeGaps * 0.5 * kScale;
        ink = Offset(Offset(ink, by), -by);
    }

    std::vector<Region> parts;
    if (painted.kind == PageKind::LineArt) {
        SplitInto(page, ink, 0xffffff, parts);
    } else {
        Paths covered;
        for (const FillPiece& fill : painted.fills) {
            const Paths shown = Boolean(ClipperLib::ctIntersection, fill.paths, page);
            SplitInto(Offset(shown, -kMapBorder * kScale), ink, fill.color, parts);
            covered.insert(covered.end(), fill.paths.begin(), fill.paths.end());
        }
        const Paths background = Boolean(ClipperLib::ctDifference, page, covered);
        SplitInto(Offset(background, -kMapBorder * kScale), ink, 0xffffff, parts);
    }

    for (Region& region : parts) {
        if (Tappable(region, settings))
            cut.regions.push_back(std::move(region));
        else
            ++cut.folded;
    }
    std::stable_sort(cut.regions.begin(), cut.regions.end(), [](const Region& a, const Region& b) {
        if (a.area != b.area) return a.area > b.area;
        return a.box.y0 != b.box.y0 ? a.box.y0 < b.box.y0 : a.box.x0 < b.box.x0;
    });

    Paths kept;
    for (const Region& region : cut.regions)
        kept.insert(kept.end(), region.paths.begin(), region.paths.end());
    cut.ink = Boolean(ClipperLib::ctDifference, page, kept);
    // A typical outline's width: for long thin lines twice the area over the perimeter.
    const double perimeter = PerimeterOf(ink);
    cut.inkWidth = perimeter > 0.0 ? std::clamp(2.0 * AreaOf(ink) / perimeter / kScale, 1.0, 24.0) : 1.0;
    if (painted.kind != PageKind::LineArt) cut.inkWidth = std::max(cut.inkWidth, 2.0 * kMapBorder);
    if (cut.regions.size() > kMostRegions) return cut;  // refused by the caller
    FindNeighbours(cut.regions, cut.inkWidth);
    return cut;
}

}  // namespace hueleaf::page
