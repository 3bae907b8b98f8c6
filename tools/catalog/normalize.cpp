/*
 * Rewrites an SVG drawing as opaque filled and stroked paths in a square of at most 2048 units,
 * and lists what it changed. The drawing is imported, measured and its dashes cut; then each shape
 * has its opacity folded into its paints and goes to a Writer, with its own curves when unclipped
 * or as a tessellated outline when clipped. The Writer collects path elements and gradient
 * definitions in separate buffers and counts changes as it goes, so the document and the counts
 * are taken only after the last shape. The finished text must pass the same review as a catalog
 * drawing, or only an error is left in place of it.
 */
#include "normalize.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "drawing_review.h"
#include "svg/render.h"
#include "vector/vector.h"

namespace hueleaf::catalog_tool {

namespace {

std::string Number(double v) {
    // Rounding noise around zero, such as -1e-12, is written as a plain 0 instead of an exponent
    // or "-0". Other values keep seven significant digits, which suits floats: 0.1f, stored as
    // 0.1000000015, is written as 0.1.
    if (std::fabs(v) < 1e-9) v = 0;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.7g", v);
    return buffer;
}

// The six numbers go out in array order, so Affine2D has to store them in the order of SVG's
// matrix(a b c d e f).
std::string Matrix(const Affine2D& m) {
    std::string s = "matrix(";
    for (int i = 0; i < 6; ++i) s += (i ? " " : "") + Number(m.m[i]);
    return s + ")";
}

// A colour of some alpha as it looks over white, opaque.
Color OverWhite(Color c) {
    // Clamped, so an alpha outside 0 to 1 cannot push the result past white or past the colour
    // itself.
    const float a = std::clamp(c.a, 0.0f, 1.0f);
    return {c.r * a + (1 - a), c.g * a + (1 - a), c.b * a + (1 - a), 1.0f};
}

class Writer {
  public:
    Writer(const NormalizeSettings& settings, const Affine2D& fit) : settings_(settings), fit_(fit) {}

    // Makes the paint opaque over white with `opacity` applied; false when it shows nothing.
    bool Fold(Paint& paint, float opacity) {
        // Black of alpha 0.5 under opacity 0.5 has a = 0.25, so each channel becomes 0 * 0.25 +
        // 0.75 = 0.75, a light grey.
        if (paint.kind == Paint::Kind::Solid) {
            const float a = paint.color.a * opacity;
            // The comma makes this two steps: the paint is set to None, then false is returned.
            if (a <= 0.0f) return paint.kind = Paint::Kind::None, false;
            if (a < 1.0f) ++folded_;
            paint.color.a = a;
            paint.color = OverWhite(paint.color);
            // Snapping comes after the fold because it judges the colour as seen: half-transparent
            // black is a mid grey by now and stays one.
            Snap(paint.color);
            return true;
        }
        if (paint.kind == Paint::Kind::Gradient) {
            GradientFill& g = paint.gradient;
            // The gradient's own opacity and the shape's are both moved into the stops, and
            // g.opacity is then set to 1 so that nothing applies it a second time. Stops are not
            // snapped to black.
            const float scale = g.opacity * opacity;
            bool visible = false, translucent = false;
            for (GradientStop& stop : g.stops) {
                const float a = stop.color.a * scale;
                visible = visible || a > 0.0f;
                translucent = translucent || a < 1.0f;
                stop.color.a = a;
                stop.color = OverWhite(stop.color);
            }
            g.opacity = 1.0f;
            // A gradient vanishes only when all its stops are transparent. One without stops is
            // kept, as PaintText falls back to the paint's plain colour for it.
            if (!visible && !g.stops.empty()) return paint.kind = Paint::Kind::None, false;
            if (translucent) ++folded_;
            return true;
        }
        return false;
    }

