// The browser's view of a scene: what the game leaves out (opacity, dashes, clip paths) applied,
// for authors' previews and for the drawing normaliser.

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>

#include "vector/triangulate.h"
#include "vector/vector.h"

namespace hueleaf {

namespace {

// Clipper works on integers: drawing units times this (the tessellator's precision).
constexpr double kClipperScale = 1024.0;

// The contour as a polyline in its own coordinates, curves cut into pieces a fraction of a
// drawing unit from the curve (`unitsPerLocal`: drawing units per local unit).
std::vector<Vector2> Polyline(const Contour& contour, float unitsPerLocal) {
    std::vector<Vector2> points{contour.start};
    Vector2 from = contour.start;
    for (const BezierSegment& s : contour.segments) {
        if (s.straight) {
            points.push_back(s.p3);
        } else {
            const float hull =
                ((s.p1 - from).Magnitude() + (s.p2 - s.p1).Magnitude() + (s.p3 - s.p2).Magnitude()) *
                unitsPerLocal;
            const int pieces = std::clamp(static_cast<int>(std::ceil(std::sqrt(hull * 4.0f))), 1, 256);
            for (int i = 1; i <= pieces; ++i) {
                const float t = static_cast<float>(i) / pieces, u = 1 - t;
                points.push_back(from * (u * u * u) + s.p1 * (3 * u * u * t) + s.p2 * (3 * u * t * t) +
                                 s.p3 * (t * t * t));
            }
        }
        from = s.p3;
    }
    if (contour.closed && !(points.back() == contour.start)) points.push_back(contour.start);
    return points;
}

Contour StraightContour(const std::vector<Vector2>& points) {
    Contour c;
    c.start = points.front();
    for (size_t i = 1; i < points.size(); ++i) {
        const Vector2 a = points[i - 1], b = points[i];
        c.segments.push_back({a + (b - a) * (1.0f / 3), a + (b - a) * (2.0f / 3), b, true});
    }
    return c;
}

// Cuts one polyline into the dashes of `pattern` (even length, positive total), starting
// `offset` into it, and appends each dash as an open contour of straight segments. On a closed
// line, a dash running through the start point stays one dash (joined there, as browsers draw it).
void AppendDashes(const std::vector<Vector2>& line, bool closed, const std::vector<float>& pattern,
                  float offset, std::vector<Contour>& out) {
    double total = 0;
    for (float d : pattern) total += d;
    double phase = std::fmod(static_cast<double>(offset), total);
    if (phase < 0) phase += total;
    size_t index = 0;
    while (phase >= pattern[index]) {
        phase -= pattern[index];
        index = (index + 1) % pattern.size();
    }
    double left = pattern[index] - phase;  // of the current dash or gap
    bool on = index % 2 == 0;
    const bool startsOn = on;
    const size_t first = out.size();
    std::vector<Vector2> firstDash;  // on a closed line, the dash from the start point, held back
    std::vector<Vector2> dash;
    if (on) dash.push_back(line.front());
    for (size_t i = 1; i < line.size(); ++i) {
        const Vector2 a = line[i - 1], b = line[i];
        const double length = (b - a).Magnitude();
        double along = 0;
        // A zero-length dash gives a dash of one point (a dot with round caps).
        while (length - along > left) {
            along += left;
            const Vector2 cut = a + (b - a) * static_cast<float>(along / length);
            if (on) {
                dash.push_back(cut);
                if (closed && startsOn && firstDash.empty() && out.size() == first)
                    firstDash = dash;
                else
                    out.push_back(StraightContour(dash));
                dash.clear();
            } else {
                dash = {cut};
            }
            on = !on;
            index = (index + 1) % pattern.size();
            left = pattern[index];
        }
        left -= length - along;
        if (on) dash.push_back(b);
    }
    if (on && !firstDash.empty()) {
        dash.insert(dash.end(), firstDash.begin() + 1, firstDash.end());
        firstDash.clear();
    }
    if (on && dash.size() >= 2) out.push_back(StraightContour(dash));
    if (firstDash.size() >= 2) out.push_back(StraightContour(firstDash));
}

ClipperLib::IntPoint ToInt(Vector2 p) {
    return {static_cast<ClipperLib::cInt>(std::llround(p.x * kClipperScale)),
            static_cast<ClipperLib::cInt>(std::llround(p.y * kClipperScale))};
}

// The geometries' triangles as Clipper paths, all turning the same way (their union under the
// non-zero rule).
void AddTriangles(const Geometry& g, ClipperLib::Paths& out) {
    for (size_t t = 0; t + 2 < g.indices.size(); t += 3) {
        ClipperLib::Path tri{ToInt(g.vertices[g.indices[t]]), ToInt(g.vertices[g.indices[t + 1]]),
                             ToInt(g.vertices[g.indices[t + 2]])};
        if (ClipperLib::Area(tri) == 0) continue;
        if (!ClipperLib::Orientation(tri)) ClipperLib::ReversePath(tri);
        out.push_back(std::move(tri));
    }
}

// The region inside a clip path, as Clipper paths (non-zero rule).
ClipperLib::Paths ClipRegion(const ClipPath& clip, const TessellationOptions& options) {
    SvgScene scene;
    for (const ClipShape& c : clip.shapes) {
        SvgShape shape;
        shape.contours = c.contours;
        shape.transform = c.transform;
        shape.fillRule = c.clipRule;
        shape.fill.kind = Paint::Kind::Solid;
        scene.shapes.push_back(std::move(shape));
    }
    ClipperLib::Paths triangles;
    for (const Geometry& g : TessellateScene(scene, options)) AddTriangles(g, triangles);
    ClipperLib::Paths region;
    ClipperLib::Clipper clipper;
    clipper.AddPaths(triangles, ClipperLib::ptSubject, true);
    clipper.Execute(ClipperLib::ctUnion, region, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    return region;
}

// Cuts the geometry to the regions (all of them), triangulated again.
void ClipGeometry(Geometry& g, const std::vector<ClipperLib::Paths>& regions) {
    ClipperLib::Paths inside;
    AddTriangles(g, inside);
    for (const ClipperLib::Paths& region : regions) {
        if (inside.empty()) break;
        ClipperLib::Clipper clipper;
        clipper.StrictlySimple(true);
        clipper.AddPaths(inside, ClipperLib::ptSubject, true);
        clipper.AddPaths(region, ClipperLib::ptClip, true);
        ClipperLib::Paths next;
        clipper.Execute(ClipperLib::ctIntersection, next, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
        inside = std::move(next);
    }
    std::vector<std::vector<tess::Point>> rings;
    for (const ClipperLib::Path& path : inside) {
        std::vector<tess::Point> ring;
        for (const auto& p : path) ring.push_back({static_cast<double>(p.X), static_cast<double>(p.Y)});
        rings.push_back(std::move(ring));
    }
    g.vertices.clear();
    g.indices.clear();
    tess::TriangulateRegion(rings, 1.0 / kClipperScale, g.vertices, g.indices);
    if (g.vertices.empty()) {
        g.unclippedBounds = {};
        return;
    }
    Vector2 lo = g.vertices.front(), hi = lo;
    for (const Vector2& v : g.vertices) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y)};
    }
    g.unclippedBounds = {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

void FoldOpacity(Paint& paint, float opacity) {
    if (paint.kind == Paint::Kind::Solid) paint.color.a *= opacity;
    if (paint.kind == Paint::Kind::Gradient) paint.gradient.opacity *= opacity;
}

}  // namespace

std::vector<std::vector<Vector2>> GeometryOutline(const Geometry& geometry) {
    ClipperLib::Paths triangles;
    AddTriangles(geometry, triangles);
    ClipperLib::Clipper clipper;
    clipper.StrictlySimple(true);
    clipper.AddPaths(triangles, ClipperLib::ptSubject, true);
    ClipperLib::Paths region;
    clipper.Execute(ClipperLib::ctUnion, region, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    std::vector<std::vector<Vector2>> rings;
    for (const ClipperLib::Path& path : region) {
        std::vector<Vector2> ring;
        for (const auto& p : path)
            ring.push_back(
                {static_cast<float>(p.X / kClipperScale), static_cast<float>(p.Y / kClipperScale)});
        if (ring.size() >= 3) rings.push_back(std::move(ring));
    }
    return rings;
}

SvgScene CutDashes(const SvgScene& scene, std::vector<size_t>& sourceShape) {
    SvgScene out = scene;
    out.shapes.clear();
    sourceShape.clear();
    for (size_t i = 0; i < scene.shapes.size(); ++i) {
        const SvgShape& shape = scene.shapes[i];
        if (shape.dashArray.empty() || shape.stroke.kind == Paint::Kind::None) {
            out.shapes.push_back(shape);
            sourceShape.push_back(i);
            continue;
        }
        SvgShape fill = shape;
        fill.stroke.kind = Paint::Kind::None;
        fill.dashArray.clear();
        if (fill.fill.kind != Paint::Kind::None) {
            out.shapes.push_back(std::move(fill));
            sourceShape.push_back(i);
        }
        SvgShape dashes = shape;
        dashes.fill.kind = Paint::Kind::None;
        dashes.dashArray.clear();
        dashes.contours.clear();
        const float scale = std::sqrt(std::fabs(shape.transform.m[0] * shape.transform.m[3] -
                                                shape.transform.m[1] * shape.transform.m[2]));
        for (const Contour& c : shape.contours)
            AppendDashes(Polyline(c, scale > 0 ? scale : 1.0f), c.closed, shape.dashArray, shape.dashOffset,
                         dashes.contours);
        if (!dashes.contours.empty()) {
            out.shapes.push_back(std::move(dashes));
            sourceShape.push_back(i);
        }
    }
    return out;
}

std::vector<Geometry> TessellateBrowserView(const SvgScene& scene, const TessellationOptions& options) {
    std::vector<size_t> source;
    SvgScene cut = CutDashes(scene, source);
    for (SvgShape& shape : cut.shapes) {
        FoldOpacity(shape.fill, shape.opacity);
        FoldOpacity(shape.stroke, shape.opacity);
        shape.opacity = 1.0f;
    }
    std::vector<Geometry> geometries = TessellateScene(cut, options);
    // Clip regions are made once per shape and shared by its fill and stroke.
    size_t regionsOf = SIZE_MAX;
    std::vector<ClipperLib::Paths> regions;
    for (Geometry& g : geometries) {
        const size_t original = source[static_cast<size_t>(g.shapeIndex)];
        g.shapeIndex = static_cast<int>(original);
        const SvgShape& shape = scene.shapes[original];
        if (shape.clipPaths.empty()) continue;
        if (regionsOf != original) {
            regions.clear();
            for (const ClipPath& clip : shape.clipPaths) regions.push_back(ClipRegion(clip, options));
            regionsOf = original;
        }
        ClipGeometry(g, regions);
    }
    std::erase_if(geometries, [](const Geometry& g) { return g.indices.empty(); });
    return geometries;
}

}  // namespace hueleaf
