// The SVG importer: XML through pugixml, then the element tree walked with the CSS cascade and
// inherited properties into a flat list of shapes in painting order.

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <pugixml.hpp>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "platform/log.h"
#include "vector/svg_css.h"
#include "vector/svg_document.h"
#include "vector/svg_syntax.h"
#include "vector/vector.h"

namespace hueleaf {

namespace {

using svg::Declarations;
using svg::DeclaredPaint;
using svg::EqualsIgnoreCase;
using svg::LocalName;
using svg::Prop;
using svg::Trim;

// Limits against hostile or broken files: beyond them the import fails with a clear error.
constexpr int kMaxDepth = 256;            // element nesting, `use` expansions included
constexpr size_t kMaxShapes = 100000;     // shapes in one drawing
constexpr size_t kMaxSegments = 4000000;  // path segments in one drawing
// Nesting alone does not bound the work: twenty nested groups that each draw the next one through
// two `use` elements stay well under kMaxDepth but expand to 2^20 = 1048576 elements. Visit counts
// them as it goes and gives up past this number.
constexpr size_t kMaxVisits = 1000000;    // elements visited, `use` expansions included
// Reaching this limit is no error, unlike the ones above: BuildGradient stops following links and
// works with the gradients gathered so far, 33 at most with the first.
constexpr int kMaxHrefChain = 32;         // gradient href links followed

// Computed style: inherited properties plus the accumulated opacity.
struct Style {
    // The starting values are those in force when not even the root declares a property. Visit
    // copies the parent's Style for an element and lets ApplyInherited change the copy, so
    // siblings do not affect one another.
    DeclaredPaint fill{DeclaredPaint::Kind::Color, Color::Black(), {}, {}, {}};
    float fillOpacity = 1.0f;
    FillRule fillRule = FillRule::NonZero;
    DeclaredPaint stroke;
    float strokeOpacity = 1.0f;
    std::string strokeWidth = "1";  // resolved at the shape (percentages need the viewport)
    LineJoin lineJoin = LineJoin::Miter;
    LineCap lineCap = LineCap::Butt;
    float miterLimit = 4.0f;
    Color color = Color::Black();
    bool visible = true;
    // The product of the opacities from the root down: a shape of opacity 0.5 in a group of 0.5
    // ends at 0.25. The scene is a flat list, so a group's opacity has to be carried by its
    // shapes.
    float opacity = 1.0f;
    std::string dashArray = "none";  // resolved at the shape, like the stroke width
    std::string dashOffset = "0";
    FillRule clipRule = FillRule::NonZero;
    double fontSize = 16;  // px: what em and ex lengths are of
};

// The names ShapeContours has a branch for. A name added here without a branch there would yield
// no contours, and BuildShape would drop the shape without a word in the log.
bool IsShapeName(std::string_view name) {
    static const std::unordered_set<std::string_view> kShapes = {"path", "rect",     "circle", "ellipse",
                                                                 "line", "polyline", "polygon"};
    return kShapes.contains(name);
}

// The id a link points to, without its '#', or an empty view when there is no link or it leads
// outside the document. A plain `href` wins over `xlink:href`, even when it turns out to be
// unusable. The view points into the attribute's text, so it holds as long as the document does.
std::string_view Href(const pugi::xml_node& node) {
    const char* v = node.attribute("href").as_string(nullptr);
    if (!v) v = node.attribute("xlink:href").as_string(nullptr);
    if (!v) return {};
    std::string_view ref = Trim(v);
    return ref.starts_with('#') ? ref.substr(1) : std::string_view{};
}

// Places a radial gradient's focal circle (its focus, radius `focalRadius`) inside its circle, as
// SVG 1.1 does with a focus outside (moved onto the circle), and folds the focal radius into the
// gradient: the focus moves back to where the cone of circles shrinks to a point, and the stops'
// offsets move out to match. Exact for the pad spread; reflect and repeat then repeat from that
// point. A focal radius as large as the circle's is left out.
void FitFocalCircle(GradientFill& g, float focalRadius) {
    // Example: centre 0, radius 10, focus at 12, focal radius 2. The focus first moves in to 8, so
    // that the focal circle touches the outer one from inside; then on to 8 + 8 * 2/8 = 10, where
    // the cone has radius 0. With k = 0.2 the stops at 0, 0.5 and 1 become 0.2, 0.6 and 1.
    const float r = g.radius;
    // Keeping `fr` below `r` also keeps the division by r - fr further down away from zero.
    const float fr = focalRadius > 0 && focalRadius < r ? focalRadius : 0.0f;
    const Vector2 offset = g.focus - g.center;
    const float distance = offset.Magnitude();
    if (distance > r - fr && distance > 0) g.focus = g.center + offset * ((r - fr) / distance);
    if (fr <= 0) return;
    g.focus = g.focus - (g.center - g.focus) * (fr / (r - fr));
    const float k = fr / r;
    for (GradientStop& s : g.stops) s.offset = k + s.offset * (1 - k);
}

// Holds the state of one import: Run hands the text to Import, which parses it, indexes ids and
// style sheets, then walks the tree and appends to `scene_`. The members gather results and are
// not reset, and Run moves the scene out, so an object serves for a single Run. The viewport, font
// size, clip stack and use stack describe the current place in the walk; whoever changes them puts
// them back before returning.
class Importer {
  public:
    // Settings of zero or less fall back to 96 dpi and a scale of 1. With pixelsPerUnit at 100 the
    // scale is 0.01, so 250 user units come out as 2.5.
    explicit Importer(const SvgImportSettings& settings)
        : dpi_(settings.dpi > 0 ? settings.dpi : 96.0),
          unitScale_(settings.pixelsPerUnit > 0 ? 1.0f / settings.pixelsPerUnit : 1.0f) {}

    SvgImportResult Run(std::string_view text) {
        SvgImportResult result;
        Import(text);
        // The number parsers only record a bad value in `check_`, and the walk goes on; this is
        // where it becomes an error. It has to come after Import, and it gives way to an error
        // already set, which is the more specific one.
        if (check_.absurd && error_.empty()) error_ = "a number is out of range (beyond 1e9 or not finite)";
        if (!error_.empty()) {
            result.error = error_;
            return result;
        }
        // Reached only when the import succeeded. What was left out is logged as one line with
        // counts, in the map's sorted order, for example "image (1), text (3)", rather than one
        // warning per element.
        if (!skipped_.empty()) {
            std::ostringstream line;
            line << "SVG import: skipped unsupported content:";
            bool first = true;
            for (const auto& [what, count] : skipped_) {
                line << (first ? " " : ", ") << what << " (" << count << ")";
                first = false;
            }
            Log::Warning(line.str());
        }
        result.ok = true;
        result.scene = std::move(scene_);
        return result;
    }

  private:
    // Keeps the first error, since later ones may be mere consequences. It does not stop anything
    // by itself: callers return right after it or test Failed, and VisitChildren tests before each
    // child so that the walk unwinds.
    void Fail(std::string message) {
        if (error_.empty()) error_ = std::move(message);
    }
    bool Failed() const { return !error_.empty(); }
    void Skip(const std::string& what) { ++skipped_[what]; }

