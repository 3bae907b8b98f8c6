#include "vector/stroke_outline.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace hueleaf::tess {

namespace {

// Points of a closed path that Clipper offsets in one go all the same: one sweep over a ring that
// short stays cheap, and its offset is the whole stroke, with nothing left to merge.
constexpr size_t kRingPoints = 256;

// A circle of radius `r` as a polygon whose edges stay within `tolerance` of it.
ClipperLib::Path CirclePolygon(Point2d c, double r, double tolerance) {
    const double ratio = std::clamp(1.0 - tolerance / r, -1.0, 1.0);
    const int steps = std::clamp(static_cast<int>(std::ceil(3.14159265358979 / std::acos(ratio))), 8, 1024);
    ClipperLib::Path circle;
    for (int i = 0; i < steps; ++i) {
        const double a = 2 * 3.14159265358979 * i / steps;
        circle.push_back(ToInt({c.x + r * std::cos(a), c.y + r * std::sin(a)}));
    }
    return circle;
}

// A zero-length subpath: a round dot for round caps, a square one for square caps, nothing for
// butt caps.
void AddDot(Point2d c, double d, LineCap cap, double arcTolerance, ClipperLib::Paths& pieces) {
    if (cap == LineCap::Round) AddPositive(CirclePolygon(c, d, arcTolerance), pieces);
    if (cap == LineCap::Square)
        AddPositive({ToInt(c + Point2d{-d, -d}), ToInt(c + Point2d{d, -d}), ToInt(c + Point2d{d, d}),
                     ToInt(c + Point2d{-d, d})},
                    pieces);
}

// The outer wedge of a corner turning from direction `in` to `out` (unit vectors): the offset
// points of both sides (corner-relative) and the miter tip; nothing when it goes straight on or
// turns right back.
struct Wedge {
    Point2d a, b, tip;
    double ratio;  // the miter's length over the stroke width: 1 / sin(half the corner's angle)
};
std::optional<Wedge> OuterWedge(Point2d in, Point2d out, double d) {
    const double cross = in.x * out.y - in.y * out.x, dot = in.x * out.x + in.y * out.y;
    if (std::fabs(cross) < 1e-12) return std::nullopt;
    // The corner's outer side is to the right of the turn.
    const double side = cross > 0 ? -1.0 : 1.0;
    Wedge w;
    w.a = Point2d{-in.y, in.x} * (side * d);
    w.b = Point2d{-out.y, out.x} * (side * d);
    w.ratio = 1.0 / std::sqrt(std::max(1e-12, (1.0 + dot) / 2.0));
    const Point2d bisector = w.a + w.b;
    w.tip = bisector * (d * w.ratio / std::sqrt(bisector.x * bisector.x + bisector.y * bisector.y));
    return w;
}

// The chords' directions into and out of point i of a path (`dir` holds each segment's).
std::pair<Point2d, Point2d> ChordDirections(const std::vector<Point2d>& dir, size_t i) {
    return {dir[(i + dir.size() - 1) % dir.size()], dir[i % dir.size()]};
}

}  // namespace

std::vector<Point2d> SegmentDirections(const ClipperLib::Path& path, bool closed) {
    const size_t n = path.size(), segments = closed ? n : n - 1;
    std::vector<Point2d> dir(segments);
    for (size_t i = 0; i < segments; ++i) {
        const auto& a = path[i];
        const auto& b = path[(i + 1) % n];
        dir[i] = Unit(static_cast<double>(b.X - a.X), static_cast<double>(b.Y - a.Y));
        if (dir[i].x == 0 && dir[i].y == 0) dir[i] = {1, 0};
    }
    return dir;
}

