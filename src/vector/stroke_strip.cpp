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

enum class StripResult { Drawn, Overlaps, Failed };

struct CloseOverlap {
    size_t path, from, to;  // segments of one path
};

// ---------------------------------------------------------------------------------------------
// The pieces an attempt draws

// Every piece's corners (a convex polygon, fanned into triangles), in order, with the earlier
// pieces each meets by construction and where along the paths it lies.
struct StripPieces {
    std::vector<Point2d> points;                        // every piece's corners, in order
    std::vector<std::pair<uint32_t, uint32_t>> pieces;  // first corner and count
    std::vector<uint32_t> triangles;                    // into `points`
    // Up to two earlier pieces each one meets by construction, along an edge or at the corner
    // they fan around: those pairs are not tested.
    std::vector<std::array<int, 2>> adjacent;
    // The path and segment each piece belongs to (a stretch's triangles: the segment they came
    // from last).
    std::vector<std::pair<uint32_t, uint32_t>> origin;
    std::pair<uint32_t, uint32_t> at{0, 0};  // the origin of the pieces added next

    // About a quad and a wedge per segment.
    explicit StripPieces(size_t segments) {
        points.reserve(8 * segments + 16);
        pieces.reserve(2 * segments + 4);
        adjacent.reserve(2 * segments + 4);
        origin.reserve(2 * segments + 4);
        triangles.reserve(9 * segments + 16);
    }

    // Corners computed here are snapped to Clipper's integer grid, as the stretches' are.
    int Add(std::span<const Point2d> corners, bool snap = true) {
        const auto first = static_cast<uint32_t>(points.size());
        for (const Point2d& c : corners)
            points.push_back(snap ? Point2d{std::round(c.x), std::round(c.y)} : c);
        pieces.emplace_back(first, static_cast<uint32_t>(corners.size()));
        adjacent.push_back({-1, -1});
        origin.push_back(at);
        for (uint32_t j = 1; j + 1 < corners.size(); ++j)
            triangles.insert(triangles.end(), {first, first + j, first + j + 1});
        return static_cast<int>(pieces.size()) - 1;
    }
    int Add(std::initializer_list<Point2d> corners, bool snap = true) {
        return Add(std::span<const Point2d>(corners.begin(), corners.size()), snap);
    }
    std::span<const Point2d> Corners(uint32_t i) const {
        return std::span<const Point2d>(points.data() + pieces[i].first, pieces[i].second);
    }
};

// ---------------------------------------------------------------------------------------------
// One path's pieces

// One path of the stroke: its segments' sides and its corners worked out, the tight spots (where
// an inner side would run backwards) gathered into stretches that Clipper outlines, the rest
// drawn as quads and wedges.
class PathStrip {
  public:
    PathStrip(const ClipperLib::Path& path, bool closed, const SvgShape& shape, double d,
              double stepsPerRadian)
        : path_(path),
          closed_(closed),
          d_(d),
          stepsPerRadian_(stepsPerRadian),
          miter_(shape.lineJoin == LineJoin::Miter),
          round_(shape.lineJoin == LineJoin::Round),
          square_(shape.lineCap == LineCap::Square),
          miterLimit_(shape.miterLimit) {}

    // Draws path `index` into `out`, its segments `forced` (none: empty) given to Clipper besides
    // those that need it; false where the strip cannot draw it.
    bool Draw(uint32_t index, const std::vector<char>& forced, StripPieces& out) {
        index_ = index;
        n_ = path_.size();
        if (n_ < 2 || (closed_ && n_ < 3)) return false;
        FindSidesAndCorners(forced);
        MarkBackwardSides();
        if (!ChooseStart() || !FindStretches()) return false;
        DrawStretches(out);
        DrawRest(out);
        return true;
    }

  private:
    struct Corner {
        bool turns = false;
        Point2d inner, outerIn, outerOut, tip;
        bool tipped = false;
    };
    // Walked segments for Clipper: their first and last segments are cut in the middle (unless
    // they end the path), the halves outside drawn here.
    struct Stretch {
        size_t from, to;
        bool cutFirst, cutLast;
    };

    Point2d Normal(size_t s) const { return Point2d{-dir_[s].y, dir_[s].x} * d_; }
    double Along(size_t s, Point2d from, Point2d to) const {
        return (to.x - from.x) * dir_[s].x + (to.y - from.y) * dir_[s].y;
    }
    // The segment walked `t`-th (from offset_ on).
    size_t Seg(size_t t) const { return (t + offset_) % segments_; }