    // The order of the steps matters. Namespaces are resolved before names are compared, and the
    // index is complete before the first Cascade or id lookup, because a `use` or a paint may
    // refer to an element further down and a style sheet may come after the elements it styles.
    void Import(std::string_view text) {
        if (text.empty()) return Fail("the SVG text is empty");
        // load_buffer parses its own copy of the text, so the nodes and the strings read from them
        // depend on `doc_` and not on `text`.
        const pugi::xml_parse_result parsed =
            doc_.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_auto);
        if (!parsed) {
            return Fail(std::string("malformed XML: ") + parsed.description() + " at offset " +
                        std::to_string(parsed.offset));
        }
        pugi::xml_node root = doc_.document_element();
        // Must come before LocalName and Href are used: Href looks for "xlink:href" by that very
        // name, and a file that binds XLink to another prefix would otherwise lose its links.
        svg::ResolveNamespaces(root);
        if (!root || LocalName(root) != "svg") return Fail("the document has no <svg> root element");
        if (!IndexDocument(root)) return;

        // The viewport: the root's viewBox, else its width and height.
        svg::NumberCheck& check = check_;
        double width = 0, height = 0;
        // Percentages are taken of 0 here, so "100%" reads as 0 and counts as a size not given;
        // FitPercentSize may settle it after the walk. An em is 16 px, as the root's own font size
        // is not known yet.
        if (auto w = svg::ParseLength(root.attribute("width").as_string(), 0, dpi_, 16, check)) width = *w;
        if (auto h = svg::ParseLength(root.attribute("height").as_string(), 0, dpi_, 16, check)) height = *h;
        Rect viewBox{0, 0, static_cast<float>(width), static_cast<float>(height)};
        const std::optional<Rect> rootBox = ViewBox(root);
        if (auto box = rootBox) {
            viewBox = *box;
            // One size given: the other follows the viewBox's proportions; none: the viewBox's size.
            if (width <= 0 && height > 0) width = height * box->width / box->height;
            // Example with a viewBox of 200 by 100: a height of 50 alone gives a width of 100, and
            // a width of 400 alone gives a height of 200. Both sizes are positive after either
            // line, so the ones that follow change nothing.
            if (height <= 0 && width > 0) height = width * box->height / box->width;
            if (width <= 0) width = box->width;
            if (height <= 0) height = box->height;
        }
        scene_.viewBox = viewBox;
        const svg::AspectRatio ratio =
            svg::ParseAspectRatio(root.attribute("preserveAspectRatio").as_string());
        scene_.stretchViewBox = ratio.none;
        scene_.viewBoxAlign = {ratio.alignX, ratio.alignY};
        scene_.sliceViewBox = ratio.slice;
        scene_.width = static_cast<float>(width);
        scene_.height = static_cast<float>(height);
        // Percentages in the drawing refer to the viewBox, not to the width and height in pixels.
        // A root without a usable size gets 100, so that one percent is one unit and nothing is
        // measured against zero.
        viewportW_ = viewBox.width > 0 ? viewBox.width : 100.0;
        viewportH_ = viewBox.height > 0 ? viewBox.height : 100.0;

        const Affine2D rootTransform = Affine2D::Scaling(unitScale_, unitScale_);
        Style style;
        const Declarations decls = Cascade(root);
        // A root that is not displayed is a success with no shapes; the size and viewBox set above
        // are kept.
        if (decls[Prop::Display] == "none") return;
        ApplyInherited(decls, style);
        fontSize_ = style.fontSize;
        // The root counts as level 1, as it does in IndexDocument, so both depth checks measure
        // alike.
        VisitChildren(root, style, rootTransform, 1);
        // Looks at the attribute's text because the parsed size no longer tells: a percentage and
        // a missing attribute both read as 0.
        auto percent = [&](const char* name) {
            return Trim(root.attribute(name).as_string()).ends_with('%');
        };
        if (!rootBox && !Failed()) FitPercentSize(percent("width"), percent("height"));
    }

    // A root sized in percentages with no viewBox is sized as a window just large enough to show
    // the drawing from the origin: out to its shapes' far edges (strokes included) on those axes.
    void FitPercentSize(bool width, bool height) {
        if (!width && !height) return;
        // Starting from 0 pins the window to the origin: parts of the drawing at negative
        // coordinates do not widen it, and a drawing without shapes gives size 0. Clip paths are
        // not taken into account.
        float right = 0, bottom = 0;
        for (const SvgShape& shape : scene_.shapes) {
            const Rect b = LocalBounds(shape.contours);
            // A stroke reaches half its width past the outline. Without a transform, a rectangle
            // from x = 10 to 40 with a stroke 4 wide ends at 42.
            const float pad = shape.stroke.kind == Paint::Kind::None ? 0.0f : shape.strokeWidth * 0.5f;
            for (const Vector2 corner :
                 {Vector2{b.x - pad, b.y - pad}, Vector2{b.xMax() + pad, b.y - pad},
                  Vector2{b.x - pad, b.yMax() + pad}, Vector2{b.xMax() + pad, b.yMax() + pad}}) {
                // Each of the four corners goes through the transform, since a rotation or a
                // mirroring can make a different one the farthest.
                const Vector2 p = shape.transform.Apply(corner);
                if (std::isfinite(p.x)) right = std::max(right, p.x);
                if (std::isfinite(p.y)) bottom = std::max(bottom, p.y);
            }
        }
        // Sizes the viewBox and the scene alike, so the drawing keeps its scale and only the
        // window around it changes.
        if (width) scene_.viewBox.width = scene_.width = right;
        if (height) scene_.viewBox.height = scene_.height = bottom;
    }

    // Checks nesting depth without recursion, collects ids and style sheets.
    bool IndexDocument(const pugi::xml_node& root) {
        std::vector<std::pair<pugi::xml_node, int>> stack{{root, 1}};
        while (!stack.empty()) {
            auto [node, depth] = stack.back();
            stack.pop_back();
            if (depth > kMaxDepth) {
                Fail("elements are nested deeper than " + std::to_string(kMaxDepth) + " levels");
                return false;
            }
            // emplace keeps the entry already there, so of several elements with the same id the
            // first in the document is the one found.
            if (const char* id = node.attribute("id").as_string(nullptr)) ids_.emplace(id, node);
            if (LocalName(node) == "style" && !IsCss(node)) {
                Skip("style sheets not in CSS");
            } else if (LocalName(node) == "style") {
                std::string css;
                // The text of a style element may come as several nodes, plain and CDATA mixed,
                // and a rule may run across them; they are joined before the sheet is parsed.
                for (pugi::xml_node child : node.children())
                    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
                        css += child.value();
                sheet_.Add(css);
            }
            // Children are pushed last to first so that they are popped in document order. Both
            // the choice among duplicate ids and the order in which style sheets are added depend
            // on it.
            for (pugi::xml_node child = node.last_child(); child; child = child.previous_sibling())
                if (child.type() == pugi::node_element) stack.emplace_back(child, depth + 1);
        }
        if (sheet_.Unsupported()) Skip("CSS selectors");
        // Done once, after the last sheet is added and before the first Cascade.
        sheet_.Sort();
        return true;
    }