namespace {

// The outline of a stroke with miter or bevel joins, as pieces whose non-zero union is the
// stroke: one quad per segment, a wedge on the outer side of each corner (the miter up to the
// miter limit, else the bevel) and the caps. Where curves meet, the wedge follows the curves' own
// directions (with the chords' bevel filling between). Coordinates and `halfWidth` in Clipper
// units.
void StrokePieces(const ClipperLib::Path& path, const std::vector<CornerDirections>& corners, bool closed,
                  double halfWidth, bool miter, double miterLimit, LineCap cap, double arcTolerance,
                  ClipperLib::Paths& pieces) {
    const size_t n = path.size();
    std::vector<Point2d> p(n);
    for (size_t i = 0; i < n; ++i) p[i] = {static_cast<double>(path[i].X), static_cast<double>(path[i].Y)};
    const double d = halfWidth;
    if (n == 1) return AddDot(p[0], d, cap, arcTolerance, pieces);
    const std::vector<Point2d> dir = SegmentDirections(path, closed);
    const size_t segments = dir.size();
    for (size_t i = 0; i < segments; ++i) {
        Point2d a = p[i], b = p[(i + 1) % n];
        if (!closed && cap == LineCap::Square) {
            if (i == 0) a = a - dir[i] * d;
            if (i == segments - 1) b = b + dir[i] * d;
        }
        const Point2d normal = Point2d{-dir[i].y, dir[i].x} * d;
        AddPositive({ToInt(a + normal), ToInt(b + normal), ToInt(b - normal), ToInt(a - normal)}, pieces);
    }
    if (!closed && cap == LineCap::Round) {
        AddPositive(CirclePolygon(p[0], d, arcTolerance), pieces);
        AddPositive(CirclePolygon(p[n - 1], d, arcTolerance), pieces);
    }
    auto addWedge = [&](const Wedge& w, Point2d corner, bool mitered) {
        if (mitered)
            AddPositive({ToInt(corner), ToInt(corner + w.a), ToInt(corner + w.tip), ToInt(corner + w.b)},
                        pieces);
        else
            AddPositive({ToInt(corner), ToInt(corner + w.a), ToInt(corner + w.b)}, pieces);
    };
    for (size_t i = closed ? 0 : 1; i < (closed ? n : n - 1); ++i) {
        const auto [in, out] = ChordDirections(dir, i);
        const std::optional<Wedge> chord = OuterWedge(in, out, d);
        const CornerDirections& c = corners[i];
        if (!c.known) {
            if (chord) addWedge(*chord, p[i], miter && chord->ratio <= miterLimit);
            continue;
        }
        if (chord) addWedge(*chord, p[i], false);
        if (auto own = OuterWedge(Unit(c.inX, c.inY), Unit(c.outX, c.outY), d))
            addWedge(*own, p[i], miter && own->ratio <= miterLimit);
    }
}

// Whether Clipper's miter join gives this path's corners within `tolerance` (Clipper units, `d` the
// half width). Past the miter limit Clipper squares a corner off (at most about 1.5 `d` out) where
// a bevel belongs: close enough on strokes that thin. Where curves meet, the chords' miter must
// come within `tolerance` of the curves' own.
bool ClipperMitersFit(const ClipperLib::Path& path, const std::vector<CornerDirections>& corners, bool closed,
                      double d, double miterLimit, double tolerance) {
    const size_t n = path.size();
    if (n < 3 && !(closed && n == 2)) return true;
    const std::vector<Point2d> dir = SegmentDirections(path, closed);
    // How far a corner's outline may stick out beyond its segments, and whether it is cut flat
    // (a U-turn's miter is endless, others stop at the limit).
    auto reach = [&](Point2d in, Point2d out, std::optional<Wedge>& w) {
        w = OuterWedge(in, out, d);
        const bool uTurn = !w && in.x * out.x + in.y * out.y < 0;
        if (uTurn || (w && w->ratio > miterLimit)) {
            w.reset();
            return std::pair{1.5 * d, true};
        }
        return std::pair{w ? d * (w->ratio - 1) : 0.0, false};
    };
    for (size_t i = closed ? 0 : 1; i < (closed ? n : n - 1); ++i) {
        const auto [in, out] = ChordDirections(dir, i);
        std::optional<Wedge> chord, own;
        const auto [chordReach, chordFlat] = reach(in, out, chord);
        const CornerDirections& c = corners[i];
        if (!c.known) {
            if (chordFlat && chordReach > tolerance) return false;
            continue;
        }
        const auto [ownReach, ownFlat] = reach(Unit(c.inX, c.inY), Unit(c.outX, c.outY), own);
        // A corner that barely sticks out beyond its segments either way (where curves meet
        // smoothly, its side may even flip between chords and curves).
        if (chordReach <= tolerance && ownReach <= tolerance) continue;
        if (chordFlat || ownFlat) return false;
        const Point2d chordTip = chord ? chord->tip : Point2d{0, 0}, ownTip = own ? own->tip : Point2d{0, 0};
        if (std::hypot(chordTip.x - ownTip.x, chordTip.y - ownTip.y) > tolerance) return false;
    }
    return true;
}

// What lies past an open path's butt ends for its caps: a disc for round caps, a half-width box
// for square ones.
void AddCaps(const ClipperLib::Path& path, double d, LineCap cap, double arcTolerance,
             ClipperLib::Paths& pieces) {
    const size_t n = path.size();
    for (const auto& [end, inner] : {std::pair{path[0], path[1]}, std::pair{path[n - 1], path[n - 2]}}) {
        const Point2d e{static_cast<double>(end.X), static_cast<double>(end.Y)};
        if (cap == LineCap::Round) AddPositive(CirclePolygon(e, d, arcTolerance), pieces);
        if (cap != LineCap::Square) continue;
        const Point2d out =
            Unit(static_cast<double>(end.X - inner.X), static_cast<double>(end.Y - inner.Y)) * d;
        const Point2d normal{-out.y, out.x};
        AddPositive({ToInt(e + normal), ToInt(e + out + normal), ToInt(e + out - normal), ToInt(e - normal)},
                    pieces);
    }
}

// Clipper's offset of one path: whole when it is short (a closed one up to kRingPoints); else run
// by run (each a bounded piece of work), butt-ended, every run overlapping the next by one segment
// so that each corner lies inside one of them, and the caps added apart. True when the pieces
// came from one offset: then they are already the stroke's region, resolved.
bool OffsetPath(const ClipperLib::Path& path, bool closed, const SvgShape& shape, double delta,
                double arcTolerance, ClipperLib::Paths& pieces, TessellationBudget* budget) {
    const size_t n = path.size();
    if (n == 1) {
        AddDot({static_cast<double>(path[0].X), static_cast<double>(path[0].Y)}, delta, shape.lineCap,
               arcTolerance, pieces);
        return false;
    }
    const ClipperLib::JoinType join =
        shape.lineJoin == LineJoin::Miter ? ClipperLib::jtMiter : ClipperLib::jtRound;
    auto offset = [&](const ClipperLib::Path& run, ClipperLib::EndType end) {
        ClipperLib::ClipperOffset o(std::max(2.0, static_cast<double>(shape.miterLimit)), arcTolerance);
        o.AddPath(run, join, end);
        ClipperLib::Paths out;
        o.Execute(out, delta);
        size_t outline = run.size();
        for (auto& ring : out) {
            outline += ring.size();
            pieces.push_back(std::move(ring));
        }
        Charge(budget, outline);
    };
    if (n <= kRunPoints || (closed && n <= kRingPoints)) {
        const ClipperLib::EndType openEnd = shape.lineCap == LineCap::Round    ? ClipperLib::etOpenRound
                                            : shape.lineCap == LineCap::Square ? ClipperLib::etOpenSquare
                                                                               : ClipperLib::etOpenButt;
        offset(path, closed ? ClipperLib::etClosedLine : openEnd);
        return true;
    }
    // A closed path's first segment is stroked again at the end, for the corner at its start.
    const size_t segments = closed ? n + 1 : n - 1;
    ClipperLib::Path run;
    for (size_t first = 0;; first += kRunPoints - 1) {
        const size_t last = std::min(first + kRunPoints, segments);
        run.clear();
        for (size_t i = first; i <= last; ++i) run.push_back(path[i % n]);
        offset(run, ClipperLib::etOpenButt);
        if (last == segments) break;
    }
    if (!closed) AddCaps(path, delta, shape.lineCap, arcTolerance, pieces);
    return false;
}

}  // namespace

