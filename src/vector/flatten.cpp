#include "vector/flatten.h"

#include <algorithm>
#include <cmath>

#include "vector/clipper_units.h"

namespace hueleaf::tess {

namespace {

// Segments of one contour flattened between two charges of the budget (a few hundred
// microseconds of work), so that a contour of millions of segments stops soon when asked.
constexpr size_t kSegmentsPerCharge = 1024;

// Whether the angle between two tangents exceeds the one whose cosine is `cosLimit` (no trigonometry
// per sample). A zero tangent never exceeds.
bool TurnsMoreThan(Vector2 a, Vector2 b, float cosLimit) {
    const float la2 = a.SqrMagnitude(), lb2 = b.SqrMagnitude();
    if (la2 <= 1e-24f || lb2 <= 1e-24f) return false;
    return a.x * b.x + a.y * b.y < cosLimit * std::sqrt(la2 * lb2);
}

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

// std::llround of a value well inside the range of int64, without the library call: the
// truncated value and the fraction left (exact in double) decide it.
ClipperLib::cInt RoundToClipper(double v) {
    const auto t = static_cast<ClipperLib::cInt>(v);  // toward zero
    const double fraction = v - static_cast<double>(t);
    return fraction >= 0.5 ? t + 1 : fraction <= -0.5 ? t - 1 : t;
}

}  // namespace

Flattener::Flattener(const TessellationOptions& o)
    : step_(o.stepDistance > 0 ? o.stepDistance : 100.0f),
      chordDeviation_(o.maxChordDeviation > 0 ? o.maxChordDeviation : 0.5f),
      cosAngle_(std::cos(std::min(o.maxTanAngleDeviation > 0 ? o.maxTanAngleDeviation : 0.1f, 3.14159265f))),
      samples_(SamplesPerSegment(o)),
      evenPieces_(o.evenPieces) {
    // The Bernstein weights of the cubic's point and of its derivative at each sample: the
    // same for every segment, so computed once.
    weights_.resize(samples_ + 1);
    for (int i = 0; i <= samples_; ++i) {
        const float t = i == samples_ ? 1.0f : static_cast<float>(i) / samples_;
        const float u = 1.0f - t;
        weights_[i] = {u * u * u, 3 * u * u * t, 3 * u * t * t, t * t * t, 3 * u * u, 6 * u * t, 3 * t * t};
    }
}

int Flattener::SamplesPerSegment(const TessellationOptions& o) {
    return std::clamp(static_cast<int>(std::ceil(1.0f / std::clamp(o.samplingStepSize, 1e-3f, 1.0f) - 1e-4f)),
                      1, 1000);
}

void Flattener::Segment(Vector2 p0, const BezierSegment& s, std::vector<Vector2>& out) {
    if (s.straight) {
        // A line only ends a flattened segment by length.
        const float len = Vector2::Distance(p0, s.p3);
        const int pieces = std::clamp(static_cast<int>(std::ceil(len / step_)), 1, samples_);
        for (int i = 1; i < pieces; ++i) out.push_back(p0 + (s.p3 - p0) * (static_cast<float>(i) / pieces));
        out.push_back(s.p3);
        return;
    }
    if (evenPieces_) {
        // A cubic's polyline of n equal parameter steps strays from it by at most 3/4 of its
        // largest second difference over n squared.
        const Vector2 a = p0 - s.p1 * 2.0f + s.p2, b = s.p1 - s.p2 * 2.0f + s.p3;
        const float pieces =
            std::sqrt(0.75f * std::sqrt(std::max(a.SqrMagnitude(), b.SqrMagnitude())) / chordDeviation_);
        const int n = pieces < static_cast<float>(samples_) ? std::max(1, static_cast<int>(std::ceil(pieces)))
                                                            : samples_;
        for (int i = 1; i < n; ++i) {
            const float t = static_cast<float>(i) / n, u = 1.0f - t;
            out.push_back(p0 * (u * u * u) + s.p1 * (3 * u * u * t) + s.p2 * (3 * u * t * t) +
                          s.p3 * (t * t * t));
        }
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

bool Flattener::Exceeds(int first, int last) const {
    const Vector2 a = points_[first], ab = points_[last] - a;
    const float len2 = ab.SqrMagnitude();
    if (len2 > step_ * step_) return true;
    if (TurnsMoreThan(tangents_[first], tangents_[last], cosAngle_)) return true;
    // Distance from the chord: |cross| / |chord| > the chord deviation, compared squared.
    const float limit = chordDeviation_ * chordDeviation_ * len2;
    if (len2 > 1e-24f && last - first > 2) {
        // The curve between the two samples lies in the hull of its own control points: the
        // samples and the ends' tangents times a third of the parameter step. Where both inner
        // control points keep within the limit with a margin for the samples' rounding, so do the
        // samples between, and the walk over them (the flattening's quadratic cost) is not needed.
        const float third = static_cast<float>(last - first) / (3.0f * samples_);
        const Vector2 c1 = tangents_[first] * third, c2 = points_[last] - tangents_[last] * third - a;
        const float cross1 = ab.x * c1.y - ab.y * c1.x, cross2 = ab.x * c2.y - ab.y * c2.x;
        constexpr float kMargin = 0.98f * 0.98f;
        if (cross1 * cross1 <= kMargin * limit && cross2 * cross2 <= kMargin * limit) return false;
    }
    for (int j = first + 1; j < last; ++j) {
        const Vector2 ap = points_[j] - a;
        const float cross = ab.x * ap.y - ab.y * ap.x;
        if (len2 <= 1e-24f ? ap.SqrMagnitude() > chordDeviation_ * chordDeviation_ : cross * cross > limit)
            return true;
    }
    return false;
}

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

// Clipper's integer points; `kept`, when given, receives for each point the index of the path
// point it became (repeated points merge, and a closed path's last point when it is its first: an
// open path keeps it, its last segment is stroked).
ClipperLib::Path ToClipper(const std::vector<Vector2>& points, bool closed, std::vector<size_t>* kept) {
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

}  // namespace hueleaf::tess
