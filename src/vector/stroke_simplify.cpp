#include "vector/stroke_simplify.h"

#include <cmath>
#include <numbers>

namespace hueleaf::tess {

namespace {

constexpr double kPi = std::numbers::pi;

// The angle of `a` relative to `base` in (-pi, pi].
double RelativeAngle(double a, double base) {
    double r = a - base;
    while (r > kPi) r -= 2 * kPi;
    while (r <= -kPi) r += 2 * kPi;
    return r;
}

// The directions from an anchor point along which a segment keeps every point seen so far within
// the tolerance: an interval of angles about the first direction that left the tolerance's disc,
// narrowed by every later point, and how far the points reached from the anchor.
class Sector {
  public:
    Sector(Point2d anchor, double tolerance) : anchor_(anchor), tolerance_(tolerance) {}

    // Whether a segment from the anchor to `p` would still keep every point before it within the
    // tolerance, and those points behind `p` (none beyond its end by more than the tolerance).
    bool Admits(Point2d p) const {
        const Point2d v = p - anchor_;
        const double r = std::hypot(v.x, v.y);
        if (r + tolerance_ < reach_) return false;
        if (!open_) return true;
        const double a = RelativeAngle(std::atan2(v.y, v.x), base_);
        return a >= low_ && a <= high_;
    }

    // Narrows the sector to keep `p` within the tolerance too.
    void Add(Point2d p) {
        const Point2d v = p - anchor_;
        const double r = std::hypot(v.x, v.y);
        reach_ = std::max(reach_, r);
        if (r <= tolerance_) return;
        const double a = std::atan2(v.y, v.x), spread = std::asin(tolerance_ / r);
        if (!open_) {
            open_ = true;
            base_ = a;
            low_ = -spread;
            high_ = spread;
            return;
        }
        const double rel = RelativeAngle(a, base_);
        low_ = std::max(low_, rel - spread);
        high_ = std::min(high_, rel + spread);
    }

  private:
    Point2d anchor_;
    double tolerance_;
    double reach_ = 0;
    bool open_ = false;
    double base_ = 0, low_ = 0, high_ = 0;
};

Point2d At(const ClipperLib::IntPoint& p) {
    return {static_cast<double>(p.X), static_cast<double>(p.Y)};
}

double Length(const ClipperLib::IntPoint& a, const ClipperLib::IntPoint& b) {
    return std::hypot(static_cast<double>(b.X - a.X), static_cast<double>(b.Y - a.Y));
}

// How far the path turns at `b` coming from `a` and going on to `c`, in radians (0 to pi).
double Turn(const ClipperLib::IntPoint& a, const ClipperLib::IntPoint& b, const ClipperLib::IntPoint& c) {
    const double ux = static_cast<double>(b.X - a.X), uy = static_cast<double>(b.Y - a.Y);
    const double vx = static_cast<double>(c.X - b.X), vy = static_cast<double>(c.Y - b.Y);
    return std::fabs(std::atan2(ux * vy - uy * vx, ux * vx + uy * vy));
}

}  // namespace

void SimplifyShortSegments(ClipperLib::Path& path, std::vector<CornerDirections>& corners, bool closed,
                           double shortLength, double tolerance, double maxTurn) {
    const size_t n = path.size();
    if (n < 3 || tolerance <= 0) return;
    // A closed path is walked from its first point round back to it, which stays.
    const size_t last = closed ? n : n - 1;
    auto point = [&](size_t i) -> const ClipperLib::IntPoint& { return path[i % n]; };
    ClipperLib::Path out;
    std::vector<CornerDirections> outCorners;
    out.reserve(n);
    outCorners.reserve(n);
    size_t anchor = 0;
    out.push_back(path[0]);
    outCorners.push_back(corners[0]);
    while (anchor < last) {
        // The farthest point the segment from the anchor may end at: over short segments only.
        size_t end = anchor + 1;
        if (Length(point(anchor), point(end)) < shortLength) {
            // Within the sector's tolerance of the ray and no farther out than the end by as much,
            // a point lies within the square root of 2 times it of the segment.
            Sector sector(At(point(anchor)), tolerance * std::numbers::sqrt2 / 2);
            sector.Add(At(point(end)));
            double turned = 0;  // along the run, at the points dropped
            while (end < last && Length(point(end), point(end + 1)) < shortLength &&
                   sector.Admits(At(point(end + 1)))) {
                if (maxTurn < kPi) {
                    turned += Turn(point(end - 1), point(end), point(end + 1));
                    if (turned > maxTurn) break;
                }
                ++end;
                sector.Add(At(point(end)));
            }
        }
        // The ends of a merged run now join chords that are not the curve's.
        const bool merged = end > anchor + 1;
        if (merged) outCorners.back().known = false;
        if (end < last || !closed) {
            out.push_back(point(end));
            outCorners.push_back(merged ? CornerDirections{} : corners[end % n]);
        } else if (merged) {
            outCorners[0].known = false;
        }
        anchor = end;
    }
    if (out.size() == n) return;
    path = std::move(out);
    corners = std::move(outCorners);
}

}  // namespace hueleaf::tess