    // The segments' sides where they start and end, and each corner's inner point, outer wedge
    // and miter tip; a near U-turn's segments go to Clipper.
    void FindSidesAndCorners(const std::vector<char>& forced) {
        p_.resize(n_);
        for (size_t i = 0; i < n_; ++i)
            p_[i] = {static_cast<double>(path_[i].X), static_cast<double>(path_[i].Y)};
        dir_ = SegmentDirections(path_, closed_);
        segments_ = dir_.size();
        // Where each segment's two sides start and end (left: its direction turned a quarter one way).
        startL_.assign(segments_, {});
        startR_.assign(segments_, {});
        endL_.assign(segments_, {});
        endR_.assign(segments_, {});
        corner_.assign(n_, {});
        bad_ = forced.empty() ? std::vector<char>(segments_, 0) : forced;
        for (size_t i = 0; i < n_; ++i) {
            const bool end = !closed_ && (i == 0 || i == n_ - 1);
            if (end) {
                const size_t s = i == 0 ? 0 : segments_ - 1;
                const Point2d cap = square_ ? dir_[s] * (i == 0 ? -d_ : d_) : Point2d{0, 0};
                (i == 0 ? startL_[s] : endL_[s]) = p_[i] + cap + Normal(s);
                (i == 0 ? startR_[s] : endR_[s]) = p_[i] + cap - Normal(s);
                continue;
            }
            const size_t in = (i + segments_ - 1) % segments_, out = i % segments_;
            const Point2d a = dir_[in], b = dir_[out];
            const double cross = a.x * b.y - a.y * b.x, dot = a.x * b.x + a.y * b.y;
            if (std::fabs(cross) < 1e-9 && dot > 0) {
                endL_[in] = startL_[out] = p_[i] + Normal(in);
                endR_[in] = startR_[out] = p_[i] - Normal(in);
                continue;
            }
            Corner& c = corner_[i];
            c.turns = true;
            if (dot < -0.999) {
                // Nearly a U-turn: its inner miter point runs off, Clipper takes it.
                bad_[in] = bad_[out] = 1;
                c.turns = false;
                continue;
            }
            // The inner side lies where the path turns: the side both inner offset lines meet on.
            const double inner = cross > 0 ? 1.0 : -1.0;
            const Point2d miterVector = (Normal(in) + Normal(out)) * (1.0 / (1.0 + dot));
            c.inner = p_[i] + miterVector * inner;
            c.outerIn = p_[i] - Normal(in) * inner;
            c.outerOut = p_[i] - Normal(out) * inner;
            c.tipped = miter_ && std::sqrt(2.0 / (1.0 + dot)) <= miterLimit_;
            c.tip = p_[i] - miterVector * inner;
            (inner > 0 ? endL_[in] : endR_[in]) = c.inner;
            (inner > 0 ? startL_[out] : startR_[out]) = c.inner;
            (inner > 0 ? endR_[in] : endL_[in]) = c.outerIn;
            (inner > 0 ? startR_[out] : startL_[out]) = c.outerOut;
        }
    }

    // A side that runs backwards: the inner corners took more than the segment.
    void MarkBackwardSides() {
        for (size_t s = 0; s < segments_; ++s)
            if (Along(s, startL_[s], endL_[s]) < 0 || Along(s, startR_[s], endR_[s]) < 0) bad_[s] = 1;
    }

    // Segments are walked from offset_ on: a closed path's from a point between two good
    // segments, so that no stretch wraps around. False when it has none.
    bool ChooseStart() {
        offset_ = 0;
        if (!closed_) return true;
        offset_ = segments_;
        for (size_t s = 0; s < segments_ && offset_ == segments_; ++s)
            if (!bad_[s] && !bad_[(s + segments_ - 1) % segments_]) offset_ = s;
        return offset_ != segments_;
    }

    // Whether the first (or last) half of walked segment `t` leaves its sides running forwards.
    bool HalfFits(size_t t, bool firstHalf) const {
        const size_t s = Seg(t);
        const Point2d mid = (p_[s] + p_[(s + 1) % n_]) * 0.5;
        if (firstHalf)
            return Along(s, startL_[s], mid + Normal(s)) >= 0 && Along(s, startR_[s], mid - Normal(s)) >= 0;
        return Along(s, mid + Normal(s), endL_[s]) >= 0 && Along(s, mid - Normal(s), endR_[s]) >= 0;
    }