    // A shape drawn with its own contours, under `transform` (drawing units).
    void Shape(const SvgShape& shape) {
        // The path data stays in the shape's own coordinates and the whole placement goes into the
        // transform attribute. The stroke is therefore scaled or skewed along with the shape, and
        // its width can be written unchanged.
        const Affine2D placed = Compose(fit_, shape.transform);
        std::ostringstream d;
        for (const Contour& c : shape.contours) {
            d << "M" << Number(c.start.x) << " " << Number(c.start.y);
            for (const BezierSegment& s : c.segments) {
                if (s.straight)
                    d << "L" << Number(s.p3.x) << " " << Number(s.p3.y);
                else
                    d << "C" << Number(s.p1.x) << " " << Number(s.p1.y) << " " << Number(s.p2.x) << " "
                      << Number(s.p2.y) << " " << Number(s.p3.x) << " " << Number(s.p3.y);
            }
            if (c.closed) d << "Z";
        }
        // PaintText needs the inverse to place gradients. A transform without one squeezes the
        // shape to a line or a point, so there is no area to write.
        const auto inverse = placed.Inverse();
        if (!inverse) return;  // flattened to nothing
        body_ << "<path d=\"" << d.str() << "\" transform=\"" << Matrix(placed) << "\"";
        body_ << " fill=\"" << PaintText(shape.fill, *inverse) << "\"";
        if (shape.fill.kind != Paint::Kind::None && shape.fillRule == FillRule::EvenOdd)
            body_ << " fill-rule=\"evenodd\"";
        if (shape.stroke.kind != Paint::Kind::None) {
            // Indexed by the enum values, so the names must stay in the order of the line join and
            // line cap enums.
            static const char* const kJoins[] = {"miter", "round", "bevel"};
            static const char* const kCaps[] = {"butt", "round", "square"};
            body_ << " stroke=\"" << PaintText(shape.stroke, *inverse) << "\" stroke-width=\""
                  << Number(shape.strokeWidth) << "\" stroke-linejoin=\""
                  << kJoins[static_cast<int>(shape.lineJoin)] << "\" stroke-linecap=\""
                  << kCaps[static_cast<int>(shape.lineCap)] << "\" stroke-miterlimit=\""
                  << Number(shape.miterLimit) << "\"";
        }
        body_ << "/>\n";
    }

    // A clipped fill or stroke: the outline of its geometry, filled with its paint.
    void Outline(const Geometry& g) {
        // The rings are in drawing units and are fitted point by point, so the path needs no
        // transform. No fill-rule is written either, which means SVG's nonzero rule: a hole shows
        // only if its ring runs against the outer one.
        const auto rings = GeometryOutline(g);
        if (rings.empty()) return;
        std::ostringstream d;
        for (const auto& ring : rings) {
            for (size_t i = 0; i < ring.size(); ++i) {
                const Vector2 p = fit_.Apply(ring[i]);
                d << (i ? "L" : "M") << Number(p.x) << " " << Number(p.y);
            }
            d << "Z";
        }
        Paint paint;
        paint.kind = g.hasGradient ? Paint::Kind::Gradient : Paint::Kind::Solid;
        paint.color = g.color;
        paint.gradient = g.gradient;
        // The points are already in output units, so the identity is the right `toLocal` for a
        // gradient here.
        body_ << "<path d=\"" << d.str() << "\" fill=\"" << PaintText(paint, Affine2D{}) << "\"/>\n";
    }

    // The origin is 0 0 because the fit has already moved the drawing's corner there. Call this
    // after the last shape, since it takes the buffers as they stand.
    std::string Document(float width, float height) const {
        std::ostringstream out;
        out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << Number(width) << "\" height=\""
            << Number(height) << "\" viewBox=\"0 0 " << Number(width) << " " << Number(height) << "\">\n";
        if (!defs_.str().empty()) out << "<defs>\n" << defs_.str() << "</defs>\n";
        out << body_.str() << "</svg>\n";
        return out.str();
    }

    // These count paints, not shapes: a shape whose fill and stroke are both translucent adds two
    // to folded_.
    int folded_ = 0;
    int snapped_ = 0;

  private:
    void Snap(Color& c) {
        // With a distance of 40 the limit is 40 / 255, about 0.157, and each channel has to be
        // within it: (20, 30, 39) becomes black, (20, 30, 41) stays. A colour that is black
        // already returns early, so it is not counted as a change.
        const float limit = settings_.blackDistance / 255.0f;
        if (c == Color::Black() || c.r > limit || c.g > limit || c.b > limit) return;
        c = Color::Black();
        ++snapped_;
    }