    // A <style> without a type, or of type text/css (parameters allowed).
    static bool IsCss(const pugi::xml_node& style) {
        // "text/css; charset=utf-8" is cut at the semicolon and compared as "text/css". Without a
        // semicolon find returns npos and substr takes the whole text.
        const std::string_view type = Trim(style.attribute("type").as_string());
        return type.empty() || EqualsIgnoreCase(Trim(type.substr(0, type.find(';'))), "text/css");
    }

    Declarations Cascade(const pugi::xml_node& node) const { return sheet_.Cascade(node); }

    static bool IsInherit(const std::optional<std::string>& v) { return v && *v == "inherit"; }

    // Applies an element's declarations to `s`, which comes in holding the parent's values.
    // Inheritance is simply what is left untouched: a property that is absent, "inherit" or
    // unreadable keeps the parent's value. Call it once per element, because opacity is multiplied
    // in and a second call would count it twice.
    void ApplyInherited(const Declarations& d, Style& s) {
        auto opacity = [](const std::optional<std::string>& v, float& out) {
            if (v && !IsInherit(v))
                if (auto o = svg::ParseUnitInterval(*v)) out = *o;
        };
        // The parent's colour is passed as the current one, so `color: currentColor` amounts to
        // inheriting. A fill or stroke of currentColor is not resolved here but kept as such, and
        // takes the `color` of the shape that is finally painted.
        if (d[Prop::Color] && !IsInherit(d[Prop::Color]))
            if (auto c = svg::ParseColor(*d[Prop::Color], s.color)) s.color = *c;
        if (d[Prop::Fill] && !IsInherit(d[Prop::Fill]))
            if (auto p = svg::ParsePaint(*d[Prop::Fill])) s.fill = *p;
        if (d[Prop::Stroke] && !IsInherit(d[Prop::Stroke]))
            if (auto p = svg::ParsePaint(*d[Prop::Stroke])) s.stroke = *p;
        opacity(d[Prop::FillOpacity], s.fillOpacity);
        opacity(d[Prop::StrokeOpacity], s.strokeOpacity);
        // "inherit" needs no test for the keyword properties: it matches none of the names, and
        // the parent's value stays.
        if (const auto& v = d[Prop::FillRule]) {
            if (*v == "evenodd")
                s.fillRule = FillRule::EvenOdd;
            else if (*v == "nonzero")
                s.fillRule = FillRule::NonZero;
        }
        if (const auto& v = d[Prop::StrokeWidth]; v && !IsInherit(v)) s.strokeWidth = *v;
        if (const auto& v = d[Prop::StrokeLinejoin]) {
            // The two newer joins are drawn as the plain miter, the nearest one the scene has.
            if (*v == "miter" || *v == "miter-clip" || *v == "arcs")
                s.lineJoin = LineJoin::Miter;
            else if (*v == "round")
                s.lineJoin = LineJoin::Round;
            else if (*v == "bevel")
                s.lineJoin = LineJoin::Bevel;
        }
        if (const auto& v = d[Prop::StrokeLinecap]) {
            if (*v == "butt")
                s.lineCap = LineCap::Butt;
            else if (*v == "round")
                s.lineCap = LineCap::Round;
            else if (*v == "square")
                s.lineCap = LineCap::Square;
        }
        if (const auto& v = d[Prop::StrokeMiterlimit]; v && !IsInherit(v)) {
            svg::Scanner sc(*v);
            // A limit below 1 is invalid and leaves the inherited one in force.
            if (auto n = sc.Number(); n && *n >= 1.0) s.miterLimit = static_cast<float>(check_.Checked(*n));
        }
        if (const auto& v = d[Prop::Visibility]) {
            if (*v == "hidden" || *v == "collapse")
                s.visible = false;
            else if (*v == "visible")
                s.visible = true;
        }
        if (const auto& v = d[Prop::Opacity]; v && !IsInherit(v))
            if (auto o = svg::ParseUnitInterval(*v)) s.opacity *= *o;
        // `s.fontSize` is still the parent's size when it is passed, which is what relative sizes
        // refer to.
        if (const auto& v = d[Prop::FontSize]; v && !IsInherit(v)) s.fontSize = FontSize(*v, s.fontSize);
        if (const auto& v = d[Prop::StrokeDasharray]; v && !IsInherit(v)) s.dashArray = *v;
        if (const auto& v = d[Prop::StrokeDashoffset]; v && !IsInherit(v)) s.dashOffset = *v;
        if (const auto& v = d[Prop::ClipRule]) {
            if (*v == "evenodd")
                s.clipRule = FillRule::EvenOdd;
            else if (*v == "nonzero")
                s.clipRule = FillRule::NonZero;
        }
        // Not drawn: the shape is drawn without them (dashed strokes as solid ones).
        for (Prop p : {Prop::Filter, Prop::Mask, Prop::ClipPath, Prop::StrokeDasharray})
            if (const auto& v = d[p]; v && *v != "none" && !v->empty()) Skip(svg::PropName(p));
    }

    // A font-size value in px: a keyword, or a length whose em, ex and percentages are of the
    // parent's size; the parent's size for what cannot be read.
    double FontSize(std::string_view value, double parent) {
        static constexpr std::pair<std::string_view, double> kKeywords[] = {
            {"xx-small", 9}, {"x-small", 10}, {"small", 13},    {"medium", 16},
            {"large", 18},   {"x-large", 24}, {"xx-large", 32}, {"xxx-large", 48}};
        for (const auto& [name, px] : kKeywords)
            if (value == name) return px;
        // The relative keywords step by a factor of 1.2: from a parent of 20, "larger" gives 24.
        if (value == "larger") return parent * 1.2;
        if (value == "smaller") return parent / 1.2;
        // The parent's size serves twice, as the base of percentages and as the em: with a parent
        // of 20, "150%" and "1.5em" both give 30. A negative size is refused and the parent's
        // kept.
        const auto size = svg::ParseLength(value, parent, dpi_, parent, check_);
        return size && *size >= 0 ? *size : parent;
    }

