#include "vector/stroke_strip.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <utility>

#include "vector/clipper_units.h"
#include "vector/stroke_outline.h"

namespace hueleaf::tess {

namespace {

// Pieces of a thin stroke at most this many segments apart along its path may overlap where it
// zigzags: those segments go to Clipper with the tight spots around them, in at most this many
// rounds, for at most this many such pairs a round.
constexpr size_t kCloseSegments = 6;
constexpr size_t kMaxCloseOverlaps = 4096;

// Whether two convex polygons overlap by more than `eps` (Clipper units) across every axis that
// could separate them: pieces that only touch along an edge or at a corner do not.
bool ConvexOverlap(std::span<const Point2d> a, std::span<const Point2d> b, double eps) {
    auto separated = [eps](std::span<const Point2d> p, std::span<const Point2d> q) {
        for (size_t i = 0; i < p.size(); ++i) {
            const Point2d e = p[(i + 1) % p.size()] - p[i];
            const double len = std::sqrt(e.x * e.x + e.y * e.y);
            if (len <= 0) continue;
            const Point2d axis{-e.y / len, e.x / len};
            double p0 = INFINITY, p1 = -INFINITY, q0 = INFINITY, q1 = -INFINITY;
            for (const Point2d& v : p) {
                const double t = v.x * axis.x + v.y * axis.y;
                p0 = std::min(p0, t), p1 = std::max(p1, t);
            }
            for (const Point2d& v : q) {
                const double t = v.x * axis.x + v.y * axis.y;
                q0 = std::min(q0, t), q1 = std::max(q1, t);
            }
            if (p1 <= q0 + eps || q1 <= p0 + eps) return true;
        }
        return false;
    };
    return !separated(a, b) && !separated(b, a);
}

// A stroke with butt or square caps (or any caps on closed paths only) drawn as triangles without
// resolving overlaps: a quad per segment between its offset lines (meeting at each corner's inner
// miter point) and a wedge on the outer side of each corner, mitered, bevelled or rounded. Where
// short segments between sharp corners leave no room for that (an inner side would run
// backwards), a short stretch around them, cut across the middle of the segments on either side,
// is outlined by Clipper alone and its triangles join the rest. Only when no two pieces overlap
// (a grid of cells finds the close ones): false otherwise (and `g` untouched), for the general way. Clipper
// units in, drawing units in `g`.
//
// `forced` holds, per path, segments to give to Clipper besides those that need it (none when
// empty). Where two pieces a few segments apart along one path overlap, the attempt notes their
// segments in `close` and goes on looking; any other overlap gives up at once.
enum class StripResult { Drawn, Overlaps, Failed };

struct CloseOverlap {
    size_t path, from, to;  // segments of one path
};

StripResult StrokeStripAttempt(const ClipperLib::Paths& paths, const std::vector<bool>& closed,
                               const SvgShape& shape, double d, double stepsPerRadian,
                               const std::vector<std::vector<char>>& forced, std::vector<CloseOverlap>& close,
                               Geometry& g) {
    constexpr StripResult kFailed = StripResult::Failed;
    if (shape.lineCap == LineCap::Round && std::find(closed.begin(), closed.end(), false) != closed.end())
        return kFailed;
    const bool miter = shape.lineJoin == LineJoin::Miter;
    const bool round = shape.lineJoin == LineJoin::Round;
    const bool square = shape.lineCap == LineCap::Square;
    // A stroke four times as wide as its segments are long (on average) overlaps itself at nearly
    // every corner where it turns; smooth curves cut into short chords are drawn here still.
    double length = 0;
    size_t count = 0;
    for (const auto& path : paths)
        for (size_t i = 1; i < path.size(); ++i, ++count)
            length += std::sqrt(std::pow(static_cast<double>(path[i].X - path[i - 1].X), 2) +
                                std::pow(static_cast<double>(path[i].Y - path[i - 1].Y), 2));
    if (length < 0.5 * d * static_cast<double>(count)) return kFailed;
    std::vector<Point2d> points;                        // every piece's corners, in order
    std::vector<std::pair<uint32_t, uint32_t>> pieces;  // first corner and count
    std::vector<uint32_t> triangles;                    // into `points`
    // Up to two earlier pieces each one meets by construction, along an edge or at the corner
    // they fan around: those pairs are not tested.
    std::vector<std::array<int, 2>> adjacent;
    // The path and segment each piece belongs to (a stretch's triangles: the segment they came
    // from last).
    std::vector<std::pair<uint32_t, uint32_t>> origin;
    std::pair<uint32_t, uint32_t> at{0, 0};
    // About a quad and a wedge per segment.
    points.reserve(8 * count + 16);
    pieces.reserve(2 * count + 4);
    adjacent.reserve(2 * count + 4);
    origin.reserve(2 * count + 4);
    triangles.reserve(9 * count + 16);
    // Corners computed here are snapped to Clipper's integer grid, as the stretches' are.
    auto addPiece = [&](std::span<const Point2d> corners, bool snap = true) {
        const auto first = static_cast<uint32_t>(points.size());
        for (const Point2d& c : corners)
            points.push_back(snap ? Point2d{std::round(c.x), std::round(c.y)} : c);
        pieces.emplace_back(first, static_cast<uint32_t>(corners.size()));
        adjacent.push_back({-1, -1});
        origin.push_back(at);
        for (uint32_t j = 1; j + 1 < corners.size(); ++j)
            triangles.insert(triangles.end(), {first, first + j, first + j + 1});
        return static_cast<int>(pieces.size()) - 1;
    };
    auto addCorners = [&](std::initializer_list<Point2d> corners, bool snap = true) {
        return addPiece(std::span<const Point2d>(corners.begin(), corners.size()), snap);
    };
    for (size_t k = 0; k < paths.size(); ++k) {
        const ClipperLib::Path& path = paths[k];
        const size_t n = path.size();
        if (n < 2 || (closed[k] && n < 3)) return kFailed;
        std::vector<Point2d> p(n);
        for (size_t i = 0; i < n; ++i)
            p[i] = {static_cast<double>(path[i].X), static_cast<double>(path[i].Y)};
        const std::vector<Point2d> dir = SegmentDirections(path, closed[k]);
        const size_t segments = dir.size();
        // Where each segment's two sides start and end (left: its direction turned a quarter one way).
        std::vector<Point2d> startL(segments), startR(segments), endL(segments), endR(segments);
        struct Corner {
            bool turns = false;
            Point2d inner, outerIn, outerOut, tip;
            bool tipped = false;
        };
        // A corner's outer wedge from `anchor`: to the miter tip, round about the corner as Clipper
        // rounds a join (as many steps for the angle, the same bevel for a slight one), or bevelled.
        std::vector<Point2d> wedgeCorners;
        auto wedge = [&](const Corner& c, Point2d anchor, Point2d at) -> std::span<const Point2d> {
            wedgeCorners.assign({anchor, c.outerIn});
            if (c.tipped) wedgeCorners.push_back(c.tip);
            if (round) {
                const Point2d from = c.outerIn - at, to = c.outerOut - at;
                const double angle =
                    std::atan2(std::fabs(from.x * to.y - from.y * to.x), from.x * to.x + from.y * to.y);
                const double turn = from.x * to.y - from.y * to.x < 0 ? -1.0 : 1.0;
                const int steps = std::max(static_cast<int>(std::lround(stepsPerRadian * angle)), 1);
                for (int k = 1; k < steps; ++k) {
                    const double a = turn * angle * k / steps, cs = std::cos(a), sn = std::sin(a);
                    wedgeCorners.push_back(at +
                                           Point2d{from.x * cs - from.y * sn, from.x * sn + from.y * cs});
                }
            }
            wedgeCorners.push_back(c.outerOut);
            return wedgeCorners;
        };
        std::vector<Corner> corner(n);
        std::vector<char> bad = forced.empty() ? std::vector<char>(segments, 0) : forced[k];
        auto normal = [&](size_t s) { return Point2d{-dir[s].y, dir[s].x} * d; };
        for (size_t i = 0; i < n; ++i) {
            const bool end = !closed[k] && (i == 0 || i == n - 1);
            if (end) {
                const size_t s = i == 0 ? 0 : segments - 1;
                const Point2d cap = square ? dir[s] * (i == 0 ? -d : d) : Point2d{0, 0};
                (i == 0 ? startL[s] : endL[s]) = p[i] + cap + normal(s);
                (i == 0 ? startR[s] : endR[s]) = p[i] + cap - normal(s);
                continue;
            }
            const size_t in = (i + segments - 1) % segments, out = i % segments;
            const Point2d a = dir[in], b = dir[out];
            const double cross = a.x * b.y - a.y * b.x, dot = a.x * b.x + a.y * b.y;
            if (std::fabs(cross) < 1e-9 && dot > 0) {
                endL[in] = startL[out] = p[i] + normal(in);
                endR[in] = startR[out] = p[i] - normal(in);
                continue;
            }
            Corner& c = corner[i];
            c.turns = true;
            if (dot < -0.999) {
                // Nearly a U-turn: its inner miter point runs off, Clipper takes it.
                bad[in] = bad[out] = 1;
                c.turns = false;
                continue;
            }
            // The inner side lies where the path turns: the side both inner offset lines meet on.
            const double inner = cross > 0 ? 1.0 : -1.0;
            const Point2d miterVector = (normal(in) + normal(out)) * (1.0 / (1.0 + dot));
            c.inner = p[i] + miterVector * inner;
            c.outerIn = p[i] - normal(in) * inner;
            c.outerOut = p[i] - normal(out) * inner;
            c.tipped = miter && std::sqrt(2.0 / (1.0 + dot)) <= shape.miterLimit;
            c.tip = p[i] - miterVector * inner;
            (inner > 0 ? endL[in] : endR[in]) = c.inner;
            (inner > 0 ? startL[out] : startR[out]) = c.inner;
            (inner > 0 ? endR[in] : endL[in]) = c.outerIn;
            (inner > 0 ? startR[out] : startL[out]) = c.outerOut;
        }
        auto along = [&](size_t s, Point2d from, Point2d to) {
            return (to.x - from.x) * dir[s].x + (to.y - from.y) * dir[s].y;
        };
        // A side that runs backwards: the inner corners took more than the segment.
        for (size_t s = 0; s < segments; ++s)
            if (along(s, startL[s], endL[s]) < 0 || along(s, startR[s], endR[s]) < 0) bad[s] = 1;
        // Segments are walked from `offset` on (a closed path from a point between two good
        // segments, so that no stretch wraps around).
        size_t offset = 0;
        if (closed[k]) {
            offset = segments;
            for (size_t s = 0; s < segments && offset == segments; ++s)
                if (!bad[s] && !bad[(s + segments - 1) % segments]) offset = s;
            if (offset == segments) return kFailed;
        }
        auto seg = [&](size_t t) { return (t + offset) % segments; };
        // Stretches of walked segments for Clipper: their first and last segments are cut in the
        // middle (unless they end the path), the halves outside drawn here.
        struct Stretch {
            size_t from, to;
            bool cutFirst, cutLast;
        };
        std::vector<Stretch> stretches;
        auto halfFits = [&](size_t t, bool firstHalf) {
            const size_t s = seg(t);
            const Point2d mid = (p[s] + p[(s + 1) % n]) * 0.5;
            if (firstHalf)
                return along(s, startL[s], mid + normal(s)) >= 0 && along(s, startR[s], mid - normal(s)) >= 0;
            return along(s, mid + normal(s), endL[s]) >= 0 && along(s, mid - normal(s), endR[s]) >= 0;
        };
        for (size_t t = 0; t < segments; ++t) {
            if (!bad[seg(t)]) continue;
            size_t last = t;
            while (last + 1 < segments && bad[seg(last + 1)]) ++last;
            // One good segment on either side, cut in the middle; further while a half is too short.
            long first = static_cast<long>(t) - 1;
            size_t end = last + 1;
            while (first >= 0 && !halfFits(static_cast<size_t>(first), true)) --first;
            while (end < segments && !halfFits(end, false)) ++end;
            if (closed[k] && (first < 0 || end >= segments)) return kFailed;
            Stretch stretch{first < 0 ? 0 : static_cast<size_t>(first), std::min(end, segments - 1),
                            first >= 0, end < segments};
            if (!stretches.empty() && stretch.from <= stretches.back().to) {
                stretches.back().to = stretch.to;
                stretches.back().cutLast = stretch.cutLast;
            } else {
                stretches.push_back(stretch);
            }
            // Long stretches are the general way's work, and cost it more than it saves here.
            if (stretches.back().to - stretches.back().from >= kRunPoints) return kFailed;
            t = stretch.to;
        }
        // 0: drawn here; 1: in a stretch; 2, 3: cut, its first or last half drawn here.
        std::vector<char> role(segments, 0);
        for (const Stretch& st : stretches) {
            // The stretch's pieces, merged by Clipper: a rectangle per segment (halves at the cuts,
            // caps at the path's ends), the outer wedge of each corner inside it.
            ClipperLib::Paths local;
            for (size_t t = st.from; t <= st.to; ++t) {
                const size_t s = seg(t);
                at = {static_cast<uint32_t>(k), static_cast<uint32_t>(s)};
                role[t] = t == st.from && st.cutFirst ? 2 : t == st.to && st.cutLast ? 3 : 1;
                Point2d a = p[s], b = p[(s + 1) % n];
                const Point2d mid = (a + b) * 0.5;
                if (t == st.from) a = st.cutFirst ? mid : a - dir[s] * (square ? d : 0.0);
                if (t == st.to) b = st.cutLast ? mid : b + dir[s] * (square ? d : 0.0);
                AddPositive(
                    {ToInt(a + normal(s)), ToInt(b + normal(s)), ToInt(b - normal(s)), ToInt(a - normal(s))},
                    local);
                const Corner& c = corner[s];
                if (t == st.from || !c.turns) continue;
                ClipperLib::Path piece;
                for (const Point2d& v : wedge(c, p[s], p[s])) piece.push_back(ToInt(v));
                AddPositive(std::move(piece), local);
            }
            ClipperLib::Clipper clipper;
            clipper.AddPaths(local, ClipperLib::ptSubject, true);
            ClipperLib::Paths region;
            clipper.Execute(ClipperLib::ctUnion, region, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
            std::vector<std::vector<tess::Point>> rings;
            for (const auto& r : region) rings.push_back(ToRing(r));
            std::vector<Vector2> at;
            std::vector<uint32_t> indices;
            tess::TriangulateRegion(rings, 1.0, at, indices);
            auto corner2d = [&](uint32_t i) { return Point2d{at[i].x, at[i].y}; };
            for (size_t i = 0; i + 2 < indices.size(); i += 3)
                addCorners({corner2d(indices[i]), corner2d(indices[i + 1]), corner2d(indices[i + 2])}, false);
        }
        // The rest: segments with the corners at their starts, and the halves outside the cuts.
        int previous = -1;  // the piece of the segment before, when it ends at this one's corner
        for (size_t t = 0; t < segments; ++t) {
            const size_t s = seg(t);
            at = {static_cast<uint32_t>(k), static_cast<uint32_t>(s)};
            const Corner& c = corner[s];
            int wedgePiece = -1;
            if ((role[t] == 0 || role[t] == 2) && c.turns) {
                wedgePiece = addPiece(wedge(c, c.inner, p[s]));
                adjacent[wedgePiece] = {previous, -1};
            }
            const Point2d mid = (p[s] + p[(s + 1) % n]) * 0.5;
            int quad = -1;
            if (role[t] == 0) quad = addCorners({startL[s], endL[s], endR[s], startR[s]});
            if (role[t] == 2) quad = addCorners({startL[s], mid + normal(s), mid - normal(s), startR[s]});
            if (quad >= 0) adjacent[quad] = {previous, wedgePiece};
            if (role[t] == 3) quad = addCorners({mid + normal(s), endL[s], endR[s], mid - normal(s)});
            previous = role[t] == 0 || role[t] == 3 ? quad : -1;
        }
    }
    if (pieces.empty()) return kFailed;
    // Pieces in grid cells about their own size; each pair sharing a cell must not overlap.
    double extent = 0;
    std::vector<std::array<double, 4>> boxes(pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
        auto& b = boxes[i];
        b = {INFINITY, INFINITY, -INFINITY, -INFINITY};
        for (uint32_t j = 0; j < pieces[i].second; ++j) {
            const Point2d& v = points[pieces[i].first + j];
            b = {std::min(b[0], v.x), std::min(b[1], v.y), std::max(b[2], v.x), std::max(b[3], v.y)};
        }
        extent += std::max(b[2] - b[0], b[3] - b[1]);
    }
    const double cell = std::max(1.0, extent / static_cast<double>(pieces.size()));
    // Each piece's cells, and the grid's bounds.
    std::vector<std::array<int64_t, 4>> spans(pieces.size());
    int64_t gx0 = INT64_MAX, gy0 = INT64_MAX, gx1 = INT64_MIN, gy1 = INT64_MIN;
    size_t entries = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const auto& b = boxes[i];
        auto& c = spans[i];
        c = {static_cast<int64_t>(std::floor(b[0] / cell)), static_cast<int64_t>(std::floor(b[1] / cell)),
             static_cast<int64_t>(std::floor(b[2] / cell)), static_cast<int64_t>(std::floor(b[3] / cell))};
        const int64_t covered = (c[2] - c[0] + 1) * (c[3] - c[1] + 1);
        if (covered > 64) return kFailed;  // a piece far larger than the rest
        entries += static_cast<size_t>(covered);
        gx0 = std::min(gx0, c[0]), gy0 = std::min(gy0, c[1]), gx1 = std::max(gx1, c[2]),
        gy1 = std::max(gy1, c[3]);
    }
    // The pieces of every cell shared by several, in runs of `inCells` (first and end), each in piece
    // order: by counting into a dense grid where the pieces fill much of their box, else by sorting.
    std::vector<uint32_t> inCells(entries);
    std::vector<std::pair<uint32_t, uint32_t>> runs;
    const auto columns = static_cast<uint64_t>(gx1 - gx0 + 1), rows = static_cast<uint64_t>(gy1 - gy0 + 1);
    if (columns <= (8 * entries + 4096) / rows) {
        std::vector<uint32_t> count(columns * rows + 1, 0);
        auto forCells = [&](size_t i, auto&& fn) {
            const auto& c = spans[i];
            for (int64_t y = c[1]; y <= c[3]; ++y)
                for (int64_t x = c[0]; x <= c[2]; ++x)
                    fn(static_cast<uint64_t>(y - gy0) * columns + static_cast<uint64_t>(x - gx0));
        };
        for (size_t i = 0; i < pieces.size(); ++i) forCells(i, [&](uint64_t k) { ++count[k + 1]; });
        for (size_t k = 0; k + 1 < count.size(); ++k) {
            if (count[k + 1] > 1) runs.emplace_back(count[k], count[k] + count[k + 1]);
            count[k + 1] += count[k];
        }
        for (size_t i = 0; i < pieces.size(); ++i)
            forCells(i, [&](uint64_t k) { inCells[count[k]++] = static_cast<uint32_t>(i); });
    } else {
        std::vector<std::pair<uint64_t, uint32_t>> cells;  // (cell, piece)
        cells.reserve(entries);
        for (size_t i = 0; i < pieces.size(); ++i) {
            const auto& c = spans[i];
            for (int64_t x = c[0]; x <= c[2]; ++x)
                for (int64_t y = c[1]; y <= c[3]; ++y)
                    cells.emplace_back((static_cast<uint64_t>(x) << 32) ^ static_cast<uint32_t>(y),
                                       static_cast<uint32_t>(i));
        }
        std::sort(cells.begin(), cells.end());
        for (size_t from = 0, to = 0; from < cells.size(); from = to) {
            while (to < cells.size() && cells[to].first == cells[from].first) ++to;
            if (to - from > 1) runs.emplace_back(static_cast<uint32_t>(from), static_cast<uint32_t>(to));
        }
        for (size_t k = 0; k < cells.size(); ++k) inCells[k] = cells[k].second;
    }
    auto span = [&](uint32_t i) {
        return std::span<const Point2d>(points.data() + pieces[i].first, pieces[i].second);
    };
    for (const auto& [from, to] : runs) {
        if (to - from > 64) return kFailed;
        for (size_t a = from; a < to; ++a)
            for (size_t b = a + 1; b < to; ++b) {
                const uint32_t i = inCells[a], j = inCells[b];
                if (adjacent[j][0] == static_cast<int>(i) || adjacent[j][1] == static_cast<int>(i)) continue;
                const auto& p = boxes[i];
                const auto& q = boxes[j];
                if (p[2] <= q[0] || q[2] <= p[0] || p[3] <= q[1] || q[3] <= p[1]) continue;
                if (!ConvexOverlap(span(i), span(j), 0.5)) continue;
                const auto [pathI, segI] = origin[i];
                const auto [pathJ, segJ] = origin[j];
                const size_t segments = closed[pathI] ? paths[pathI].size() : paths[pathI].size() - 1;
                const size_t lo = std::min(segI, segJ), hi = std::max(segI, segJ);
                if (pathI != pathJ || close.size() >= kMaxCloseOverlaps) return kFailed;
                if (hi - lo <= kCloseSegments)
                    close.push_back({pathI, lo, hi});
                else if (closed[pathI] && lo + segments - hi <= kCloseSegments)
                    close.push_back({pathI, hi, lo + segments});  // across the closing point
                else
                    return kFailed;
            }
    }
    if (!close.empty()) return StripResult::Overlaps;
    g.vertices.reserve(points.size());
    for (const Point2d& v : points)
        g.vertices.push_back(
            {static_cast<float>(v.x * kInvClipperScale), static_cast<float>(v.y * kInvClipperScale)});
    g.indices = std::move(triangles);
    return StripResult::Drawn;
}

}  // namespace

// The stroke as StrokeStripAttempt draws it, the segments around overlapping neighbours given to
// Clipper with the tight spots, a few rounds at most. False (and `g` untouched) where it cannot.
// Round joins take as many steps for an angle as Clipper's offset with `arcTolerance` would.
bool StrokeStrip(const ClipperLib::Paths& paths, const std::vector<bool>& closed, const SvgShape& shape,
                 double d, double arcTolerance, Geometry& g) {
    constexpr double kPi = 3.14159265358979323846;
    const double tolerance = std::min(arcTolerance, 0.25 * d);
    const double stepsPerRadian = std::min(kPi / std::acos(1 - tolerance / d), d * kPi) / (2 * kPi);
    std::vector<std::vector<char>> forced;
    std::vector<CloseOverlap> close;
    for (int round = 0; round < kStripRounds; ++round) {
        close.clear();
        const StripResult result =
            StrokeStripAttempt(paths, closed, shape, d, stepsPerRadian, forced, close, g);
        if (result != StripResult::Overlaps) return result == StripResult::Drawn;
        if (forced.empty()) {
            forced.resize(paths.size());
            for (size_t k = 0; k < paths.size(); ++k)
                forced[k].assign(closed[k] ? paths[k].size() : paths[k].size() - 1, 0);
        }
        for (const CloseOverlap& o : close)
            for (size_t s = o.from; s <= o.to; ++s) forced[o.path][s % forced[o.path].size()] = 1;
    }
    return false;
}

}  // namespace hueleaf::tess
