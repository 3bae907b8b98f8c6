// The drawing's shapes as Clipper outlines in output units: each contour flattened, a fill
// resolved by its fill rule, a stroke offset by half its width with its joins and caps; dashed
// strokes cut into their dashes first. Straight from the outlines, with none of the triangles a
// tessellation would make: a page of thin lines stays a few thousand points per shape.
#include <algorithm>
#include <cmath>

#include "catalog/page_stages.h"

namespace hueleaf::page {

namespace {

// Flattened curves stay within about this much of the true curve (output units).
constexpr double kFlatness = 0.25;

// Holds references to one shape's transform and to the frame, so it must not outlive either;
// OutlineShapes makes a new one for each shape.
struct Flattener {
    const Affine2D& transform;
    const PageFrame& frame;

    // Goes from the shape's own coordinates through its transform to the drawing, then to output
    // units, then to Clipper's integers. With origin 10 and scale 2, a drawing x of 15 is 10
    // units, stored as 10 times kScale.
    ClipperLib::IntPoint ToClipper(Vector2 local) const {
        const Vector2 p = transform.Apply(local);
        return {static_cast<ClipperLib::cInt>(std::lround((p.x - frame.origin.x) * frame.scale * kScale)),
                static_cast<ClipperLib::cInt>(std::lround((p.y - frame.origin.y) * frame.scale * kScale))};
    }

    // The path opens with the contour's start and each segment adds its end, so neighbouring
    // segments share a point without repeating it. A straight segment adds nothing else.
    ClipperLib::Path Flatten(const Contour& contour) const {
        ClipperLib::Path path{ToClipper(contour.start)};
        Vector2 from = contour.start;
        for (const BezierSegment& s : contour.segments) {
            if (!s.straight) {
                // Steps from the control polygon's length: a cubic's flattening error falls with
                // the square of the steps.
                const ClipperLib::IntPoint a = ToClipper(from), b = ToClipper(s.p1), c = ToClipper(s.p2),
                                           d = ToClipper(s.p3);
                const double length = (std::hypot(double(b.X - a.X), double(b.Y - a.Y)) +
                                       std::hypot(double(c.X - b.X), double(c.Y - b.Y)) +
                                       std::hypot(double(d.X - c.X), double(d.Y - c.Y))) /
                                      kScale;
                // With a flatness of 0.25 this comes to the square root of the length: 100 units
                // give 10 steps. A curve of no length is raised to 1 step, and 256 caps very long
                // ones.
                const int steps =
                    std::clamp(static_cast<int>(std::ceil(std::sqrt(length / kFlatness) * 0.5)), 1, 256);
                // Only inner points are made here, as the start is already in the path and the
                // exact end is added below. Blending before the transform is sound because an
                // affine map of a Bezier curve is the curve of its mapped points.
                for (int i = 1; i < steps; ++i) {
                    const float t = static_cast<float>(i) / static_cast<float>(steps), u = 1.0f - t;
                    const float w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
                    path.push_back(ToClipper({w0 * from.x + w1 * s.p1.x + w2 * s.p2.x + w3 * s.p3.x,
                                              w0 * from.y + w1 * s.p1.y + w2 * s.p2.y + w3 * s.p3.y}));
                }
            }
            path.push_back(ToClipper(s.p3));
            from = s.p3;
        }
        return path;
    }
};

// Clipper's offsetter has no bevel join, so its squared corner stands in for one.
ClipperLib::JoinType JoinOf(LineJoin join) {
    switch (join) {
        case LineJoin::Round:
            return ClipperLib::jtRound;
        case LineJoin::Bevel:
            return ClipperLib::jtSquare;
        case LineJoin::Miter:
            break;
    }
    return ClipperLib::jtMiter;
}

// Used for open contours only; a closed one has no ends to cap.
ClipperLib::EndType EndOf(LineCap cap) {
    switch (cap) {
        case LineCap::Round:
            return ClipperLib::etOpenRound;
        case LineCap::Square:
            return ClipperLib::etOpenSquare;
        case LineCap::Butt:
            break;
    }
    return ClipperLib::etOpenButt;
}

// Shapes are painted flat, so a gradient is reduced to its first stop. Opacities multiply: a stop
// alpha of 0.5 under gradient and shape opacities of 0.5 each ends at 0.125.
Color Visible(const Paint& paint, float opacity) {
    Color color = paint.kind == Paint::Kind::Gradient ? paint.gradient.FirstStopColor() : paint.color;
    if (paint.kind == Paint::Kind::Gradient) color.a *= paint.gradient.opacity;
    color.a *= opacity;
    return color;
}

}  // namespace

// The result is in paint order, each shape's fill before its stroke, as SVG draws them by default.
// PaintPage relies on this, since later shapes erase what lies beneath.
std::vector<PageShape> OutlineShapes(const SvgScene& scene, const PageFrame& frame) {
    std::vector<size_t> source;
    const SvgScene cut = CutDashes(scene, source);
    std::vector<PageShape> shapes;
    for (const SvgShape& shape : cut.shapes) {
        const Flattener flattener{shape.transform, frame};
        if (shape.fill.kind != Paint::Kind::None) {
            Paths rings;
            // Fewer than three points enclose no area. Open contours are kept and treated as
            // closed, which is how SVG fills them.
            for (const Contour& contour : shape.contours)
                if (ClipperLib::Path path = flattener.Flatten(contour); path.size() >= 3)
                    rings.push_back(std::move(path));
            ClipperLib::Clipper clipper;
            clipper.AddPaths(rings, ClipperLib::ptSubject, true);
            PageShape fill{.paths = {}, .color = Visible(shape.fill, shape.opacity), .isStroke = false};
            const auto rule =
                shape.fillRule == FillRule::EvenOdd ? ClipperLib::pftEvenOdd : ClipperLib::pftNonZero;
            // The union applies the shape's own fill rule once. Its output runs holes against
            // their outlines, so later stages can read every fill with the non-zero rule.
            clipper.Execute(ClipperLib::ctUnion, fill.paths, rule, rule);
            if (!fill.paths.empty()) shapes.push_back(std::move(fill));
        }
        const auto& m = shape.transform.m;
        // The root of the determinant is the transform's mean scale: stretching by 2 and 8 gives
        // 16, so the stroke widens 4 times.
        const double width =
            shape.strokeWidth * std::sqrt(std::fabs(double(m[0]) * m[3] - double(m[1]) * m[2])) * frame.scale;
        // Written as a negated test so that a NaN width is skipped along with zero, which a
        // collapsed transform gives.
        if (shape.stroke.kind == Paint::Kind::None || !(width > 0.0)) continue;
        ClipperLib::ClipperOffset offset(std::max(1.0f, shape.miterLimit), kFlatness * kScale);
        for (const Contour& contour : shape.contours)
            offset.AddPath(flattener.Flatten(contour), JoinOf(shape.lineJoin),
                           contour.closed ? ClipperLib::etClosedLine : EndOf(shape.lineCap));
        PageShape stroke{.paths = {}, .color = Visible(shape.stroke, shape.opacity), .isStroke = true};
        // The offset grows to both sides of the line, so half the width is passed: a stroke 6
        // units wide is offset by 3 times kScale.
        offset.Execute(stroke.paths, width * 0.5 * kScale);
        if (!stroke.paths.empty()) shapes.push_back(std::move(stroke));
    }
    return shapes;
}

}  // namespace hueleaf::page
