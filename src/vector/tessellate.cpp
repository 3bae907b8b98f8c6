// The tessellator: curves flattened with the four options, fill rules resolved and strokes
// outlined by Clipper (integer coordinates), the resulting regions cut into trapezoids, in boxes
// of bounded size so that the cost follows the number of points. Strokes whose pieces do not
// overlap are drawn as quads and wedges (round ones too) straight away, Clipper outlining only
// their tight spots.

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "platform/log.h"
#include "platform/parallel_for.h"
#include "vector/svg_syntax.h"
#include "vector/triangulate.h"
#include "vector/vector.h"

namespace hueleaf {

namespace {

// Clipper works on 64-bit integers: drawing units are scaled by this much (1/1024 unit precision).
constexpr double kClipperScale = 1024.0;
constexpr double kInvClipperScale = 1.0 / kClipperScale;
// Coordinates beyond this (drawing units) are not tessellated.
constexpr double kMaxDrawingCoordinate = 1e8;
// Regions are resolved (fill rule, union of stroke pieces) and triangulated in boxes of at most
// this many outline points: one sweep over a long path costs the square of its length, boxes of a
// bounded size keep the cost linear. Smaller regions go through in one piece.
constexpr size_t kBoxPoints = 300;
// Halvings of a region's box at most (where pieces pile up on one spot, the box stops there).
constexpr int kMaxBoxDepth = 40;
// Pieces of a thin stroke at most this many segments apart along its path may overlap where it
// zigzags: those segments go to Clipper with the tight spots around them, in at most this many
// rounds, for at most this many such pairs a round.
constexpr size_t kCloseSegments = 6;
constexpr int kStripRounds = 4;
constexpr size_t kMaxCloseOverlaps = 4096;
// Points of a stroked path that Clipper offsets in one go; a longer path is offset run by run.
constexpr size_t kRunPoints = 32;
// Points of a closed path that Clipper offsets in one go all the same: one sweep over a ring that
// short stays cheap, and its offset is the whole stroke, with nothing left to merge.
constexpr size_t kRingPoints = 256;
// Outline points one scene may flatten to; a drawing beyond it is cut off there (bounded memory
// on hostile files: long lines split by the step distance, huge curves).
constexpr size_t kMaxFlattenedPoints = kTessellationPointBudget;
// A single ring of at most this many points that never meets itself is triangulated as it is: the
// sweep's cost stays small at that size, Clipper has nothing to resolve.
constexpr size_t kSimpleRingPoints = 4096;
// Curve segments a scene needs at least before it is tessellated on several threads.
constexpr size_t kParallelSegments = 4096;
// Segments of one contour flattened between two charges of the budget (a few hundred
// microseconds of work), so that a contour of millions of segments stops soon when asked.
constexpr size_t kSegmentsPerCharge = 1024;
// The most edge crossings one Clipper union may be asked to resolve, in the worst case its input
// allows (a quarter of its points squared). Boxes of kBoxPoints give at most 22,500 (tens of
// milliseconds); only a box that can be halved no more goes over kBoxPoints, and past this bound
// (about 14,000 points piled in one box: only hostile or broken drawings) its one union could run
// for many seconds beyond any budget's reach, so the drawing is refused instead.
constexpr uint64_t kMaxCallCrossings = 50'000'000;

// The budget's accounts, for a tessellation that has one.
void Charge(TessellationBudget* budget, uint64_t work) {
    if (budget) budget->Charge(work);
}
uint64_t TriangleBytes(const Geometry& g) {
    return g.vertices.size() * sizeof(Vector2) + g.indices.size() * sizeof(uint32_t);
}
// Holds in the budget what `g` grew by since `held` bytes of it were held.
void HoldGrowth(TessellationBudget* budget, const Geometry& g, uint64_t& held) {
    const uint64_t now = TriangleBytes(g);
    if (budget && now > held) budget->Hold(now - held);
    held = std::max(held, now);
}

// Whether the angle between two tangents exceeds the one whose cosine is `cosLimit` (no trigonometry
// per sample). A zero tangent never exceeds.
bool TurnsMoreThan(Vector2 a, Vector2 b, float cosLimit) {
    const float la2 = a.SqrMagnitude(), lb2 = b.SqrMagnitude();
    if (la2 <= 1e-24f || lb2 <= 1e-24f) return false;
    return a.x * b.x + a.y * b.y < cosLimit * std::sqrt(la2 * lb2);
}

class Flattener {
  public:
    explicit Flattener(const TessellationOptions& o)
        : step_(o.stepDistance > 0 ? o.stepDistance : 100.0f),
          cord_(o.maxCordDeviation > 0 ? o.maxCordDeviation : 0.5f),
          cosAngle_(
              std::cos(std::min(o.maxTanAngleDeviation > 0 ? o.maxTanAngleDeviation : 0.1f, 3.14159265f))),
          samples_(SamplesPerSegment(o)) {
        // The Bernstein weights of the cubic's point and of its derivative at each sample: the
        // same for every segment, so computed once.
        weights_.resize(samples_ + 1);
        for (int i = 0; i <= samples_; ++i) {
            const float t = i == samples_ ? 1.0f : static_cast<float>(i) / samples_;
            const float u = 1.0f - t;
            weights_[i] = {u * u * u, 3 * u * u * t, 3 * u * t * t, t * t * t,
                           3 * u * u, 6 * u * t,     3 * t * t};
        }
    }