    // The stretches around the bad segments, merged where they meet. False where a closed path's
    // would wrap around or one grows long (the general way's work, and it costs it more than it
    // saves here).
    bool FindStretches() {
        stretches_.clear();
        for (size_t t = 0; t < segments_; ++t) {
            if (!bad_[Seg(t)]) continue;
            size_t last = t;
            while (last + 1 < segments_ && bad_[Seg(last + 1)]) ++last;
            // One good segment on either side, cut in the middle; further while a half is too short.
            long first = static_cast<long>(t) - 1;
            size_t end = last + 1;
            while (first >= 0 && !HalfFits(static_cast<size_t>(first), true)) --first;
            while (end < segments_ && !HalfFits(end, false)) ++end;
            if (closed_ && (first < 0 || end >= segments_)) return false;
            Stretch stretch{first < 0 ? 0 : static_cast<size_t>(first), std::min(end, segments_ - 1),
                            first >= 0, end < segments_};
            if (!stretches_.empty() && stretch.from <= stretches_.back().to) {
                stretches_.back().to = stretch.to;
                stretches_.back().cutLast = stretch.cutLast;
            } else {
                stretches_.push_back(stretch);
            }
            if (stretches_.back().to - stretches_.back().from >= kRunPoints) return false;
            t = stretch.to;
        }
        return true;
    }

    // A corner's outer wedge from `anchor`: to the miter tip, round about the corner as Clipper
    // rounds a join (as many steps for the angle, the same bevel for a slight one), or bevelled.
    std::span<const Point2d> Wedge(const Corner& c, Point2d anchor, Point2d at) {
        wedgeCorners_.assign({anchor, c.outerIn});
        if (c.tipped) wedgeCorners_.push_back(c.tip);
        if (round_) {
            const Point2d from = c.outerIn - at, to = c.outerOut - at;
            const double angle =
                std::atan2(std::fabs(from.x * to.y - from.y * to.x), from.x * to.x + from.y * to.y);
            const double turn = from.x * to.y - from.y * to.x < 0 ? -1.0 : 1.0;
            const int steps = std::max(static_cast<int>(std::lround(stepsPerRadian_ * angle)), 1);
            for (int k = 1; k < steps; ++k) {
                const double a = turn * angle * k / steps, cs = std::cos(a), sn = std::sin(a);
                wedgeCorners_.push_back(at + Point2d{from.x * cs - from.y * sn, from.x * sn + from.y * cs});
            }
        }
        wedgeCorners_.push_back(c.outerOut);
        return wedgeCorners_;
    }