    // The element's `transform` (attribute or CSS property; CSS writes "px" and "deg" after its
    // numbers, which mean user units and degrees here too) after its parent's.
    Affine2D ElementTransform(const Declarations& d, const Affine2D& parent) {
        const auto& text = d[Prop::Transform];
        if (!text || *text == "none") return parent;
        // A copy without the units, as the transform parser is given bare numbers:
        // "translate(10px,5px) rotate(45deg)" becomes "translate(10,5) rotate(45)". A unit is
        // dropped only right after a digit or a point, so the same letters elsewhere are left
        // alone.
        std::string plain;
        plain.reserve(text->size());
        for (size_t i = 0; i < text->size(); ++i) {
            const bool afterNumber =
                i > 0 && (std::isdigit(static_cast<unsigned char>((*text)[i - 1])) || (*text)[i - 1] == '.');
            if (afterNumber && text->compare(i, 2, "px") == 0) {
                // The loop's own increment passes the second letter; for "deg" below, two are
                // added and the loop passes the third.
                ++i;
                continue;
            }
            if (afterNumber && text->compare(i, 3, "deg") == 0) {
                i += 2;
                continue;
            }
            plain += (*text)[i];
        }
        auto local = svg::ParseTransform(plain, check_);
        // A transform that cannot be read is ignored as a whole: the element is drawn in its
        // parent's space rather than dropped.
        return local ? Compose(parent, *local) : parent;
    }

    // An attribute in user units, with em and ex taken from the element being visited. `fallback`
    // is returned both for a missing attribute and for an unreadable one, and callers use that: a
    // fallback of -1 lets them tell "auto" or no radius from a radius of 0.
    double Length(const pugi::xml_node& node, const char* name, double percentBase, double fallback = 0.0) {
        const char* v = node.attribute(name).as_string(nullptr);
        if (!v) return fallback;
        auto len = svg::ParseLength(v, percentBase, dpi_, fontSize_, check_);
        return len ? *len : fallback;
    }
    // The base of percentages that are neither horizontal nor vertical, such as a circle's radius
    // or a stroke width. It is the diagonal divided by the square root of 2, so a viewport of 100
    // by 100 gives 100 and one of 300 by 400 about 353.6.
    double Diagonal() const { return std::sqrt((viewportW_ * viewportW_ + viewportH_ * viewportH_) / 2.0); }

    void VisitChildren(const pugi::xml_node& node, const Style& style, const Affine2D& transform, int depth) {
        for (pugi::xml_node child : node.children()) {
            if (Failed()) return;
            if (child.type() == pugi::node_element) Visit(child, style, transform, depth + 1);
        }
    }

    // Visits one element: decides by name whether it draws, works out its style, transform and
    // clip path, hands over to VisitElement and then restores the state it changed. The checks up
    // front cover `use` expansions, which the depth check of IndexDocument cannot see.
    void Visit(const pugi::xml_node& node, const Style& parentStyle, const Affine2D& parentTransform,
               int depth) {
        if (depth > kMaxDepth)
            return Fail("elements are nested deeper than " + std::to_string(kMaxDepth) + " levels");
        if (++visits_ > kMaxVisits) return Fail("the drawing expands to more than a million elements");
        const std::string_view name = LocalName(node);
        // ResolveNamespaces gave SVG elements their plain names, so a colon left in the name marks
        // an element of another namespace.
        if (name.find(':') != std::string_view::npos) return;  // editor data (sodipodi:, inkscape:, ...)
        static const std::unordered_set<std::string_view> kSilent = {
            "defs",           "symbol",         "title",    "desc",      "metadata", "style",
            "linearGradient", "radialGradient", "clipPath", "mask",      "pattern",  "marker",
            "filter",         "script",         "font",     "font-face", "cursor",   "view"};
        // These draw nothing where they stand, so they are not reported as skipped. Gradients,
        // clip paths and symbols take effect when something refers to them, and the lookup by id
        // finds them there.
        if (kSilent.contains(name)) return;
        const bool container = name == "g" || name == "a" || name == "switch" || name == "svg";
        if (!container && !IsShapeName(name) && name != "use") {
            Skip(std::string(name));
            return;
        }
        const Declarations decls = Cascade(node);
        // Drops the element with everything in it. A hidden `visibility` is handled differently:
        // it travels down in the Style, and a child may turn itself visible again.
        if (decls[Prop::Display] == "none") return;
        Style style = parentStyle;
        ApplyInherited(decls, style);
        Affine2D transform = ElementTransform(decls, parentTransform);
        // A clip path holds for the element and everything inside it.
        const size_t clipDepth = clipStack_.size();
        const double parentFontSize = fontSize_;
        fontSize_ = style.fontSize;  // em and ex lengths of the element and its contents
        // Comes after the transform and the font size are set, since the clip path is read in the
        // element's user space, and before the contents are visited, whose shapes copy the stack.
        if (const auto& clip = decls[Prop::ClipPath]) PushClipPath(*clip, node, name, transform);
        VisitElement(node, name, container, style, transform, depth);
        fontSize_ = parentFontSize;
        // Cut back to the remembered size rather than popped, because PushClipPath may have pushed
        // nothing.
        clipStack_.resize(clipDepth);
    }

    void VisitElement(const pugi::xml_node& node, std::string_view name, bool container, const Style& style,
                      const Affine2D& transform, int depth) {
        if (name == "svg") {
            // A nested viewport: its x, y, width and height (100% by default) in the parent's
            // units, its viewBox fitted into them; percentages inside refer to it.
            const double x = Length(node, "x", viewportW_), y = Length(node, "y", viewportH_);
            const double w = Length(node, "width", viewportW_, viewportW_);
            const double h = Length(node, "height", viewportH_, viewportH_);
            if (w <= 0 || h <= 0) return;  // a zero-sized viewport shows nothing
            return VisitViewport(node, style, transform, x, y, w, h, depth);
        }
        if (container) return VisitChildren(node, style, transform, depth);
        if (name == "use") return VisitUse(node, style, transform, depth);
        BuildShape(node, name, style, transform);
    }

    // Draws the target as if it stood in place of the `use`: it inherits the style passed in, not
    // that of the place where it is defined, and is shifted by the use's x and y inside the use's
    // own transform.
    void VisitUse(const pugi::xml_node& node, const Style& style, const Affine2D& transform, int depth) {
        const std::string_view ref = Href(node);
        auto it = ids_.find(std::string(ref));
        if (ref.empty() || it == ids_.end()) return Skip("use without a target");
        const pugi::xml_node target = it->second;
        // The targets being expanded right now. If #a holds a use of #b and #b one of #a, the
        // second arrival at #a is caught here instead of going round until a limit is hit. Using
        // one target twice side by side is fine, since it is popped in between.
        for (const auto& active : useStack_)
            if (active == target)
                return Fail("a <use> element refers to itself through #" + std::string(ref));
        // Catches a `use` placed inside its own target, which the stack does not know when the
        // walk came in through the target itself rather than through a `use`.
        for (pugi::xml_node p = node; p; p = p.parent())
            if (p == target) return Fail("a <use> element refers to its own ancestor #" + std::string(ref));
        const Affine2D placed =
            Compose(transform, Affine2D::Translation(static_cast<float>(Length(node, "x", viewportW_)),
                                                     static_cast<float>(Length(node, "y", viewportH_))));
        useStack_.push_back(target);
        const std::string_view targetName = LocalName(target);
        // Handled here and not through Visit, which passes over a symbol as an element that draws
        // nothing, and which would take an svg's size without regard to the width and height on
        // the `use`.
        if (targetName == "symbol" || targetName == "svg") {
            const Declarations decls = Cascade(target);
            if (decls[Prop::Display] != "none") {
                Style symbolStyle = style;
                ApplyInherited(decls, symbolStyle);
                // The viewport: the use's width and height, else the target's own, else 100%.
                auto size = [&](const char* attr, double base) {
                    if (node.attribute(attr)) return Length(node, attr, base);
                    return Length(target, attr, base, base);
                };
                const double w = size("width", viewportW_), h = size("height", viewportH_);
                // An svg target is placed at its own x, y inside the use's offset.
                const double x = targetName == "svg" ? Length(target, "x", viewportW_) : 0.0;
                const double y = targetName == "svg" ? Length(target, "y", viewportH_) : 0.0;
                if (w > 0 && h > 0)
                    VisitViewport(target, symbolStyle, ElementTransform(decls, placed), x, y, w, h,
                                  depth + 1);
            }
        } else {
            Visit(target, style, placed, depth + 1);
        }
        // There is no return between the push and this line, so the stack stays balanced; an early
        // return added above would make later uses of the target look like cycles.
        useStack_.pop_back();
    }