    // Samples along a curve segment, and the most points the flattener gives any segment.
    static int SamplesPerSegment(const TessellationOptions& o) {
        return std::clamp(
            static_cast<int>(std::ceil(1.0f / std::clamp(o.samplingStepSize, 1e-3f, 1.0f) - 1e-4f)), 1, 1000);
    }

    // Appends the points after `p0` along the segment (ending with its end point).
    void Segment(Vector2 p0, const BezierSegment& s, std::vector<Vector2>& out) {
        if (s.straight) {
            // A line only ends a flattened segment by length.
            const float len = Vector2::Distance(p0, s.p3);
            const int pieces = std::clamp(static_cast<int>(std::ceil(len / step_)), 1, samples_);
            for (int i = 1; i < pieces; ++i)
                out.push_back(p0 + (s.p3 - p0) * (static_cast<float>(i) / pieces));
            out.push_back(s.p3);
            return;
        }
        points_.resize(samples_ + 1);
        tangents_.resize(samples_ + 1);
        const Vector2 d1 = s.p1 - p0, d2 = s.p2 - s.p1, d3 = s.p3 - s.p2;
        for (int i = 0; i <= samples_; ++i) {
            const Weights& w = weights_[i];
            points_[i] = p0 * w.p0 + s.p1 * w.p1 + s.p2 * w.p2 + s.p3 * w.p3;
            tangents_[i] = d1 * w.d1 + d2 * w.d2 + d3 * w.d3;
        }
        int first = 0;
        for (int i = 1; i <= samples_; ++i) {
            if (i - 1 > first && Exceeds(first, i)) {
                out.push_back(points_[i - 1]);
                first = i - 1;
            }
        }
        out.push_back(s.p3);
    }

  private:
    // Whether a flattened segment from sample `first` to sample `last` breaks a limit.
    bool Exceeds(int first, int last) const {
        const Vector2 a = points_[first], ab = points_[last] - a;
        const float len2 = ab.SqrMagnitude();
        if (len2 > step_ * step_) return true;
        if (TurnsMoreThan(tangents_[first], tangents_[last], cosAngle_)) return true;
        // Distance from the chord: |cross| / |chord| > cord, compared squared.
        const float limit = cord_ * cord_ * len2;
        for (int j = first + 1; j < last; ++j) {
            const Vector2 ap = points_[j] - a;
            const float cross = ab.x * ap.y - ab.y * ap.x;
            if (len2 <= 1e-24f ? ap.SqrMagnitude() > cord_ * cord_ : cross * cross > limit) return true;
        }
        return false;
    }

    struct Weights {
        float p0, p1, p2, p3;  // of the control points, for the point
        float d1, d2, d3;      // of the control polygon's sides, for the tangent
    };