// Whether joins built on the flattened chords' directions give the stroke's corners within
// `tolerance`: miters where Clipper's fit, bevels where no curves meet.
bool ChordJoinsFit(const ClipperLib::Paths& paths, const std::vector<std::vector<CornerDirections>>& corners,
                   const std::vector<bool>& closed, const SvgShape& shape, double delta, double tolerance) {
    for (size_t i = 0; i < paths.size(); ++i) {
        if (shape.lineJoin == LineJoin::Bevel) {
            for (const CornerDirections& c : corners[i])
                if (c.known) return false;
        } else if (!ClipperMitersFit(paths[i], corners[i], closed[i], delta, shape.miterLimit, tolerance)) {
            return false;
        }
    }
    return true;
}

// Pieces whose non-zero union is the region a stroke covers, from its flattened contours (Clipper
// units; `delta` is half the stroke width in them). `resolved` tells whether they are that region
// already: the outline of one contour in one offset.
ClipperLib::Paths StrokeOutlinePieces(const ClipperLib::Paths& paths,
                                      const std::vector<std::vector<CornerDirections>>& corners,
                                      const std::vector<bool>& closed, const SvgShape& shape, double delta,
                                      double arcTolerance, double tipTolerance, bool& resolved,
                                      TessellationBudget* budget) {
    ClipperLib::Paths pieces;
    resolved = false;
    const bool clipperJoins = shape.lineJoin == LineJoin::Round ||
                              (shape.lineJoin == LineJoin::Miter &&
                               ChordJoinsFit(paths, corners, closed, shape, delta, tipTolerance));
    for (size_t i = 0; i < paths.size(); ++i) {
        if (clipperJoins) {
            // Clipper's offset gives round joins and miters within the limit exactly.
            const bool whole = OffsetPath(paths[i], closed[i], shape, delta, arcTolerance, pieces, budget);
            resolved = whole && paths.size() == 1;
        } else {
            // Clipper squares off corners past the miter limit where a stroke is bevelled, and
            // it has no bevel join: a piece per segment and corner is built here.
            StrokePieces(paths[i], corners[i], closed[i], delta, shape.lineJoin == LineJoin::Miter,
                         shape.miterLimit, shape.lineCap, arcTolerance, pieces);
            Charge(budget, paths[i].size());
        }
    }
    return pieces;
}

// The arc tolerance of round joins and caps, in Clipper units, for a half width of `delta` in them:
// never finer than 1/500 of the half width, or a huge stroke would get hundreds of thousands of
// points per round join or cap.
double ArcTolerance(const TessellationOptions& options, double delta) {
    return std::max({0.05 * kClipperScale, options.maxChordDeviation * 0.25 * kClipperScale, delta * 0.002});
}

}  // namespace hueleaf::tess