    // The children of a nested <svg> or of a <symbol> drawn through <use>: the element's viewBox
    // (if any) fitted into the viewport (x, y, w, h) by its preserveAspectRatio, and clipped to
    // the viewport unless its overflow is visible (a clip path, drawn by the browser's view).
    void VisitViewport(const pugi::xml_node& node, const Style& style, const Affine2D& transform, double x,
                       double y, double w, double h, int depth) {
        const size_t clipDepth = clipStack_.size();
        const Declarations decls = Cascade(node);
        // An element that says nothing about overflow is clipped; only "visible" and "auto" leave
        // the box out.
        if (const auto& overflow = decls[Prop::Overflow];
            !overflow || (*overflow != "visible" && *overflow != "auto")) {
            ClipShape box;
            svg::AppendRect(box.contours, x, y, w, h, 0, 0);
            // The box keeps the outer transform, because its x and y are already in that space;
            // the shift by x and y below is for the contents.
            box.transform = transform;
            clipStack_.push_back(ClipPath{{std::move(box)}});
        }
        Affine2D placed =
            Compose(transform, Affine2D::Translation(static_cast<float>(x), static_cast<float>(y)));
        const double savedW = viewportW_, savedH = viewportH_;
        // Percentages inside refer to the new viewport, or to the viewBox once there is one: in a
        // viewport of 200 by 100 with a viewBox of 50 by 50, a width of "50%" is 25 units. The
        // saved values return afterwards for the siblings that follow.
        viewportW_ = w;
        viewportH_ = h;
        if (auto box = ViewBox(node)) {
            placed = Compose(
                placed, svg::ViewBoxTransform(*box, w, h, node.attribute("preserveAspectRatio").as_string()));
            viewportW_ = box->width;
            viewportH_ = box->height;
        }
        VisitChildren(node, style, placed, depth);
        viewportW_ = savedW;
        viewportH_ = savedH;
        clipStack_.resize(clipDepth);
    }