    float step_, cord_, cosAngle_;
    int samples_;
    std::vector<Weights> weights_;
    std::vector<Vector2> points_, tangents_;
};

Vector2 Apply(const Affine2D& t, Vector2 p) {
    return t.Apply(p);
}

BezierSegment Transformed(const Affine2D& t, const BezierSegment& s) {
    return {Apply(t, s.p1), Apply(t, s.p2), Apply(t, s.p3), s.straight};
}

// The curve's direction where a segment from `p0` starts and where it ends (zero vectors for a
// segment of no length).
Vector2 StartDirection(Vector2 p0, const BezierSegment& s) {
    if (!(s.p1 == p0)) return s.p1 - p0;
    return !(s.p2 == p0) ? s.p2 - p0 : s.p3 - p0;
}
Vector2 EndDirection(Vector2 p0, const BezierSegment& s) {
    if (!(s.p3 == s.p2)) return s.p3 - s.p2;
    return !(s.p3 == s.p1) ? s.p3 - s.p1 : s.p3 - p0;
}

// Where two segments of a contour meet: the index of the flattened point, and the curves' own
// directions into and out of it (a flattened curve's last chord turns more sharply than the curve).
struct Junction {
    size_t point = 0;
    Vector2 in, out;
};

// Flattens a contour in drawing units, noting its junctions. Returns false for coordinates out of
// range.
bool FlattenContour(const Contour& c, const Affine2D& t, Flattener& flattener, std::vector<Vector2>& out,
                    std::vector<Junction>& junctions, TessellationBudget* budget) {
    out.clear();
    junctions.clear();
    Vector2 prev = Apply(t, c.start);
    out.push_back(prev);
    Vector2 firstDirection, lastDirection;
    for (size_t k = 0; k < c.segments.size(); ++k) {
        const BezierSegment s = Transformed(t, c.segments[k]);
        if (k == 0)
            firstDirection = StartDirection(prev, s);
        else
            junctions.push_back({out.size() - 1, lastDirection, StartDirection(prev, s)});
        flattener.Segment(prev, s, out);
        lastDirection = EndDirection(prev, s);
        prev = s.p3;
        if ((k + 1) % kSegmentsPerCharge == 0) Charge(budget, kSegmentsPerCharge);
    }
    Charge(budget, out.size());
    if (c.closed && !c.segments.empty()) junctions.push_back({0, lastDirection, firstDirection});
    for (const Vector2& p : out)
        if (!(std::fabs(p.x) <= kMaxDrawingCoordinate && std::fabs(p.y) <= kMaxDrawingCoordinate))
            return false;
    return true;
}

// std::llround of a value well inside the range of int64, without the library call: the
// truncated value and the fraction left (exact in double) decide it.
ClipperLib::cInt RoundToClipper(double v) {
    const auto t = static_cast<ClipperLib::cInt>(v);  // toward zero
    const double fraction = v - static_cast<double>(t);
    return fraction >= 0.5 ? t + 1 : fraction <= -0.5 ? t - 1 : t;
}

// Clipper's integer points; `kept`, when given, receives for each point the index of the path
// point it became (repeated points merge, and a closed path's last point when it is its first: an
// open path keeps it, its last segment is stroked).
ClipperLib::Path ToClipper(const std::vector<Vector2>& points, bool closed,
                           std::vector<size_t>* kept = nullptr) {
    ClipperLib::Path path;
    path.reserve(points.size());
    if (kept) kept->clear();
    for (const Vector2& p : points) {
        const ClipperLib::IntPoint ip(RoundToClipper(p.x * kClipperScale),
                                      RoundToClipper(p.y * kClipperScale));
        if (path.empty() || !(path.back() == ip)) path.push_back(ip);
        if (kept) kept->push_back(path.size() - 1);
    }
    if (closed && path.size() > 1 && path.front() == path.back()) {
        path.pop_back();
        if (kept)
            for (size_t& k : *kept)
                if (k == path.size()) k = 0;
    }
    return path;
}

// The curve's own directions at a point of a flattened path, where segments meet.
struct CornerDirections {
    bool known = false;
    double inX = 0, inY = 0, outX = 0, outY = 0;
};

std::vector<tess::Point> ToRing(const ClipperLib::Path& path) {
    std::vector<tess::Point> ring;
    ring.reserve(path.size());
    for (const auto& p : path) ring.push_back({static_cast<double>(p.X), static_cast<double>(p.Y)});
    return ring;
}

// Triangulates the region bounded by Clipper's output rings.
void TriangulatePaths(const ClipperLib::Paths& paths, Geometry& g) {
    std::vector<std::vector<tess::Point>> rings;
    rings.reserve(paths.size());
    for (const auto& p : paths) rings.push_back(ToRing(p));
    tess::TriangulateRegion(rings, kInvClipperScale, g.vertices, g.indices);
}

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

// Resolves the fill rule over `rings` inside `box` and triangulates the result into `g`: in one
// piece when they are small, else in the two halves of the box along its longer side.
// The budget is charged for every point handled and for what the union gave, the triangles held
// as they are made.
void ResolveBox(ClipperLib::Paths& rings, ClipperLib::PolyFillType rule, const Box& box, int depth,
                Geometry& g, TessellationBudget* budget, uint64_t& held) {
    size_t points = 0;
    for (const auto& r : rings) points += r.size();
    Charge(budget, points);
    const bool splittable = depth < kMaxBoxDepth && (box.x1 - box.x0 > 1 || box.y1 - box.y0 > 1);
    if (points <= kBoxPoints || !splittable) {
        if (points > kBoxPoints) {
            // A pile no halving thins out: charged for the crossings it may hold, before the one
            // call that resolves them.
            const uint64_t crossings = static_cast<uint64_t>(points) * points / 4;
            if (crossings > kMaxCallCrossings) {
                Log::Error("Tessellation: " + std::to_string(points) +
                           " outline points pile up on one spot, too many to resolve");
                // Spent at once, so that the threads tessellating other shapes stop too.
                if (budget) budget->Charge(budget->limits().work + 1);
                throw TessellationStopped(TessellationBudget::Stop::OverWork,
                                          "it piles too many outline points on one spot");
            }
            Charge(budget, crossings);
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
        return;
    }
    const bool alongX = box.x1 - box.x0 >= box.y1 - box.y0;
    const ClipperLib::cInt lo = alongX ? box.x0 : box.y0, hi = alongX ? box.x1 : box.y1;
    const ClipperLib::cInt cut = lo + (hi - lo) / 2;
    ClipperLib::Paths low, high;
    ClipperLib::Path part;
    for (auto& ring : rings) {
        ClipperLib::cInt from = alongX ? ring[0].X : ring[0].Y, to = from;
        for (const auto& p : ring) {
            from = std::min(from, alongX ? p.X : p.Y);
            to = std::max(to, alongX ? p.X : p.Y);
        }
        if (to <= cut) {
            low.push_back(std::move(ring));
        } else if (from >= cut) {
            high.push_back(std::move(ring));
        } else {
            ClipRing(ring, alongX, cut, true, part);
            if (!part.empty()) low.push_back(part);
            ClipRing(ring, alongX, cut, false, part);
            if (!part.empty()) high.push_back(part);
        }
    }
    ClipperLib::Paths().swap(rings);
    Box lowBox = box, highBox = box;
    (alongX ? lowBox.x1 : lowBox.y1) = cut;
    (alongX ? highBox.x0 : highBox.y0) = cut;
    ResolveBox(low, rule, lowBox, depth + 1, g, budget, held);
    ResolveBox(high, rule, highBox, depth + 1, g, budget, held);
}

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

// Whether a ring is simple: no two of its edges cross or touch, but for neighbours at their shared
// corner (without doubling back along each other). Edges are paired by overlapping heights, at
// most `maxTests` pairs: beyond that the answer is no, for Clipper to sort out.
bool IsSimpleRing(const ClipperLib::Path& ring, size_t maxTests) {
    const size_t n = ring.size();
    if (n < 3) return false;
    struct Span {
        ClipperLib::cInt y0, y1;
        uint32_t edge;
    };
    std::vector<Span> spans(n);
    for (size_t i = 0; i < n; ++i) {
        const auto& a = ring[i];
        const auto& b = ring[(i + 1) % n];
        spans[i] = {std::min(a.Y, b.Y), std::max(a.Y, b.Y), static_cast<uint32_t>(i)};
    }
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.y0 < b.y0; });
    size_t tests = 0;
    for (size_t s = 0; s < n; ++s) {
        const size_t i = spans[s].edge;
        const auto& p1 = ring[i];
        const auto& p2 = ring[(i + 1) % n];
        for (size_t t = s + 1; t < n && spans[t].y0 <= spans[s].y1; ++t) {
            if (++tests > maxTests) return false;
            const size_t j = spans[t].edge;
            const auto& q1 = ring[j];
            const auto& q2 = ring[(j + 1) % n];
            if (std::max(p1.X, p2.X) < std::min(q1.X, q2.X) || std::max(q1.X, q2.X) < std::min(p1.X, p2.X))
                continue;
            // Neighbours meet at one corner; they must not run back along each other.
            if ((i + 1) % n == j || (j + 1) % n == i) {
                const bool iFirst = (i + 1) % n == j;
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

void FinishGeometry(Geometry& g) {
    if (g.vertices.empty()) return;
    float x0 = g.vertices[0].x, y0 = g.vertices[0].y, x1 = x0, y1 = y0;
    for (const Vector2& v : g.vertices) {
        x0 = std::min(x0, v.x), y0 = std::min(y0, v.y), x1 = std::max(x1, v.x), y1 = std::max(y1, v.y);
    }
    g.unclippedBounds = {x0, y0, x1 - x0, y1 - y0};
}

void SetPaint(Geometry& g, const Paint& paint) {
    if (paint.kind == Paint::Kind::Gradient) {
        g.hasGradient = true;
        g.gradient = paint.gradient;
        g.color = Color::White();
    } else {
        g.color = paint.color;
    }
}

// A uniform scale factor of an affine map (for stroke widths).
float ScaleOf(const Affine2D& t) {
    return std::sqrt(std::fabs(t.m[0] * t.m[3] - t.m[1] * t.m[2]));
}

// Appends `polygon` turned to a positive orientation, so that a non-zero union of overlapping
// pieces never cancels out.
void AddPositive(ClipperLib::Path polygon, ClipperLib::Paths& out) {
    if (polygon.size() < 3) return;
    if (!ClipperLib::Orientation(polygon)) ClipperLib::ReversePath(polygon);
    out.push_back(std::move(polygon));
}

struct Point2d {
    double x, y;
    Point2d operator+(Point2d o) const { return {x + o.x, y + o.y}; }
    Point2d operator-(Point2d o) const { return {x - o.x, y - o.y}; }
    Point2d operator*(double k) const { return {x * k, y * k}; }
};

ClipperLib::IntPoint ToInt(Point2d p) {
    return {std::llround(p.x), std::llround(p.y)};
}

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

Point2d Unit(double x, double y) {
    const double len = std::sqrt(x * x + y * y);
    return len > 0 ? Point2d{x / len, y / len} : Point2d{0, 0};
}

// The chords' directions into and out of point i of a path (`dir` holds each segment's).
std::pair<Point2d, Point2d> ChordDirections(const std::vector<Point2d>& dir, size_t i) {
    return {dir[(i + dir.size() - 1) % dir.size()], dir[i % dir.size()]};
}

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

// The arc tolerance of round joins and caps, in Clipper units, for a half width of `delta` in them:
// never finer than 1/500 of the half width, or a huge stroke would get hundreds of thousands of
// points per round join or cap.
double ArcTolerance(const TessellationOptions& options, double delta) {
    return std::max({0.05 * kClipperScale, options.maxCordDeviation * 0.25 * kClipperScale, delta * 0.002});
}

// Whether the map scales all directions alike (rotations, uniform scales, reflections).
bool IsSimilarity(const Affine2D& t) {
    const double a = t.m[0], b = t.m[1], c = t.m[2], d = t.m[3];
    const double tolerance = 1e-5 * (std::fabs(a) + std::fabs(b) + std::fabs(c) + std::fabs(d));
    return (std::fabs(a - d) <= tolerance && std::fabs(b + c) <= tolerance) ||
           (std::fabs(a + d) <= tolerance && std::fabs(b - c) <= tolerance);
}

// The most the map stretches any direction (its largest singular value).
double LargestStretch(const Affine2D& t) {
    const double a = t.m[0], b = t.m[1], c = t.m[2], d = t.m[3];
    const double sum = a * a + b * b + c * c + d * d, det = a * d - b * c;
    return std::sqrt((sum + std::sqrt(std::max(0.0, sum * sum - 4 * det * det))) / 2);
}

// Maps integer points through `t`, scaled by `inScale` before and by `outScale` after.
void MapPath(ClipperLib::Path& path, const Affine2D& t, double inScale, double outScale) {
    const double a = t.m[0], b = t.m[1], c = t.m[2], d = t.m[3], e = t.m[4], f = t.m[5];
    for (auto& p : path) {
        const double x = static_cast<double>(p.X) * inScale, y = static_cast<double>(p.Y) * inScale;
        p.X = std::llround((a * x + c * y + e) * outScale);
        p.Y = std::llround((b * x + d * y + f) * outScale);
    }
}

// One thread's buffers for flattening shapes, reused from shape to shape.
struct ShapeWorkspace {
    explicit ShapeWorkspace(const TessellationOptions& options)
        : flattener(options), budget(options.budget) {}
    Flattener flattener;
    TessellationBudget* budget;
    std::vector<Vector2> points;
    std::vector<Junction> junctions;
    std::vector<size_t> kept;
    ClipperLib::Paths paths;
    std::vector<bool> closed;
    std::vector<std::vector<CornerDirections>> corners;
};

bool HasStroke(const SvgShape& shape) {
    return shape.stroke.kind != Paint::Kind::None && shape.strokeWidth > 0;
}

bool Draws(const SvgShape& shape) {
    return shape.fill.kind != Paint::Kind::None || HasStroke(shape);
}

// Flattens a shape's contours into `ws` (Clipper units; the corners' curve directions only for a
// stroked shape). Returns the points it flattened to, or nothing when a coordinate is out of range.
std::optional<size_t> FlattenShape(const SvgShape& shape, ShapeWorkspace& ws) {
    const bool hasStroke = HasStroke(shape);
    ws.paths.clear();
    ws.closed.clear();
    ws.corners.clear();
    for (const Contour& c : shape.contours) {
        if (!FlattenContour(c, shape.transform, ws.flattener, ws.points, ws.junctions, ws.budget))
            return std::nullopt;
        ClipperLib::Path path = ToClipper(ws.points, c.closed, hasStroke ? &ws.kept : nullptr);
        if (path.empty()) continue;
        if (hasStroke) {
            std::vector<CornerDirections> pathCorners(path.size());
            for (const Junction& j : ws.junctions)
                pathCorners[ws.kept[j.point]] = {true, j.in.x, j.in.y, j.out.x, j.out.y};
            ws.corners.push_back(std::move(pathCorners));
        }
        ws.paths.push_back(std::move(path));
        ws.closed.push_back(c.closed);
    }
    size_t count = 0;
    for (const auto& p : ws.paths) count += p.size();
    return count;
}

// Tessellates a shape flattened into `ws`: its fill's geometry, then its stroke's, onto `result`.
void TessellateFlattened(const SvgShape& shape, int index, const TessellationOptions& options,
                         ShapeWorkspace& ws, std::vector<Geometry>& result) {
    const bool hasFill = shape.fill.kind != Paint::Kind::None;
    const bool hasStroke = HasStroke(shape);
    const ClipperLib::Paths& paths = ws.paths;
    const std::vector<bool>& closed = ws.closed;
    std::vector<std::vector<CornerDirections>>& corners = ws.corners;
    TessellationBudget* budget = options.budget;
    size_t pathPoints = 0;
    for (const auto& path : paths) pathPoints += path.size();
    if (hasFill) {
        Geometry g;
        g.shapeIndex = index;
        SetPaint(g, shape.fill);
        uint64_t held = 0;
        // The tests of a ring before its triangulation: a few passes over its points.
        Charge(budget, pathPoints);
        if (paths.size() == 1 && IsConvex(paths[0])) {
            tess::TriangulateConvex(ToRing(paths[0]), kInvClipperScale, g.vertices, g.indices);
        } else if (paths.size() == 1 && paths[0].size() <= kSimpleRingPoints &&
                   IsSimpleRing(paths[0], 16 * paths[0].size())) {
            // One ring that never meets itself bounds its region under either rule as it is.
            TriangulatePaths(paths, g);
        } else {
            ResolveRegion(
                paths, shape.fillRule == FillRule::EvenOdd ? ClipperLib::pftEvenOdd : ClipperLib::pftNonZero,
                g, budget, held);
        }
        HoldGrowth(budget, g, held);
        if (!g.indices.empty()) {
            FinishGeometry(g);
            result.push_back(std::move(g));
        }
    }
    if (!hasStroke) return;
    Geometry g;
    g.shapeIndex = index;
    g.isStroke = true;
    SetPaint(g, shape.stroke);
    ClipperLib::Paths pieces;
    bool resolved = false;  // whether `pieces` are the stroke's region as they are
    // A miter tip may move as far as the flattened outline strays from the curve (in drawing
    // units, so at least as strict in the finer local units below).
    const double tipTolerance = options.maxCordDeviation * kClipperScale;
    const std::optional<Affine2D> toLocal = shape.transform.Inverse();
    uint64_t held = 0;
    if (IsSimilarity(shape.transform) || !toLocal) {
        const double delta = shape.strokeWidth * ScaleOf(shape.transform) * 0.5 * kClipperScale;
        // The strip's attempts: a few rounds over the pieces, a few per point.
        Charge(budget, 8 * kStripRounds * pathPoints);
        if ((shape.lineJoin == LineJoin::Round ||
             ChordJoinsFit(paths, corners, closed, shape, delta, tipTolerance)) &&
            StrokeStrip(paths, closed, shape, delta, ArcTolerance(options, delta), g)) {
            HoldGrowth(budget, g, held);
            FinishGeometry(g);
            result.push_back(std::move(g));
            return;
        }
        pieces = StrokeOutlinePieces(paths, corners, closed, shape, delta, ArcTolerance(options, delta),
                                     tipTolerance, resolved, budget);
    } else {
        // A stretching or skewing transform stretches the pen too: the stroke is outlined in
        // the shape's own units, scaled so one integer step stays within 1/1024 drawing unit,
        // and its pieces mapped into the drawing.
        const double localScale = kClipperScale * LargestStretch(shape.transform);
        ClipperLib::Paths local = paths;
        for (auto& path : local) MapPath(path, *toLocal, kInvClipperScale, localScale);
        const Affine2D& m = *toLocal;
        for (auto& pathCorners : corners)
            for (CornerDirections& c : pathCorners) {
                c = {c.known, m.m[0] * c.inX + m.m[2] * c.inY, m.m[1] * c.inX + m.m[3] * c.inY,
                     m.m[0] * c.outX + m.m[2] * c.outY, m.m[1] * c.outX + m.m[3] * c.outY};
            }
        const double delta = shape.strokeWidth * 0.5 * localScale;
        pieces = StrokeOutlinePieces(local, corners, closed, shape, delta, ArcTolerance(options, delta),
                                     tipTolerance, resolved, budget);
        // Rounded onto the drawing's grid, the mapped outline may cross itself where it touched.
        resolved = false;
        for (auto& path : pieces) MapPath(path, shape.transform, 1.0 / localScale, kClipperScale);
    }
    size_t outlinePoints = 0;
    for (const auto& piece : pieces) outlinePoints += piece.size();
    if (resolved && outlinePoints <= kBoxPoints)
        TriangulatePaths(pieces, g);
    else
        ResolveRegion(std::move(pieces), ClipperLib::pftNonZero, g, budget, held);
    HoldGrowth(budget, g, held);
    if (!g.indices.empty()) {
        FinishGeometry(g);
        result.push_back(std::move(g));
    }
}

void ReportCut(size_t index) {
    Log::Error("Tessellation: the drawing flattens to more than " + std::to_string(kMaxFlattenedPoints) +
               " points; shapes from " + std::to_string(index) + " on are left out");
}

void ReportOutOfRange(int outOfRange) {
    if (outOfRange > 0)
        Log::Warning("Tessellation: " + std::to_string(outOfRange) +
                     " shape(s) skipped, coordinates out of range");
}

// The worker threads a scene is tessellated on: one for a small scene (starting threads would
// cost more than they save), else as the options ask, at most one per few shapes.
int TessellationThreads(const SvgScene& scene, const TessellationOptions& options) {
    size_t segments = 0;
    for (const SvgShape& shape : scene.shapes)
        for (const Contour& c : shape.contours) segments += c.segments.size();
    if (segments < kParallelSegments || scene.shapes.size() < 2) return 1;
    const int wanted = ResolveThreads(options.threads);
    return static_cast<int>(std::min<size_t>(static_cast<size_t>(wanted), scene.shapes.size()));
}

}  // namespace

size_t FlattenedPointsAtMost(const SvgScene& scene, const TessellationOptions& options) {
    const size_t perSegment = static_cast<size_t>(Flattener::SamplesPerSegment(options));
    size_t points = 0;
    for (const SvgShape& shape : scene.shapes)
        for (const Contour& contour : shape.contours) points += 1 + perSegment * contour.segments.size();
    return points;
}

std::vector<Geometry> TessellateScene(const SvgScene& scene, const TessellationOptions& options) {
    std::vector<Geometry> result;
    const size_t count = scene.shapes.size();
    const int threads = TessellationThreads(scene, options);
    if (threads <= 1) {
        ShapeWorkspace ws(options);
        int outOfRange = 0;
        size_t flattenedPoints = 0;
        for (size_t index = 0; index < count; ++index) {
            const SvgShape& shape = scene.shapes[index];
            if (!Draws(shape)) continue;
            const std::optional<size_t> points = FlattenShape(shape, ws);
            if (!points) {
                ++outOfRange;
                continue;
            }
            flattenedPoints += *points;
            if (flattenedPoints > kMaxFlattenedPoints) {
                ReportCut(index);
                break;
            }
            TessellateFlattened(shape, static_cast<int>(index), options, ws, result);
        }
        ReportOutOfRange(outOfRange);
        return result;
    }
    // On several threads: where the budget may cut the drawing off, every shape's point count
    // first, to find where; then the shapes before it, each on its own into its own slot, joined
    // in order. The same geometries as on one thread, whatever the number of threads.
    constexpr size_t kOutOfRange = SIZE_MAX;
    std::vector<size_t> points(count, 0);
    size_t end = count;
    std::atomic<size_t> next{0};
    if (FlattenedPointsAtMost(scene, options) > kMaxFlattenedPoints) {
        ParallelFor(static_cast<size_t>(threads), threads, [&](size_t) {
            ShapeWorkspace ws(options);
            for (size_t index = next++; index < count; index = next++)
                if (Draws(scene.shapes[index]))
                    points[index] = FlattenShape(scene.shapes[index], ws).value_or(kOutOfRange);
        });
        size_t flattenedPoints = 0;
        for (size_t index = 0; index < count && end == count; ++index) {
            if (points[index] == kOutOfRange) continue;
            flattenedPoints += points[index];
            if (flattenedPoints > kMaxFlattenedPoints) end = index;
        }
        next = 0;
    }
    std::vector<std::vector<Geometry>> perShape(end);
    ParallelFor(static_cast<size_t>(threads), threads, [&](size_t) {
        ShapeWorkspace ws(options);
        for (size_t index = next++; index < end; index = next++) {
            const SvgShape& shape = scene.shapes[index];
            if (!Draws(shape) || points[index] == kOutOfRange) continue;
            const std::optional<size_t> flattened = FlattenShape(shape, ws);
            if (!flattened) {
                points[index] = kOutOfRange;
                continue;
            }
            TessellateFlattened(shape, static_cast<int>(index), options, ws, perShape[index]);
        }
    });
    int outOfRange = 0;
    for (size_t index = 0; index < end; ++index) outOfRange += points[index] == kOutOfRange ? 1 : 0;
    size_t total = 0;
    for (const auto& geometries : perShape) total += geometries.size();
    result.reserve(total);
    for (auto& geometries : perShape)
        std::move(geometries.begin(), geometries.end(), std::back_inserter(result));
    if (end < count) ReportCut(end);
    ReportOutOfRange(outOfRange);
    return result;
}

Rect GeometryBounds(const std::vector<Geometry>& geometries) {
    bool any = false;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (const Geometry& g : geometries) {
        if (g.vertices.empty()) continue;
        const Rect& b = g.unclippedBounds;
        if (!any) {
            x0 = b.xMin(), y0 = b.yMin(), x1 = b.xMax(), y1 = b.yMax();
            any = true;
        } else {
            x0 = std::min(x0, b.xMin()), y0 = std::min(y0, b.yMin());
            x1 = std::max(x1, b.xMax()), y1 = std::max(y1, b.yMax());
        }
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace hueleaf
