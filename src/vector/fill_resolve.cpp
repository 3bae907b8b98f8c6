#include "vector/fill_resolve.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/log.h"
#include "vector/clipper_units.h"

namespace hueleaf::tess {

namespace {

// Halvings of a region's box at most (where pieces pile up on one spot, the box stops there).
constexpr int kMaxBoxDepth = 40;
// The most edge crossings one Clipper union may be asked to resolve, in the worst case its input
// allows (a quarter of its points squared). Boxes of kBoxPoints give at most 22,500 (a
// millisecond); only a box that halving does not thin out goes over kBoxPoints, and past this
// bound (4,000 points whose edges cross all of one box: only hostile or broken drawings) its one
// union could run for a second or more beyond any budget's reach, so the drawing is refused
// instead.
constexpr uint64_t kMaxCallCrossings = 4'000'000;
// Work units charged per crossing a union's input allows: the sweep's cost on edges that cross
// all over, measured (several times the crossings it finds, which are fewer).
constexpr uint64_t kWorkPerCrossing = 8;

// An axis-aligned box in Clipper units.
struct Box {
    ClipperLib::cInt x0, y0, x1, y1;
};

// The part of `ring` on one side of the line where the x (`alongX`) or y coordinate is `cut`: at
// or below it (`low`) or at or above it. Winding numbers on that side stay as they were. A
// crossing is computed from the edge's ends in a fixed order, so both sides get the same point.
void ClipRing(const ClipperLib::Path& ring, bool alongX, ClipperLib::cInt cut, bool low,
              ClipperLib::Path& out) {
    out.clear();
    auto coord = [alongX](const ClipperLib::IntPoint& p) { return alongX ? p.X : p.Y; };
    const size_t n = ring.size();
    for (size_t i = 0; i < n; ++i) {
        const ClipperLib::IntPoint& a = ring[i];
        const ClipperLib::IntPoint& b = ring[(i + 1) % n];
        const ClipperLib::cInt ca = coord(a), cb = coord(b);
        if (low ? ca <= cut : ca >= cut) out.push_back(a);
        if ((ca < cut && cb > cut) || (ca > cut && cb < cut)) {
            const ClipperLib::IntPoint& p = ca < cb ? a : b;
            const ClipperLib::IntPoint& q = ca < cb ? b : a;
            const double t = static_cast<double>(cut - coord(p)) / static_cast<double>(coord(q) - coord(p));
            if (alongX)
                out.emplace_back(cut, p.Y + std::llround(static_cast<double>(q.Y - p.Y) * t));
            else
                out.emplace_back(p.X + std::llround(static_cast<double>(q.X - p.X) * t), cut);
        }
    }
    if (out.size() < 3) out.clear();
}

// Resolves the fill rule over `rings` in one Clipper union and triangulates the result into `g`.
// A large input (a box that halving did not thin out: edges crossing all of it) is charged first
// for what the sweep may cost, several units per crossing its points allow (a quarter of their
// square), and refused past kMaxCallCrossings.
void ResolveWhole(const ClipperLib::Paths& rings, size_t points, ClipperLib::PolyFillType rule, Geometry& g,
                  TessellationBudget* budget, uint64_t& held) {
    if (points > kBoxPoints) {
        const uint64_t crossings = static_cast<uint64_t>(points) * points / 4;
        if (crossings > kMaxCallCrossings) {
            Log::Error("Tessellation: " + std::to_string(points) +
                       " outline points cross one another all over, too many to resolve");
            // Spent at once, so that the threads tessellating other shapes stop too.
            if (budget) budget->Charge(budget->limits().work + 1);
            throw TessellationStopped(TessellationBudget::Stop::OverWork,
                                      "it piles too many outline points on one spot");
        }
        Charge(budget, kWorkPerCrossing * crossings);
    }
    ClipperLib::Clipper clipper;
    clipper.AddPaths(rings, ClipperLib::ptSubject, true);
    ClipperLib::Paths region;
    clipper.Execute(ClipperLib::ctUnion, region, rule, rule);
    size_t resolved = 0;
    for (const auto& r : region) resolved += r.size();
    Charge(budget, resolved);
    TriangulatePaths(region, g);
    HoldGrowth(budget, g, held);
}

// The two halves of `box` across x (`alongX`) or y, and the parts of `rings` in each (a ring on
// both sides clipped to each). Returns the points the halves hold in all.
size_t SplitBox(const ClipperLib::Paths& rings, const Box& box, bool alongX, Box& lowBox, Box& highBox,
                ClipperLib::Paths& low, ClipperLib::Paths& high) {
    const ClipperLib::cInt lo = alongX ? box.x0 : box.y0, hi = alongX ? box.x1 : box.y1;
    const ClipperLib::cInt cut = lo + (hi - lo) / 2;
    size_t points = 0;
    ClipperLib::Path part;
    for (const auto& ring : rings) {
        ClipperLib::cInt from = alongX ? ring[0].X : ring[0].Y, to = from;
        for (const auto& p : ring) {
            from = std::min(from, alongX ? p.X : p.Y);
            to = std::max(to, alongX ? p.X : p.Y);
        }
        if (to <= cut) {
            low.push_back(ring);
            points += ring.size();
        } else if (from >= cut) {
            high.push_back(ring);
            points += ring.size();
        } else {
            ClipRing(ring, alongX, cut, true, part);
            points += part.size();
            if (!part.empty()) low.push_back(part);
            ClipRing(ring, alongX, cut, false, part);
            points += part.size();
            if (!part.empty()) high.push_back(part);
        }
    }
    lowBox = box, highBox = box;
    (alongX ? lowBox.x1 : lowBox.y1) = cut;
    (alongX ? highBox.x0 : highBox.y0) = cut;
    return points;
}

// Resolves the fill rule over `rings` inside `box` and triangulates the result into `g`: in one
// piece when they are small, else in the two halves of the box along its longer side (or its
// shorter one, where that one does not), as long as halving thins them out (where edges cross
// the whole box both ways, its halves hold as many points as it does, and halving again would
// only multiply the work: the box is resolved whole).
// The budget is charged for every point handled and for what the union gave, the triangles held
// as they are made.
void ResolveBox(ClipperLib::Paths& rings, ClipperLib::PolyFillType rule, const Box& box, int depth,
                Geometry& g, TessellationBudget* budget, uint64_t& held) {
    size_t points = 0;
    for (const auto& r : rings) points += r.size();
    Charge(budget, points);
    const bool splittable = depth < kMaxBoxDepth && (box.x1 - box.x0 > 1 || box.y1 - box.y0 > 1);
    if (points <= kBoxPoints || !splittable) return ResolveWhole(rings, points, rule, g, budget, held);
    ClipperLib::Paths low, high;
    Box lowBox, highBox;
    const bool longerX = box.x1 - box.x0 >= box.y1 - box.y0;
    const size_t thin = points + points / 2;
    if (SplitBox(rings, box, longerX, lowBox, highBox, low, high) > thin) {
        low.clear(), high.clear();
        if (SplitBox(rings, box, !longerX, lowBox, highBox, low, high) > thin)
            return ResolveWhole(rings, points, rule, g, budget, held);
    }
    ClipperLib::Paths().swap(rings);
    ResolveBox(low, rule, lowBox, depth + 1, g, budget, held);
    ResolveBox(high, rule, highBox, depth + 1, g, budget, held);
}

// The sign of the turn from a to b to c (exact on Clipper's integers).
int Orientation(const ClipperLib::IntPoint& a, const ClipperLib::IntPoint& b, const ClipperLib::IntPoint& c) {
    const __int128 cross =
        static_cast<__int128>(b.X - a.X) * (c.Y - a.Y) - static_cast<__int128>(b.Y - a.Y) * (c.X - a.X);
    return cross > 0 ? 1 : cross < 0 ? -1 : 0;
}

// Whether p, collinear with segment ab, lies on it.
bool OnSegment(const ClipperLib::IntPoint& a, const ClipperLib::IntPoint& b, const ClipperLib::IntPoint& p) {
    return std::min(a.X, b.X) <= p.X && p.X <= std::max(a.X, b.X) && std::min(a.Y, b.Y) <= p.Y &&
           p.Y <= std::max(a.Y, b.Y);
}

}  // namespace

// Resolves the fill rule over `rings` (Clipper units) and triangulates the region into `g`, at a
// cost that grows about linearly with the rings' points.
void ResolveRegion(ClipperLib::Paths rings, ClipperLib::PolyFillType rule, Geometry& g,
                   TessellationBudget* budget, uint64_t& held) {
    std::erase_if(rings, [](const ClipperLib::Path& r) { return r.size() < 3; });
    if (rings.empty()) return;
    Box box{rings[0][0].X, rings[0][0].Y, rings[0][0].X, rings[0][0].Y};
    for (const auto& r : rings)
        for (const auto& p : r) {
            box.x0 = std::min(box.x0, p.X), box.y0 = std::min(box.y0, p.Y);
            box.x1 = std::max(box.x1, p.X), box.y1 = std::max(box.y1, p.Y);
        }
    ResolveBox(rings, rule, box, 0, g, budget, held);
}

// A convex contour needs no clipping: one ring that turns one way, once around.
bool IsConvex(const ClipperLib::Path& path) {
    const size_t n = path.size();
    if (n < 3) return false;
    int sign = 0;
    int xFlips = 0, lastDx = 0;
    for (size_t i = 0; i < n; ++i) {
        const auto& a = path[i];
        const auto& b = path[(i + 1) % n];
        const auto& c = path[(i + 2) % n];
        const double cross = static_cast<double>(b.X - a.X) * static_cast<double>(c.Y - b.Y) -
                             static_cast<double>(b.Y - a.Y) * static_cast<double>(c.X - b.X);
        if (cross == 0) {
            // Collinear: fine going on, not doubling back.
            const double dot = static_cast<double>(b.X - a.X) * static_cast<double>(c.X - b.X) +
                               static_cast<double>(b.Y - a.Y) * static_cast<double>(c.Y - b.Y);
            if (dot < 0) return false;
        } else {
            const int s = cross > 0 ? 1 : -1;
            if (sign != 0 && s != sign) return false;
            sign = s;
        }
        const int dx = b.X > a.X ? 1 : b.X < a.X ? -1 : 0;
        if (dx != 0) {
            if (lastDx != 0 && dx != lastDx) ++xFlips;
            lastDx = dx;
        }
    }
    // Close the count around the ring: the first edge's direction against the last one's.
    for (size_t i = 0; i < n; ++i) {
        const int dx = path[(i + 1) % n].X > path[i].X ? 1 : path[(i + 1) % n].X < path[i].X ? -1 : 0;
        if (dx != 0) {
            if (dx != lastDx) ++xFlips;
            break;
        }
    }
    // A star polygon turns one way too, but goes left and right more than once.
    return sign != 0 && xFlips <= 2;
}

// Whether a ring is simple: no two of its edges cross or touch, but for neighbours at their shared
// corner (without doubling back along each other). Edges are paired by overlapping heights, at
// most `maxTests` pairs: beyond that the answer is no, for Clipper to sort out.
bool IsSimpleRing(const ClipperLib::Path& ring, size_t maxTests) {
    const size_t n = ring.size();
    if (n < 3) return false;
    struct Span {
        ClipperLib::cInt y0, y1, x0, x1;
        uint32_t edge;
    };
    auto next = [n](size_t i) { return i + 1 == n ? 0 : i + 1; };
    std::vector<Span> spans(n);
    for (size_t i = 0; i < n; ++i) {
        const auto& a = ring[i];
        const auto& b = ring[next(i)];
        spans[i] = {std::min(a.Y, b.Y), std::max(a.Y, b.Y), std::min(a.X, b.X), std::max(a.X, b.X),
                    static_cast<uint32_t>(i)};
    }
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.y0 < b.y0; });
    // The pairs to test are known before any is tested: past the bound the answer is no at once
    // (a crossing found among the first ones would give no too).
    size_t pairs = 0;
    for (size_t s = 0; s < n && pairs <= maxTests; ++s) {
        const auto after =
            std::upper_bound(spans.begin() + static_cast<std::ptrdiff_t>(s) + 1, spans.end(), spans[s].y1,
                             [](ClipperLib::cInt y, const Span& t) { return y < t.y0; });
        pairs += static_cast<size_t>(after - spans.begin()) - s - 1;
    }
    if (pairs > maxTests) return false;
    for (size_t s = 0; s < n; ++s) {
        const Span& span = spans[s];
        const size_t i = span.edge;
        const auto& p1 = ring[i];
        const auto& p2 = ring[next(i)];
        for (size_t t = s + 1; t < n && spans[t].y0 <= span.y1; ++t) {
            if (span.x1 < spans[t].x0 || spans[t].x1 < span.x0) continue;
            const size_t j = spans[t].edge;
            const auto& q1 = ring[j];
            const auto& q2 = ring[next(j)];
            // Neighbours meet at one corner; they must not run back along each other.
            if (next(i) == j || next(j) == i) {
                const bool iFirst = next(i) == j;
                const auto& a = iFirst ? p1 : q1;  // the corner before the shared one
                const auto& m = iFirst ? p2 : q2;  // the shared corner
                const auto& c = iFirst ? q2 : p2;  // the corner after it
                if (Orientation(a, m, c) == 0 && static_cast<__int128>(m.X - a.X) * (c.X - m.X) +
                                                         static_cast<__int128>(m.Y - a.Y) * (c.Y - m.Y) <
                                                     0)
                    return false;
                continue;
            }
            const int o1 = Orientation(p1, p2, q1), o2 = Orientation(p1, p2, q2);
            const int o3 = Orientation(q1, q2, p1), o4 = Orientation(q1, q2, p2);
            if (o1 * o2 < 0 && o3 * o4 < 0) return false;
            if ((o1 == 0 && OnSegment(p1, p2, q1)) || (o2 == 0 && OnSegment(p1, p2, q2)) ||
                (o3 == 0 && OnSegment(q1, q2, p1)) || (o4 == 0 && OnSegment(q1, q2, p2)))
                return false;
        }
    }
    return true;
}

}  // namespace hueleaf::tess