    // A viewBox attribute with a positive size; nothing when absent or invalid.
    std::optional<Rect> ViewBox(const pugi::xml_node& node) {
        const char* vb = node.attribute("viewBox").as_string(nullptr);
        if (!vb) return std::nullopt;
        svg::Scanner s(vb);
        std::array<double, 4> v{};
        for (double& x : v) {
            s.SkipSeparator();
            auto n = s.Number();
            if (!n) return std::nullopt;
            x = check_.Checked(*n);
        }
        // Written as a negated test so that a NaN, which fails every comparison, is refused as
        // well.
        if (!(v[2] > 0 && v[3] > 0)) return std::nullopt;
        return Rect{static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]),
                    static_cast<float>(v[3])};
    }

    // Reads coordinates up to the first thing that is not a number and keeps what came before. A
    // last x without its y is dropped: "0,0 10,0 10" gives two points.
    std::vector<double> Points(const pugi::xml_node& node) {
        std::vector<double> v;
        svg::Scanner s(node.attribute("points").as_string());
        while (true) {
            s.SkipSeparator();
            auto n = s.Number();
            if (!n) break;
            v.push_back(check_.Checked(*n));
        }
        if (v.size() % 2) v.pop_back();
        return v;
    }

    // The outline of a basic shape in its own user units, before any transform; empty when there
    // is nothing to draw. Percentages and em lengths depend on the current viewport and font size,
    // so it must be called while those are the ones meant. It does not add to `segments_`;
    // BuildShape does that for the shapes it draws, and PushClipPath uses the contours for
    // clipping alone.
    std::vector<Contour> ShapeContours(const pugi::xml_node& node, std::string_view name) {
        std::vector<Contour> contours;
        const double w = viewportW_, h = viewportH_, d = Diagonal();
        if (name == "path") {
            auto parsed =
                svg::ParsePathData(node.attribute("d").as_string(), kMaxSegments - segments_, check_);
            if (parsed.tooLarge)
                Fail("the drawing has more than " + std::to_string(kMaxSegments) + " path segments");
            if (parsed.syntaxError) Skip("malformed path data (drawn up to the error)");
            // The contours are a member of a local, which a plain return would copy; the move
            // avoids that for long paths.
            return std::move(parsed.contours);
        }
        if (name == "rect") {
            const double rw = Length(node, "width", w), rh = Length(node, "height", h);
            if (rw <= 0 || rh <= 0) return contours;
            // A radius that is missing, "auto" or negative takes the other one.
            double rx = Length(node, "rx", w, -1), ry = Length(node, "ry", h, -1);
            // With rx = 5 alone, ry becomes 5. With neither given both stay at -1, and the max
            // below turns them into 0: square corners.
            if (rx < 0) rx = ry;
            if (ry < 0) ry = rx;
            svg::AppendRect(contours, Length(node, "x", w), Length(node, "y", h), rw, rh, std::max(0.0, rx),
                            std::max(0.0, ry));
        } else if (name == "circle") {
            const double r = Length(node, "r", d);
            if (r > 0) svg::AppendEllipse(contours, Length(node, "cx", w), Length(node, "cy", h), r, r);
        } else if (name == "ellipse") {
            double rx = Length(node, "rx", w, -1), ry = Length(node, "ry", h, -1);
            if (rx < 0) rx = ry;  // "auto": the other radius
            if (ry < 0) ry = rx;
            // With neither radius given both are still -1 here, and the ellipse is not drawn.
            if (rx > 0 && ry > 0)
                svg::AppendEllipse(contours, Length(node, "cx", w), Length(node, "cy", h), rx, ry);
        } else if (name == "line") {
            const Vector2 a{static_cast<float>(Length(node, "x1", w)),
                            static_cast<float>(Length(node, "y1", h))};
            const Vector2 b{static_cast<float>(Length(node, "x2", w)),
                            static_cast<float>(Length(node, "y2", h))};
            Contour c;
            c.start = a;
            // A straight line is stored as a cubic with its control points at the thirds: from 0
            // to 9 they lie at 3 and 6, which makes the curve run evenly. The flag at the end
            // marks it straight, so LocalBounds need not sample it.
            c.segments.push_back({a + (b - a) * (1.0f / 3), a + (b - a) * (2.0f / 3), b, true});
            contours.push_back(std::move(c));
        } else if (name == "polyline" || name == "polygon") {
            const std::vector<double> v = Points(node);
            // Fewer than two points make no line.
            if (v.size() < 4) return contours;
            Contour c;
            c.start = {static_cast<float>(v[0]), static_cast<float>(v[1])};
            Vector2 prev = c.start;
            for (size_t i = 2; i + 1 < v.size(); i += 2) {
                const Vector2 p{static_cast<float>(v[i]), static_cast<float>(v[i + 1])};
                c.segments.push_back(
                    {prev + (p - prev) * (1.0f / 3), prev + (p - prev) * (2.0f / 3), p, true});
                prev = p;
            }
            if (name == "polygon") {
                // The closing side is added only when the last point is not already the first,
                // which avoids a side of no length. "0,0 10,0 10,10" has two sides as written and
                // gets a third.
                if (!(prev == c.start))
                    c.segments.push_back({prev + (c.start - prev) * (1.0f / 3),
                                          prev + (c.start - prev) * (2.0f / 3), c.start, true});
                c.closed = true;
            }
            contours.push_back(std::move(c));
        }
        return contours;
    }

    // Bounds of the contours in their own coordinates (curves sampled, control points excluded).
    static Rect LocalBounds(const std::vector<Contour>& contours) {
        // The limits start inside out, so the first point sets all four. If no point was added
        // they are still reversed at the end, and an empty box is returned.
        float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
        auto add = [&](Vector2 p) {
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        };
        for (const Contour& c : contours) {
            Vector2 prev = c.start;
            add(prev);
            for (const BezierSegment& s : c.segments) {
                if (!s.straight) {
                    // Fifteen points inside the curve; the ends are added separately. At t = 0.5
                    // the four points weigh 1/8, 3/8, 3/8 and 1/8. The samples lie on the curve,
                    // so the box can fall slightly inside its true extent.
                    for (int i = 1; i < 16; ++i) {
                        const float t = i / 16.0f, u = 1 - t;
                        add(prev * (u * u * u) + s.p1 * (3 * u * u * t) + s.p2 * (3 * u * t * t) +
                            s.p3 * (t * t * t));
                    }
                }
                add(s.p3);
                prev = s.p3;
            }
        }
        if (x0 > x1) return {};
        return {x0, y0, x1 - x0, y1 - y0};
    }

    // Turns one element into an SvgShape and appends it, so that the order of the walk becomes the
    // painting order. Lengths kept as text in the Style are resolved here, where the viewport and
    // font size are those of the shape.
    void BuildShape(const pugi::xml_node& node, std::string_view name, const Style& style,
                    const Affine2D& transform) {
        std::vector<Contour> contours = ShapeContours(node, name);
        if (Failed() || contours.empty() || !style.visible) return;
        for (const Contour& c : contours) segments_ += c.segments.size();
        if (scene_.shapes.size() >= kMaxShapes)
            return Fail("the drawing has more than " + std::to_string(kMaxShapes) + " shapes");
        SvgShape shape;
        shape.id = node.attribute("id").as_string();
        // Only a gradient's object bounding box needs the bounds: a pass over every curve.
        const bool referencesPaint =
            style.fill.kind == DeclaredPaint::Kind::Url || style.stroke.kind == DeclaredPaint::Kind::Url;
        // Taken before the contours are moved into the shape at the end.
        const Rect bounds = referencesPaint ? LocalBounds(contours) : Rect{};
        shape.transform = transform;
        shape.fill = ResolvePaint(style.fill, style.fillOpacity, style.color, bounds, transform);
        shape.fillRule = style.fillRule;
        shape.stroke = ResolvePaint(style.stroke, style.strokeOpacity, style.color, bounds, transform);
        auto width = svg::ParseLength(style.strokeWidth, Diagonal(), dpi_, fontSize_, check_);
        // A width that cannot be read counts as 1; one of zero or less turns the stroke off,
        // whatever its paint.
        shape.strokeWidth = static_cast<float>(width ? *width : 1.0);
        if (shape.strokeWidth <= 0) shape.stroke.kind = Paint::Kind::None;
        shape.lineJoin = style.lineJoin;
        shape.lineCap = style.lineCap;
        shape.miterLimit = style.miterLimit;
        shape.opacity = style.opacity;
        // A copy, as the stack changes as soon as the walk moves on.
        shape.clipPaths = clipStack_;
        // Asked after the stroke paint and the width are settled, so that a shape without a stroke
        // carries no dashes.
        if (shape.stroke.kind != Paint::Kind::None) ResolveDashes(style, shape);
        shape.contours = std::move(contours);
        scene_.shapes.push_back(std::move(shape));
    }

    // stroke-dasharray and stroke-dashoffset: lengths (percentages of the viewport's diagonal)
    // separated by commas or spaces, an odd list repeated; none when a length is negative or
    // all are zero.
    void ResolveDashes(const Style& style, SvgShape& shape) {
        const std::string_view text = Trim(style.dashArray);
        if (text.empty() || text == "none") return;
        std::vector<float> dashes;
        double total = 0;
        size_t pos = 0;
        while (pos < text.size()) {
            // Splits at single separators, so "5, 3" yields "5", an empty item between the comma
            // and the space, and "3"; the empty one is passed over below. When no separator is
            // left, `end` is the text's length and `pos` moves past it, which ends the loop.
            size_t end = text.find_first_of(", \t\n\r", pos);
            if (end == std::string_view::npos) end = text.size();
            const std::string_view item = Trim(text.substr(pos, end - pos));
            pos = end + 1;
            if (item.empty()) continue;
            const auto length = svg::ParseLength(item, Diagonal(), dpi_, fontSize_, check_);
            // One bad item discards the whole list and the stroke stays solid; the shape is not
            // touched until the list is complete.
            if (!length || *length < 0) return;
            dashes.push_back(static_cast<float>(*length));
            total += *length;
        }
        if (dashes.empty() || !(total > 0)) return;
        if (dashes.size() % 2) dashes.insert(dashes.end(), dashes.begin(), dashes.end());
        shape.dashArray = std::move(dashes);
        // An unreadable offset leaves the shape's default in place.
        if (auto offset = svg::ParseLength(Trim(style.dashOffset), Diagonal(), dpi_, fontSize_, check_))
            shape.dashOffset = static_cast<float>(*offset);
    }

    // Reads the clip path `value` refers to (url(#id)) for `node`, whose user space `transform`
    // maps to drawing units, and pushes it; an unknown reference clips nothing away.
    void PushClipPath(std::string_view value, const pugi::xml_node& node, std::string_view name,
                      const Affine2D& transform) {
        value = Trim(value);
        if (!value.starts_with("url(")) return;
        const size_t close = value.find(')');
        if (close == std::string_view::npos) return;
        // The 4 is the length of "url(". From url("#c") this takes "#c" with its quotes, which the
        // next step strips, and the id looked up is c.
        std::string_view ref = Trim(value.substr(4, close - 4));
        if (ref.size() >= 2 && (ref.front() == '"' || ref.front() == '\''))
            ref = ref.substr(1, ref.size() - 2);
        if (!ref.starts_with('#')) return;
        const auto it = ids_.find(std::string(ref.substr(1)));
        if (it == ids_.end() || LocalName(it->second) != "clipPath") return;
        const pugi::xml_node clip = it->second;
        // The clip path's own transform acts inside the user space of the element it clips.
        Affine2D base = ElementTransform(Cascade(clip), transform);
        if (std::string_view(clip.attribute("clipPathUnits").as_string()) == "objectBoundingBox") {
            // The element's own box: only shapes have one here.
            if (!IsShapeName(name)) return Skip("clip path on a group's bounding box");
            // The box is in the element's own units, before its transform, which `base` already
            // contains.
            const Rect box = LocalBounds(ShapeContours(node, name));
            if (box.width <= 0 || box.height <= 0) {
                // An empty clip path is not the same as none: returning without a push would leave
                // the element unclipped.
                clipStack_.push_back({});  // an empty box: nothing is drawn
                return;
            }
            // Maps the unit square onto the box. For a box at (10, 20) of 100 by 50, the point
            // (0.5, 0.5) lands on (60, 45).
            base = Compose(base, Affine2D{{box.width, 0, 0, box.height, box.x, box.y}});
        }
        ClipPath path;
        Style clipStyle;  // clip-rule comes from the clip path, not from the element it clips
        ApplyInherited(Cascade(clip), clipStyle);
        for (pugi::xml_node child : clip.children()) {
            if (child.type() != pugi::node_element) continue;
            pugi::xml_node shapeNode = child;
            Affine2D placed = base;
            // A `use` is followed for one step: its target has to be a basic shape itself, and a
            // group or another `use` is passed over by the name check below.
            if (LocalName(child) == "use") {
                const auto target = ids_.find(std::string(Href(child)));
                if (target == ids_.end()) continue;
                shapeNode = target->second;
                placed = Compose(ElementTransform(Cascade(child), base),
                                 Affine2D::Translation(static_cast<float>(Length(child, "x", viewportW_)),
                                                       static_cast<float>(Length(child, "y", viewportH_))));
            }
            const std::string_view shapeName = LocalName(shapeNode);
            if (!IsShapeName(shapeName)) continue;
            const Declarations decls = Cascade(shapeNode);
            if (decls[Prop::Display] == "none") continue;
            Style shapeStyle = clipStyle;
            ApplyInherited(decls, shapeStyle);
            if (!shapeStyle.visible) continue;
            ClipShape shape;
            shape.contours = ShapeContours(shapeNode, shapeName);
            shape.transform = ElementTransform(decls, placed);
            shape.clipRule = shapeStyle.clipRule;
            if (!shape.contours.empty()) path.shapes.push_back(std::move(shape));
        }
        // Pushed even if no shape was gathered; like the empty box above, it then leaves nothing
        // to draw.
        clipStack_.push_back(std::move(path));
    }

    // Turns a declared fill or stroke into the scene's paint. `bounds` and `transform` matter for
    // gradients only; for anything but a url the caller passes an empty box unless the shape's
    // other paint needs one.
    Paint ResolvePaint(const DeclaredPaint& declared, float opacity, const Color& currentColor,
                       const Rect& bounds, const Affine2D& transform) {
        Paint paint;
        auto solid = [&](Color c) {
            paint.kind = Paint::Kind::Solid;
            paint.color = c;
            paint.color.a *= opacity;
        };
        switch (declared.kind) {
            case DeclaredPaint::Kind::None:
                return paint;
            case DeclaredPaint::Kind::Color:
                solid(declared.color);
                return paint;
            case DeclaredPaint::Kind::CurrentColor:
                solid(currentColor);
                return paint;
            case DeclaredPaint::Kind::Url:
                break;
        }
        auto it = ids_.find(declared.url);
        // An unknown id gives an empty name, which goes quietly to the fallback colour; an element
        // that is no gradient, such as a pattern, is reported first and then treated the same way.
        const std::string_view kind = it == ids_.end() ? std::string_view{} : LocalName(it->second);
        if (kind == "linearGradient" || kind == "radialGradient") {
            bool noStops = false;
            auto gradient = BuildGradient(it->second, bounds, transform, noStops);
            if (gradient) {
                paint.kind = Paint::Kind::Gradient;
                paint.gradient = std::move(*gradient);
                // The opacity is kept beside the stops instead of being multiplied into them, as a
                // solid colour's is into its alpha.
                paint.gradient.opacity = opacity;
            }
            // A gradient without stops paints the fallback colour, if the paint names one.
            if (!noStops) return paint;
        } else if (!kind.empty()) {
            Skip(std::string(kind) + " paint");
        }
        if (declared.fallbackKind == DeclaredPaint::Kind::Color)
            solid(declared.fallback);
        else if (declared.fallbackKind == DeclaredPaint::Kind::CurrentColor)
            solid(currentColor);
        return paint;
    }

    // Builds a gradient paint; nothing when it paints nothing (no stops: `noStops` set, or an
    // empty bounding box).
    std::optional<GradientFill> BuildGradient(const pugi::xml_node& gradientNode, const Rect& bounds,
                                              const Affine2D& shapeTransform, bool& noStops) {
        // The gradient followed by those it links to through href, nearest first. An attribute
        // missing on one is looked for on the next, so a gradient holding just an href and its own
        // x1 takes the rest from its target. The walk ends at a link to something else or to a
        // gradient already in the chain.
        std::vector<pugi::xml_node> chain{gradientNode};
        for (int i = 0; i < kMaxHrefChain; ++i) {
            auto it = ids_.find(std::string(Href(chain.back())));
            if (it == ids_.end()) break;
            const std::string_view kind = LocalName(it->second);
            if (kind != "linearGradient" && kind != "radialGradient") break;
            if (std::find(chain.begin(), chain.end(), it->second) != chain.end()) break;
            chain.push_back(it->second);
        }
        // The geometry (x1 .. y2, cx .. fr) comes only from gradients of the same kind.
        const std::string_view ownKind = LocalName(gradientNode);
        auto attr = [&](const char* name, bool geometry = false) -> const char* {
            for (const auto& n : chain)
                if (!geometry || LocalName(n) == ownKind)
                    if (const char* v = n.attribute(name).as_string(nullptr)) return v;
            return nullptr;
        };
        GradientFill g;
        g.kind = LocalName(gradientNode) == "radialGradient" ? GradientKind::Radial : GradientKind::Linear;
        if (const char* spread = attr("spreadMethod")) {
            if (std::string_view(spread) == "reflect")
                g.spread = GradientSpread::Reflect;
            else if (std::string_view(spread) == "repeat")
                g.spread = GradientSpread::Repeat;
        }
        // Stops are taken as a whole from the first gradient in the chain that has some; lists are
        // not merged.
        for (const auto& n : chain) {
            if (!n.child("stop") && !n.child("svg:stop")) continue;
            float last = 0.0f;
            for (pugi::xml_node stop : n.children()) {
                if (LocalName(stop) != "stop") continue;
                const Declarations d = Cascade(stop);
                GradientStop s;
                // Offsets may not run backwards: 0.5 followed by 0.3 is read as 0.5 twice, a hard
                // edge. A missing or unreadable offset counts as 0 and is raised in the same way.
                s.offset = std::max(
                    last, svg::ParseUnitInterval(stop.attribute("offset").as_string("0")).value_or(0.0f));
                last = s.offset;
                s.color = Color::Black();
                if (d[Prop::StopColor]) {
                    // currentColor: the stop's `color`, inherited from its own ancestors.
                    const Color current = EqualsIgnoreCase(*d[Prop::StopColor], "currentColor")
                                              ? InheritedColor(stop, d)
                                              : Color::Black();
                    if (auto c = svg::ParseColor(*d[Prop::StopColor], current)) s.color = *c;
                }
                // Multiplies the colour's own alpha: a half transparent colour with a stop-opacity
                // of 0.5 ends at 0.25.
                if (d[Prop::StopOpacity])
                    if (auto o = svg::ParseUnitInterval(*d[Prop::StopOpacity])) s.color.a *= *o;
                g.stops.push_back(s);
            }
            break;
        }
        if (g.stops.empty()) {
            noStops = true;
            return std::nullopt;
        }

        const bool userSpace =
            attr("gradientUnits") && std::string_view(attr("gradientUnits")) == "userSpaceOnUse";
        // A box without width or height cannot be mapped onto, as with a horizontal line.
        // `noStops` stays false, so ResolvePaint returns without trying the fallback colour.
        if (!userSpace && (bounds.width <= 0 || bounds.height <= 0)) return std::nullopt;
        // In bounding box units the base is 1, so "50%" and "0.5" mean the same fraction of the
        // box; the transform set at the end stretches it to size.
        const double bw = userSpace ? viewportW_ : 1.0, bh = userSpace ? viewportH_ : 1.0;
        const double bd = userSpace ? Diagonal() : 1.0;
        auto coord = [&](const char* name, double base, const char* fallback) {
            const char* v = attr(name, true);
            auto len = svg::ParseLength(v ? v : fallback, base, dpi_, fontSize_, check_);
            // An unreadable value takes the default. The result is then used without a test, so
            // `fallback` has to be a length that parses.
            if (!len) len = svg::ParseLength(fallback, base, dpi_, fontSize_, check_);
            return static_cast<float>(*len);
        };
        if (g.kind == GradientKind::Linear) {
            g.start = {coord("x1", bw, "0%"), coord("y1", bh, "0%")};
            g.end = {coord("x2", bw, "100%"), coord("y2", bh, "0%")};
        } else {
            g.center = {coord("cx", bw, "50%"), coord("cy", bh, "50%")};
            g.radius = coord("r", bd, "50%");
            // A missing fx or fy follows the centre, each on its own: with cx at 30% and no fx the
            // focus is at 30% too, not at the 50% that stands in for an unreadable value.
            g.focus = {attr("fx", true) ? coord("fx", bw, "50%") : g.center.x,
                       attr("fy", true) ? coord("fy", bh, "50%") : g.center.y};
            // Comes last, as it needs the centre, radius and focus and rewrites the stops'
            // offsets.
            FitFocalCircle(g, coord("fr", bd, "0%"));
        }
        Affine2D t = shapeTransform;
        // A point of the gradient goes through the gradientTransform first, then from the unit
        // square to the bounding box, then through the shape's transform. Changing the order would
        // apply the gradientTransform in the wrong units.
        if (!userSpace) t = Compose(t, Affine2D{{bounds.width, 0, 0, bounds.height, bounds.x, bounds.y}});
        if (const char* gt = attr("gradientTransform"))
            if (auto m = svg::ParseTransform(gt, check_)) t = Compose(t, *m);
        g.transform = t;
        return g;
    }

    // The `color` of an element as it inherits it from its own ancestors (`own`: its declarations).
    Color InheritedColor(const pugi::xml_node& node, const Declarations& own) const {
        std::vector<pugi::xml_node> line;
        for (pugi::xml_node up = node.parent(); up && up.type() == pugi::node_element; up = up.parent())
            line.push_back(up);
        Color color = Color::Black();
        auto apply = [&color](const Declarations& d) {
            if (const auto& v = d[Prop::Color]; v && !IsInherit(v))
                if (auto c = svg::ParseColor(*v, color)) color = *c;
        };
        // Collected from the parent upwards, applied from the root downwards, so that a nearer
        // ancestor overrides a farther one and currentColor refers to the value above it.
        for (auto it = line.rbegin(); it != line.rend(); ++it) apply(Cascade(*it));
        apply(own);
        return color;
    }

    double dpi_;
    float unitScale_;
    // In user units, the base of percentages. Import sets it from the root, and VisitViewport
    // replaces it while a nested viewport is drawn.
    double viewportW_ = 100, viewportH_ = 100;
    double fontSize_ = 16;  // px, of the element being visited
    // Owns the tree. The nodes held in `ids_` and `useStack_`, and the names and links viewed as
    // string_view, are handles into it.
    pugi::xml_document doc_;
    std::unordered_map<std::string, pugi::xml_node> ids_;
    svg::StyleSheet sheet_;
    std::map<std::string, int> skipped_;
    std::vector<pugi::xml_node> useStack_;
    std::vector<ClipPath> clipStack_;  // the clip paths of the element being visited and its ancestors
    std::string error_;
    svg::NumberCheck check_;
    SvgScene scene_;
    // Segments of the shapes drawn so far; a target drawn through several `use` elements counts
    // once for each.
    size_t segments_ = 0;
    size_t visits_ = 0;
};

}  // namespace

// The entry point. Failures come back as a result with its error set, and a standard exception
// thrown on the way, such as running out of memory, is turned into one too.
SvgImportResult ImportSvg(std::string_view svgText, const SvgImportSettings& settings) {
    try {
        // `storage` has to outlive the import, since the text passed to Run may be a view into it.
        std::string storage, error;
        const std::optional<std::string_view> text =
            svg::DocumentText(svgText, settings.maxDocumentBytes, storage, error);
        if (!text) {
            SvgImportResult result;
            result.error = error;
            return result;
        }
        // A new Importer for each call, so nothing carries over from one drawing to the next.
        return Importer(settings).Run(*text);
    } catch (const std::exception& e) {
        SvgImportResult result;
        result.error = std::string("SVG import failed: ") + e.what();
        return result;
    }
}

}  // namespace hueleaf