    // Each stretch's pieces, merged by Clipper and triangulated: a rectangle per segment (halves
    // at the cuts, caps at the path's ends), the outer wedge of each corner inside it. Sets role_.
    void DrawStretches(StripPieces& out) {
        // 0: drawn here; 1: in a stretch; 2, 3: cut, its first or last half drawn here.
        role_.assign(segments_, 0);
        for (const Stretch& st : stretches_) {
            ClipperLib::Paths local;
            for (size_t t = st.from; t <= st.to; ++t) {
                const size_t s = Seg(t);
                out.at = {index_, static_cast<uint32_t>(s)};
                role_[t] = t == st.from && st.cutFirst ? 2 : t == st.to && st.cutLast ? 3 : 1;
                Point2d a = p_[s], b = p_[(s + 1) % n_];
                const Point2d mid = (a + b) * 0.5;
                if (t == st.from) a = st.cutFirst ? mid : a - dir_[s] * (square_ ? d_ : 0.0);
                if (t == st.to) b = st.cutLast ? mid : b + dir_[s] * (square_ ? d_ : 0.0);
                AddPositive(
                    {ToInt(a + Normal(s)), ToInt(b + Normal(s)), ToInt(b - Normal(s)), ToInt(a - Normal(s))},
                    local);
                const Corner& c = corner_[s];
                if (t == st.from || !c.turns) continue;
                ClipperLib::Path piece;
                for (const Point2d& v : Wedge(c, p_[s], p_[s])) piece.push_back(ToInt(v));
                AddPositive(std::move(piece), local);
            }
            ClipperLib::Clipper clipper;
            clipper.AddPaths(local, ClipperLib::ptSubject, true);
            ClipperLib::Paths region;
            clipper.Execute(ClipperLib::ctUnion, region, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
            std::vector<std::vector<tess::Point>> rings;
            for (const auto& r : region) rings.push_back(ToRing(r));
            std::vector<Vector2> vertices;
            std::vector<uint32_t> indices;
            tess::TriangulateRegion(rings, 1.0, vertices, indices);
            auto corner2d = [&](uint32_t i) { return Point2d{vertices[i].x, vertices[i].y}; };
            for (size_t i = 0; i + 2 < indices.size(); i += 3)
                out.Add({corner2d(indices[i]), corner2d(indices[i + 1]), corner2d(indices[i + 2])}, false);
        }
    }

    // The rest: segments with the corners at their starts, and the halves outside the cuts.
    void DrawRest(StripPieces& out) {
        int previous = -1;  // the piece of the segment before, when it ends at this one's corner
        for (size_t t = 0; t < segments_; ++t) {
            const size_t s = Seg(t);
            out.at = {index_, static_cast<uint32_t>(s)};
            const Corner& c = corner_[s];
            int wedgePiece = -1;
            if ((role_[t] == 0 || role_[t] == 2) && c.turns) {
                wedgePiece = out.Add(Wedge(c, c.inner, p_[s]));
                out.adjacent[wedgePiece] = {previous, -1};
            }
            const Point2d mid = (p_[s] + p_[(s + 1) % n_]) * 0.5;
            int quad = -1;
            if (role_[t] == 0) quad = out.Add({startL_[s], endL_[s], endR_[s], startR_[s]});
            if (role_[t] == 2) quad = out.Add({startL_[s], mid + Normal(s), mid - Normal(s), startR_[s]});
            if (quad >= 0) out.adjacent[quad] = {previous, wedgePiece};
            if (role_[t] == 3) quad = out.Add({mid + Normal(s), endL_[s], endR_[s], mid - Normal(s)});
            previous = role_[t] == 0 || role_[t] == 3 ? quad : -1;
        }
    }

    const ClipperLib::Path& path_;
    const bool closed_;
    const double d_, stepsPerRadian_;
    const bool miter_, round_, square_;
    const float miterLimit_;
    uint32_t index_ = 0;
    size_t n_ = 0, segments_ = 0, offset_ = 0;
    std::vector<Point2d> p_, dir_;
    std::vector<Point2d> startL_, startR_, endL_, endR_;
    std::vector<Corner> corner_;
    std::vector<char> bad_;  // per segment: given to Clipper
    std::vector<Stretch> stretches_;
    std::vector<char> role_;             // per walked segment
    std::vector<Point2d> wedgeCorners_;  // Wedge's, reused
};

// ---------------------------------------------------------------------------------------------
// Overlaps between the pieces

// The pieces in grid cells about their own size: runs of `inCells` (first and end), each the
// pieces of one cell that several share, in piece order. False when a piece is far larger than
// the rest.
bool PiecesByCell(const StripPieces& strip, std::vector<std::array<double, 4>>& boxes,
                  std::vector<uint32_t>& inCells, std::vector<std::pair<uint32_t, uint32_t>>& runs) {
    const auto& pieces = strip.pieces;
    double extent = 0;
    boxes.resize(pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
        auto& b = boxes[i];
        b = {INFINITY, INFINITY, -INFINITY, -INFINITY};
        for (uint32_t j = 0; j < pieces[i].second; ++j) {
            const Point2d& v = strip.points[pieces[i].first + j];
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
        if (covered > 64) return false;  // a piece far larger than the rest
        entries += static_cast<size_t>(covered);
        gx0 = std::min(gx0, c[0]), gy0 = std::min(gy0, c[1]), gx1 = std::max(gx1, c[2]),
        gy1 = std::max(gy1, c[3]);
    }
    // By counting into a dense grid where the pieces fill much of their box, else by sorting.
    inCells.assign(entries, 0);
    runs.clear();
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
    return true;
}

// Tests each pair of pieces sharing a cell that do not meet by construction: an overlap of two
// pieces a few segments apart along one path is noted in `close`; Failed for any other, or a
// cell of too many pieces.
StripResult TestOverlaps(const StripPieces& strip, const ClipperLib::Paths& paths,
                         const std::vector<bool>& closed, const std::vector<std::array<double, 4>>& boxes,
                         const std::vector<uint32_t>& inCells,
                         const std::vector<std::pair<uint32_t, uint32_t>>& runs,
                         std::vector<CloseOverlap>& close) {
    for (const auto& [from, to] : runs) {
        if (to - from > 64) return StripResult::Failed;
        for (size_t a = from; a < to; ++a)
            for (size_t b = a + 1; b < to; ++b) {
                const uint32_t i = inCells[a], j = inCells[b];
                if (strip.adjacent[j][0] == static_cast<int>(i) ||
                    strip.adjacent[j][1] == static_cast<int>(i))
                    continue;
                const auto& p = boxes[i];
                const auto& q = boxes[j];
                if (p[2] <= q[0] || q[2] <= p[0] || p[3] <= q[1] || q[3] <= p[1]) continue;
                if (!ConvexOverlap(strip.Corners(i), strip.Corners(j), 0.5)) continue;
                const auto [pathI, segI] = strip.origin[i];
                const auto [pathJ, segJ] = strip.origin[j];
                const size_t segments = closed[pathI] ? paths[pathI].size() : paths[pathI].size() - 1;
                const size_t lo = std::min(segI, segJ), hi = std::max(segI, segJ);
                if (pathI != pathJ || close.size() >= kMaxCloseOverlaps) return StripResult::Failed;
                if (hi - lo <= kCloseSegments)
                    close.push_back({pathI, lo, hi});
                else if (closed[pathI] && lo + segments - hi <= kCloseSegments)
                    close.push_back({pathI, hi, lo + segments});  // across the closing point
                else
                    return StripResult::Failed;
            }
    }
    return close.empty() ? StripResult::Drawn : StripResult::Overlaps;
}

// ---------------------------------------------------------------------------------------------
// One attempt

// Whether the stroke is narrow enough for its segments: one four times as wide as they are long
// (on average) overlaps itself at nearly every corner where it turns; smooth curves cut into
// short chords are drawn here still. `count` gets the segments.
bool NarrowEnough(const ClipperLib::Paths& paths, double d, size_t& count) {
    double length = 0;
    count = 0;
    for (const auto& path : paths)
        for (size_t i = 1; i < path.size(); ++i, ++count)
            length += std::sqrt(std::pow(static_cast<double>(path[i].X - path[i - 1].X), 2) +
                                std::pow(static_cast<double>(path[i].Y - path[i - 1].Y), 2));
    return !(length < 0.5 * d * static_cast<double>(count));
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
StripResult StrokeStripAttempt(const ClipperLib::Paths& paths, const std::vector<bool>& closed,
                               const SvgShape& shape, double d, double stepsPerRadian,
                               const std::vector<std::vector<char>>& forced, std::vector<CloseOverlap>& close,
                               Geometry& g) {
    if (shape.lineCap == LineCap::Round && std::find(closed.begin(), closed.end(), false) != closed.end())
        return StripResult::Failed;
    size_t count = 0;
    if (!NarrowEnough(paths, d, count)) return StripResult::Failed;
    StripPieces strip(count);
    const std::vector<char> none;
    for (size_t k = 0; k < paths.size(); ++k) {
        PathStrip path(paths[k], closed[k], shape, d, stepsPerRadian);
        if (!path.Draw(static_cast<uint32_t>(k), forced.empty() ? none : forced[k], strip))
            return StripResult::Failed;
    }
    if (strip.pieces.empty()) return StripResult::Failed;
    std::vector<std::array<double, 4>> boxes;
    std::vector<uint32_t> inCells;
    std::vector<std::pair<uint32_t, uint32_t>> runs;
    if (!PiecesByCell(strip, boxes, inCells, runs)) return StripResult::Failed;
    const StripResult result = TestOverlaps(strip, paths, closed, boxes, inCells, runs, close);
    if (result != StripResult::Drawn) return result;
    g.vertices.reserve(strip.points.size());
    for (const Point2d& v : strip.points)
        g.vertices.push_back(
            {static_cast<float>(v.x * kInvClipperScale), static_cast<float>(v.y * kInvClipperScale)});
    g.indices = std::move(strip.triangles);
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