    // The paint as an attribute value; gradients become definitions in the space that `toLocal`
    // maps output units into (the element's own).
    std::string PaintText(const Paint& paint, const Affine2D& toLocal) {
        if (paint.kind == Paint::Kind::None) return "none";
        if (paint.kind == Paint::Kind::Solid) return HexColor(paint.color);
        const GradientFill& g = paint.gradient;
        if (g.stops.empty()) return HexColor(paint.color);
        // Each use gets a definition of its own, numbered g1, g2 and so on, because its transform
        // depends on the element that refers to it.
        const std::string id = "g" + std::to_string(++gradients_);
        const bool linear = g.kind == GradientKind::Linear;
        // In userSpaceOnUse the element's transform also acts on the gradient. Putting that
        // transform's inverse first cancels it, which leaves fit_ and the gradient's own
        // transform: the gradient lands where it was in the drawing, scaled with it.
        defs_ << "<" << (linear ? "linearGradient" : "radialGradient") << " id=\"" << id
              << "\" gradientUnits=\"userSpaceOnUse\" gradientTransform=\""
              << Matrix(Compose(toLocal, Compose(fit_, g.transform))) << "\"";
        if (linear)
            defs_ << " x1=\"" << Number(g.start.x) << "\" y1=\"" << Number(g.start.y) << "\" x2=\""
                  << Number(g.end.x) << "\" y2=\"" << Number(g.end.y) << "\"";
        else
            defs_ << " cx=\"" << Number(g.center.x) << "\" cy=\"" << Number(g.center.y) << "\" r=\""
                  << Number(g.radius) << "\" fx=\"" << Number(g.focus.x) << "\" fy=\"" << Number(g.focus.y)
                  << "\"";
        // Pad is SVG's default, so only the other two are written.
        if (g.spread != GradientSpread::Pad)
            defs_ << " spreadMethod=\"" << (g.spread == GradientSpread::Reflect ? "reflect" : "repeat")
                  << "\"";
        defs_ << ">";
        for (const GradientStop& stop : g.stops)
            defs_ << "<stop offset=\"" << Number(stop.offset) << "\" stop-color=\"" << HexColor(stop.color)
                  << "\"/>";
        defs_ << "</" << (linear ? "linearGradient" : "radialGradient") << ">\n";
        return "url(#" + id + ")";
    }

