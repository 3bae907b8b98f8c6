// Scene tessellation: every shape flattened (flatten.h), its fill resolved (fill_resolve.h) and
// its stroke drawn straight away where it can be (stroke_strip.h), else outlined
// (stroke_outline.h) and resolved, on the caller's threads shape by shape.

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <utility>

#include "platform/log.h"
#include "platform/parallel_for.h"
#include "vector/clipper_units.h"
#include "vector/fill_resolve.h"
#include "vector/flatten.h"
#include "vector/stroke_outline.h"
#include "vector/stroke_simplify.h"
#include "vector/stroke_strip.h"
#include "vector/svg_syntax.h"
#include "vector/triangulate.h"
#include "vector/vector.h"

namespace hueleaf {

namespace {

using namespace tess;

// Outline points one scene may flatten to; a drawing beyond it is cut off there (bounded memory
// on hostile files: long lines split by the step distance, huge curves).
constexpr size_t kMaxFlattenedPoints = kTessellationPointBudget;
// A single ring of at most this many points that never meets itself is triangulated as it is: the
// sweep's cost stays small at that size, Clipper has nothing to resolve.
constexpr size_t kSimpleRingPoints = 4096;
// Curve segments a scene needs at least before it is tessellated on several threads.
constexpr size_t kParallelSegments = 4096;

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

// Merges the short segments of a stroke's long paths in `ws`, within a quarter of the flattening's
// tolerance and a tenth of the half width (drawing units), so that a dense stroke is outlined as
// a few offsets of the simplified path rather than a union of thousands of overlapping pieces.
void SimplifyDenseStroke(const SvgShape& shape, const TessellationOptions& options, ShapeWorkspace& ws) {
    const double halfWidth = shape.strokeWidth * ScaleOf(shape.transform) * 0.5;
    const double chordDeviation = options.maxChordDeviation > 0 ? options.maxChordDeviation : 0.5;
    const double tolerance = std::min(0.25 * chordDeviation, 0.1 * halfWidth) * kClipperScale;
    // Round joins outline the path's neighbourhood, which moves as little as the path. A miter or
    // bevel corner sticks out by the half width times 1 / cos(turn / 2) - 1: a merged run turns a
    // third of the angle that keeps this within the tolerance, so that a corner between two runs
    // and dropped points turning as much stays about as blunt.
    const double d = halfWidth * kClipperScale;
    const double maxTurn =
        shape.lineJoin == LineJoin::Round ? std::numbers::pi : 2 * std::acos(d / (d + tolerance)) / 3;
    for (size_t i = 0; i < ws.paths.size(); ++i) {
        if (ws.paths[i].size() < kSimplifyPoints) continue;
        SimplifyShortSegments(ws.paths[i], ws.corners[i], ws.closed[i], 2 * halfWidth * kClipperScale,
                              tolerance, maxTurn);
        Charge(ws.budget, ws.paths[i].size());
    }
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
    const double tipTolerance = options.maxChordDeviation * kClipperScale;
    const std::optional<Affine2D> toLocal = shape.transform.Inverse();
    SimplifyDenseStroke(shape, options, ws);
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

TessellationOptions TessellationOptionsForScale(float pixelsPerUnit, TessellationOptions base) {
    if (!(pixelsPerUnit > 0 && pixelsPerUnit < 1)) return base;
    const float coarser = 1.0f / pixelsPerUnit;
    base.maxChordDeviation *= coarser;
    base.stepDistance *= coarser;
    base.maxTanAngleDeviation =
        std::max(base.maxTanAngleDeviation, std::min(base.maxTanAngleDeviation * coarser, 0.5f));
    return base;
}

size_t FlattenedPointsAtMost(const SvgScene& scene, const TessellationOptions& options) {
    const size_t perSegment = static_cast<size_t>(Flattener::SamplesPerSegment(options));
    const double step = options.stepDistance > 0 ? options.stepDistance : 100.0;
    size_t points = 0;
    for (const SvgShape& shape : scene.shapes) {
        // A line's pieces follow from its length in drawing units, which the transform stretches
        // by at most this much (a piece more for rounding).
        const double stretch = LargestStretch(shape.transform) / step;
        for (const Contour& contour : shape.contours) {
            points += 1;
            Vector2 from = contour.start;
            for (const BezierSegment& s : contour.segments) {
                size_t pieces = perSegment;
                if (s.straight) {
                    const double length = stretch * Vector2::Distance(from, s.p3);
                    if (length < static_cast<double>(perSegment))
                        pieces = std::min(perSegment, static_cast<size_t>(std::ceil(length)) + 1);
                }
                points += pieces;
                from = s.p3;
            }
        }
    }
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