    // A reference, so the settings must outlive the Writer.
    const NormalizeSettings& settings_;
    Affine2D fit_;
    // Separate because a gradient is discovered while its path is being written, yet the
    // definitions are put ahead of the paths in the document.
    std::ostringstream defs_, body_;
    int gradients_ = 0;
};

// The physical unit the root's width or height is given in ("mm", "cm", "in"), if any.
std::string PhysicalUnit(const std::string& text) {
    // Serves only the note on what changed; the sizes themselves do not depend on it. The space
    // before each attribute name keeps "stroke-width" from being taken for "width".
    const size_t root = text.find("<svg");
    if (root == std::string::npos) return {};
    const std::string tag = text.substr(root, text.find('>', root) - root);
    for (const char* attribute : {" width=\"", " height=\""}) {
        const size_t at = tag.find(attribute);
        if (at == std::string::npos) continue;
        const size_t start = at + std::char_traits<char>::length(attribute);
        const std::string value = tag.substr(start, tag.find('"', start) - start);
        for (const char* unit : {"mm", "cm", "in"})
            if (value.ends_with(unit)) return unit;
    }
    return {};
}

}  // namespace

namespace {

// NormalizeDrawing with every tessellation under `options`.
NormalizeResult NormalizeWithin(const std::string& svgText, const NormalizeSettings& settings,
                                const TessellationOptions& options) {
    NormalizeResult result;
    const SvgImportResult imported = ImportSvg(svgText);
    if (!imported.ok) {
        result.error = "the drawing does not import: " + imported.error;
        return result;
    }
    const SvgScene& scene = imported.scene;
    Rect area = scene.viewBox;
    // Without a usable viewBox the drawing is measured by what it draws. If that has no extent
    // either, the division for the scale below would have nothing to work with.
    if (area.width <= 0 || area.height <= 0) area = GeometryBounds(TessellateScene(scene, options));
    if (area.width <= 0 || area.height <= 0) {
        result.error = "the drawing has no size and nothing to draw";
        return result;
    }
    // The longer side decides, so proportions are kept: a viewBox of 1024 by 512 gets scale 2 and
    // becomes 2048 by 1024. The corner is moved to the origin first and the scaling follows.
    const float scale = 2048.0f / std::max(area.width, area.height);
    const Affine2D fit = Compose(Affine2D::Scaling(scale, scale), Affine2D::Translation(-area.x, -area.y));
    Writer writer(settings, fit);

    std::vector<size_t> source;
    // CutDashes can turn one shape into several; source[i] is the index in `scene` of the shape
    // that cut shape i came from.
    SvgScene cut = CutDashes(scene, source);
    int dropped = 0, clipped = 0, dashed = 0, dashes = 0;
    // Counted on the shapes before cutting, so a dashed stroke is one however many pieces it
    // gives.
    for (size_t i = 0; i < scene.shapes.size(); ++i)
        if (!scene.shapes[i].dashArray.empty() && scene.shapes[i].stroke.kind != Paint::Kind::None) ++dashed;
    for (size_t i = 0; i < cut.shapes.size(); ++i) {
        SvgShape shape = cut.shapes[i];
        const bool isDashes =
            shape.fill.kind == Paint::Kind::None && !scene.shapes[source[i]].dashArray.empty();
        if (isDashes) dashes += static_cast<int>(shape.contours.size());
        const bool fill = writer.Fold(shape.fill, shape.opacity);
        // A stroke of no width is not folded, so it adds nothing to the counts, and its paint is
        // cleared just below.
        const bool stroke = shape.strokeWidth > 0 && writer.Fold(shape.stroke, shape.opacity);
        if (!stroke) shape.stroke.kind = Paint::Kind::None;
        // The opacity is in the paints now; left on the shape, it could be applied again when a
        // clipped shape is tessellated.
        shape.opacity = 1.0f;
        if (!fill && !stroke) {
            // Shapes cut into dashes keep their fill in the shape before: only whole shapes count.
            if (!isDashes) ++dropped;
            continue;
        }
        if (shape.clipPaths.empty()) {
            writer.Shape(shape);
            continue;
        }
        ++clipped;
        // Clipped shapes are tessellated one at a time in a scene of their own, and their outlines
        // are written at once. This keeps the order of the shapes, on which depends what covers
        // what.
        SvgScene one;
        one.viewBox = scene.viewBox;
        one.shapes.push_back(shape);
        for (const Geometry& g : TessellateBrowserView(one, options)) writer.Outline(g);
    }
    if (dropped)
        result.changes.push_back("dropped " + std::to_string(dropped) + " shape(s) with nothing visible");
    if (writer.folded_)
        result.changes.push_back("folded opacity into " + std::to_string(writer.folded_) +
                                 " opaque colour(s) as seen over white");
    if (clipped) result.changes.push_back("applied clip paths to " + std::to_string(clipped) + " shape(s)");
    if (dashed)
        result.changes.push_back("cut " + std::to_string(dashed) + " dashed stroke(s) into " +
                                 std::to_string(dashes) + " dash(es)");
    if (writer.snapped_)
        result.changes.push_back("snapped " + std::to_string(writer.snapped_) +
                                 " near-black colour(s) to black");
    if (const std::string unit = PhysicalUnit(svgText); !unit.empty())
        result.changes.push_back("sizes in " + unit + " turned into user units");
    if (std::fabs(scale - 1.0f) > 1e-6f)
        result.changes.push_back("scaled by " + Number(scale) + " to 2048 units across");
    result.svg = writer.Document(area.width * scale, area.height * scale);

    // The review is made on the text about to be returned, not on the input. Only the first error
    // is passed on and the text is cleared, so a caller cannot write a refused drawing by mistake;
    // warnings do not count.
    const DrawingReview review = ReviewDrawing(result.svg);
    if (!review.Usable()) {
        result.error = review.errors.front();
        result.svg.clear();
    }
    return result;
}

}  // namespace

NormalizeResult NormalizeDrawing(const std::string& svgText, const NormalizeSettings& settings) {
    // The game's limits on a drawing's tessellation hold here too: one too complex for them is
    // refused as the game would refuse it, and refused soon.
    TessellationBudget budget;
    // The options hold a pointer to the budget, so both live here, around the whole run, and the
    // tessellations given these options draw on one budget.
    TessellationOptions options;
    options.budget = &budget;
    try {
        return NormalizeWithin(svgText, settings, options);
    } catch (const TessellationStopped& stopped) {
        // The result under construction is lost with the exception, so a fresh one carries just
        // the reason.
        NormalizeResult result;
        result.error = std::string("the drawing is too complex: ") + stopped.what();
        return result;
    }
}

}  // namespace hueleaf::catalog_tool
