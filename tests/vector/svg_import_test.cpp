// The importer on whole documents: the cascade, references, editors' files and bad input.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/log.h"
#include "vector/vector.h"

namespace hueleaf {
namespace {

// Wraps a body in an SVG root that declares both the default and the xlink namespace, so bodies
// may write href or xlink:href. The default 100 by 100 viewBox also serves as the viewport for
// percentages, and several expected numbers below depend on it.
std::string Svg(const std::string& body, const std::string& rootAttributes = "viewBox=\"0 0 100 100\"") {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" " +
           rootAttributes + ">" + body + "</svg>";
}

// Uses EXPECT because ASSERT does not compile in a function that returns a value. After a failed
// import the caller still gets a scene, so tests check the number of shapes before they index into
// it.
SvgScene ImportOk(const std::string& text) {
    SvgImportResult r = ImportSvg(text);
    EXPECT_TRUE(r.ok) << r.error;
    // The scene is a member of a local variable, which is not moved implicitly on return, so the
    // move is written out to avoid a copy.
    return std::move(r.scene);
}

// The tolerance of 0.001 absorbs float rounding but is smaller than one 8-bit step, 1/255 or about
// 0.0039, so a channel that is off by one still fails.
void ExpectColor(const Color& actual, const Color& expected) {
    EXPECT_NEAR(actual.r, expected.r, 1e-3);
    EXPECT_NEAR(actual.g, expected.g, 1e-3);
    EXPECT_NEAR(actual.b, expected.b, 1e-3);
    EXPECT_NEAR(actual.a, expected.a, 1e-3);
}

TEST(VectorCss, CascadeOrderAndInheritance) {
    // Presentation attribute < type < class < id < style attribute; groups pass inherited values.
    const SvgScene scene = ImportOk(Svg(R"svg(
        <style>
          rect { fill: #111111 }
          .warm, .hot { fill: #ff0000 }
          rect.hot { fill: #ff8800 }
          #chosen { fill: #00ff00 }
          circle { stroke: blue; stroke-width: 3 }
        </style>
        <rect id="a" fill="#0000ff" width="1" height="1"/>
        <rect id="b" class="warm" fill="#0000ff" width="1" height="1"/>
        <rect id="c" class="warm hot" width="1" height="1"/>
        <rect id="chosen" class="hot" style="stroke:#000" width="1" height="1"/>
        <rect id="e" class="hot" style="fill: #123456 !important" width="1" height="1"/>
        <g fill="#abcdef" fill-opacity="0.5" stroke-linejoin="bevel">
          <path id="f" d="M0 0L1 0L1 1Z"/>
          <g><circle id="g" r="1" fill="inherit"/></g>
        </g>
        <circle id="h" r="1" style="fill:none;stroke-width:2"/>
    )svg"));
    // Shapes come out in document order, so indexes 0 to 7 stand for a, b, c, chosen, e, f, g and
    // h. Adding a shape in the middle of the body shifts the indexes used below.
    ASSERT_EQ(scene.shapes.size(), 8u);
    auto fill = [&](size_t i) { return scene.shapes[i].fill.color; };
    ExpectColor(fill(0), {0x11 / 255.0f, 0x11 / 255.0f, 0x11 / 255.0f, 1});  // the sheet beats the attribute
    ExpectColor(fill(1), {1, 0, 0, 1});
    // Both .hot and rect.hot match this rect. The latter counts a type as well as a class, so its
    // #ff8800 wins over #ff0000.
    ExpectColor(fill(2), {1, 0x88 / 255.0f, 0, 1});  // a weightier selector
    ExpectColor(fill(3), {0, 1, 0, 1});              // id selector
    // Properties cascade one by one: the stroke comes from the style attribute while the fill
    // comes from the id rule.
    EXPECT_EQ(scene.shapes[3].stroke.kind, Paint::Kind::Solid);
    ExpectColor(fill(4), {0x12 / 255.0f, 0x34 / 255.0f, 0x56 / 255.0f, 1});  // style attribute last
    // The group's fill-opacity of 0.5 ends up in the alpha of the solid colour, unlike the opacity
    // property, which stays a separate field on the shape.
    ExpectColor(fill(5), {0xab / 255.0f, 0xcd / 255.0f, 0xef / 255.0f, 0.5f});
    EXPECT_EQ(scene.shapes[5].lineJoin, LineJoin::Bevel);
    // fill="inherit" reaches through the inner group, which sets nothing, to the outer one. The
    // stroke of the same circle comes from the type rule in the sheet.
    ExpectColor(fill(6), {0xab / 255.0f, 0xcd / 255.0f, 0xef / 255.0f, 0.5f});
    EXPECT_EQ(scene.shapes[6].stroke.kind, Paint::Kind::Solid);
    EXPECT_FLOAT_EQ(scene.shapes[6].strokeWidth, 3.0f);
    EXPECT_EQ(scene.shapes[7].fill.kind, Paint::Kind::None);
    EXPECT_FLOAT_EQ(scene.shapes[7].strokeWidth, 2.0f);
}

TEST(VectorCss, SelectorsSpecificityImportanceCommentsAndTransforms) {
    // Each case: a sheet, a body with one shape id="t" among others, the colour it is filled with
    // and where its transform puts the point (1, 0).
    struct Case {
        const char* name;
        const char* sheet;
        const char* body;
        Color fill;
        // The default is the untransformed point, so a case that leaves it out also checks that
        // its shape has no transform.
        Vector2 one{1, 0};
    };
    // The variable green is full green, which CSS calls "lime"; the CSS keyword "green" is a
    // darker colour. Black is the initial fill and means that no rule matched.
    const Color red{1, 0, 0, 1}, green{0, 1, 0, 1}, black = Color::Black();
    // In the backtracking case the rect's nearest g is g.b, whose parent is a plain g and not g.a,
    // so matching must go on to the next g outwards. In the prefix, suffix and part case the
    // neighbour region-7 meets all three tests, but the shape that is looked at is t, which stays
    // black. For the transforms, rotate(90deg) takes (1, 0) to (0, 1) and the translation then
    // gives (10, 6); with the group, scale(2) gives (2, 0) and the group's shift gives (5, 0).
    const Case cases[] = {
        {"descendant", "g.map path { fill: red }",
         R"s(<g class="map"><g><path id="t" d="M0 0H1V1Z"/></g></g><path d="M0 0H1V1Z" fill="lime"/>)s", red},
        {"not a descendant", "g.map path { fill: red }", R"s(<g class="map"/><path id="t" d="M0 0H1V1Z"/>)s",
         black},
        {"child", "g > rect { fill: red }", R"s(<g><rect id="t" width="1" height="1"/></g>)s", red},
        {"grandchild is no child", "svg > g > rect { fill: red }",
         R"s(<g><g><rect id="t" width="1" height="1"/></g></g>)s", black},
        {"child and descendant backtrack", "g.a > g rect { fill: red }",
         R"s(<g class="a"><g><g class="b"><rect id="t" width="1" height="1"/></g></g></g>)s", red},
        {"attribute present", "[data-region] { fill: red }",
         R"s(<rect id="t" data-region="" width="1" height="1"/>)s", red},
        {"attribute equals, quoted",
         "rect[data-kind=\"sea\"] { fill: red } rect[data-kind='land'] { fill: lime }",
         R"s(<rect id="t" data-kind="sea" width="1" height="1"/>)s", red},
        {"attribute word", "[data-tags~=coast] { fill: red }",
         R"s(<rect id="t" data-tags="north coast" width="1" height="1"/>)s", red},
        {"attribute prefix, suffix, part", "[id^=reg][id$=-7][id*=on] { fill: red }",
         R"s(<rect id="t" width="1" height="1"/><rect id="region-7" width="1" height="1"/>)s", black},
        {"attribute prefix matches", "[id^=t] { fill: red }", R"s(<rect id="t" width="1" height="1"/>)s",
         red},
        {"attribute dash", "[lang|=en] { fill: red }",
         R"s(<rect id="t" lang="en-GB" width="1" height="1"/>)s", red},
        {"id beats later classes", "#t { fill: lime } .c.d { fill: red }",
         R"s(<rect id="t" class="c d" width="1" height="1"/>)s", green},
        {"two types beat one, whatever the order", "g rect { fill: lime } rect { fill: red }",
         R"s(<g><rect id="t" width="1" height="1"/></g>)s", green},
        {"same weight: the later rule", ".c { fill: red } .d { fill: lime }",
         R"s(<rect id="t" class="c d" width="1" height="1"/>)s", green},
        {"an attribute weighs as a class", "[width] { fill: red } rect { fill: lime }",
         R"s(<rect id="t" width="1" height="1"/>)s", red},
        {"!important in the sheet beats the style attribute", "rect { fill: red !important }",
         R"s(<rect id="t" style="fill: lime" width="1" height="1"/>)s", red},
        {"!important beats a weightier rule", "rect { fill: red ! important } #t { fill: lime }",
         R"s(<rect id="t" width="1" height="1"/>)s", red},
        {"the style attribute's !important beats the sheet's", "#t { fill: red !important }",
         R"s(<rect id="t" style="fill: lime !important" width="1" height="1"/>)s", green},
        {"comments inside style", "",
         R"s(<rect id="t" style="fill: /* not blue */ red; /* fill: lime; */ stroke: none" width="1" height="1"/>)s",
         red},
        {"comments in the sheet", "/* rect { fill: lime } */ rect /* the shape */ { fill: /* ! */ red }",
         R"s(<rect id="t" width="1" height="1"/>)s", red},
        {"unsupported selectors leave the rest",
         "rect:hover { fill: lime } rect + rect { fill: lime } rect { fill: red }",
         R"s(<rect width="1" height="1"/><rect id="t" width="1" height="1"/>)s", red},
        {"transform in style",
         "",
         R"s(<rect id="t" style="transform: translate(10px, 5px) rotate(90deg)" width="1" height="1"/>)s",
         black,
         {10, 6}},
        {"transform in the sheet beats the attribute",
         ".moved { transform: scale(2) }",
         R"s(<rect id="t" class="moved" transform="translate(50 50)" width="1" height="1"/>)s",
         black,
         {2, 0}},
        {"transform none",
         "rect { transform: none }",
         R"s(<rect id="t" transform="translate(50 50)" width="1" height="1"/>)s",
         black,
         {1, 0}},
        {"transforms compose with the group's",
         "g { transform: translate(3px, 0) }",
         R"s(<g><rect id="t" transform="scale(2)" width="1" height="1"/></g>)s",
         black,
         {5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case with an empty sheet still gets a style element, so an empty sheet must import
        // without trouble too.
        const SvgScene scene = ImportOk(Svg(std::string("<style>") + c.sheet + "</style>" + c.body));
        // Bodies may hold other shapes before or after the one under test, so it is found by id
        // and not by index. The pointer refers into the scene, which lives until the end of this
        // round.
        const SvgShape* t = nullptr;
        for (const SvgShape& shape : scene.shapes)
            if (shape.id == "t") t = &shape;
        // A missing shape ends the whole test, not just this case, because ASSERT returns from the
        // test function and the pointer is dereferenced next.
        ASSERT_NE(t, nullptr);
        ExpectColor(t->fill.color, c.fill);
        // Results are compared with a tolerance because the sine and cosine of 90 degrees are not
        // exact in floating point.
        const Vector2 one = t->transform.Apply({1, 0});
        EXPECT_NEAR(one.x, c.one.x, 1e-4);
        EXPECT_NEAR(one.y, c.one.y, 1e-4);
    }
}

TEST(VectorCss, DefaultsCurrentColorVisibilityAndDisplay) {
    const SvgScene scene = ImportOk(Svg(R"svg(
        <rect id="plain" width="1" height="1"/>
        <g color="#00ff00"><rect id="current" fill="currentColor" stroke="currentColor" width="1" height="1"/></g>
        <rect id="gone" display="none" width="1" height="1"/>
        <g style="display:none"><rect id="gone2" width="1" height="1"/></g>
        <g visibility="hidden">
          <rect id="hidden" width="1" height="1"/>
          <rect id="shown" visibility="visible" width="1" height="1"/>
        </g>
        <rect id="faded" opacity="0.5" fill-rule="evenodd" width="1" height="1"/>
    )svg"));
    // Six rects and one more are written, four remain. display="none" removes an element with all
    // that it contains, whereas visibility is inherited and can be turned back on by a child,
    // which is why "shown" survives inside the hidden group.
    ASSERT_EQ(scene.shapes.size(), 4u);
    EXPECT_EQ(scene.shapes[0].id, "plain");
    ExpectColor(scene.shapes[0].fill.color, Color::Black());  // the initial fill is black
    EXPECT_EQ(scene.shapes[0].stroke.kind, Paint::Kind::None);
    // currentColor takes the color property inherited from the group, for the fill and for the
    // stroke alike.
    ExpectColor(scene.shapes[1].fill.color, {0, 1, 0, 1});
    ExpectColor(scene.shapes[1].stroke.color, {0, 1, 0, 1});
    EXPECT_EQ(scene.shapes[2].id, "shown");
    EXPECT_EQ(scene.shapes[3].id, "faded");
    EXPECT_FLOAT_EQ(scene.shapes[3].opacity, 0.5f);
    ExpectColor(scene.shapes[3].fill.color, Color::Black());  // node opacity is not folded in
    EXPECT_EQ(scene.shapes[3].fillRule, FillRule::EvenOdd);
}

TEST(VectorGradients, FirstStopsThroughReferences) {
    const SvgScene scene = ImportOk(Svg(R"svg(
        <defs>
          <linearGradient id="base">
            <stop offset="0" stop-color="#ff0000" stop-opacity="0.5"/>
            <stop offset="50%" style="stop-color:#00ff00"/>
            <stop offset="0.2" stop-color="#0000ff"/>
          </linearGradient>
          <linearGradient id="ref" xlink:href="#base" x1="0" x2="0" y2="1" spreadMethod="reflect"/>
          <radialGradient id="rad" href="#ref" cx="10" cy="10" r="5" fx="100" gradientUnits="userSpaceOnUse"/>
          <linearGradient id="empty"/>
          <linearGradient id="loop1" xlink:href="#loop2"/>
          <linearGradient id="loop2" xlink:href="#loop1"><stop offset="0" stop-color="#fff"/></linearGradient>
        </defs>
        <rect id="a" fill="url(#ref)" fill-opacity="0.8" x="10" y="20" width="30" height="40"/>
        <rect id="b" style="fill:url('#rad')" width="1" height="1"/>
        <rect id="c" fill="url(#empty)" width="1" height="1"/>
        <rect id="d" fill="url(#missing) #00ffff" width="1" height="1"/>
        <rect id="e" fill="url(#loop1)" width="1" height="1"/>
    )svg"));
    // The shapes are a to e in order, each filled through a different kind of reference: a linked
    // gradient, a chain of two links, a gradient without stops, a missing target with a fallback,
    // and a cycle.
    ASSERT_EQ(scene.shapes.size(), 5u);
    const SvgShape& a = scene.shapes[0];
    ASSERT_EQ(a.fill.kind, Paint::Kind::Gradient);
    const GradientFill& g = a.fill.gradient;
    ASSERT_EQ(g.stops.size(), 3u);
    // The stop's own opacity of 0.5 is part of its colour. The shape's fill-opacity is kept apart
    // in the gradient's opacity, so the two are multiplied only when a colour is sampled.
    ExpectColor(g.FirstStopColor(), {1, 0, 0, 0.5f});
    // The third stop asks for 0.2 but follows one at 50%, so it is raised to 0.5.
    EXPECT_FLOAT_EQ(g.stops[2].offset, 0.5f);  // offsets never decrease
    EXPECT_EQ(g.spread, GradientSpread::Reflect);
    EXPECT_FLOAT_EQ(g.opacity, 0.8f);
    // objectBoundingBox: the unit square maps onto the rect.
    const Vector2 corner = g.transform.Apply({1, 1});
    // The rect starts at (10, 20) and measures 30 by 40, so the unit corner (1, 1) lands on (10 +
    // 30, 20 + 40) = (40, 60).
    EXPECT_NEAR(corner.x, 40.0f, 1e-3);
    EXPECT_NEAR(corner.y, 60.0f, 1e-3);
    // The gradient runs from y1="0" to y2="1" with x fixed, so the top edge at y = 20 is its start
    // whatever x is. The alpha is 0.5 from the stop times 0.8 from the fill, which is 0.4.
    ExpectColor(g.ColorAt({25, 20}), {1, 0, 0, 0.4f});  // top edge: the first stop, times 0.8

    const SvgShape& b = scene.shapes[1];
    ASSERT_EQ(b.fill.kind, Paint::Kind::Gradient);
    EXPECT_EQ(b.fill.gradient.kind, GradientKind::Radial);
    EXPECT_EQ(b.fill.gradient.stops.size(), 3u);  // inherited through two links
    EXPECT_FLOAT_EQ(b.fill.gradient.radius, 5.0f);
    // The focus is given at x = 100, far outside the circle of radius 5 around (10, 10), so it is
    // pulled back to a distance of exactly one radius.
    EXPECT_NEAR(Vector2::Distance(b.fill.gradient.focus, b.fill.gradient.center), 5.0f, 1e-4);  // onto it

    EXPECT_EQ(scene.shapes[2].fill.kind, Paint::Kind::None);   // no stops: paints nothing
    ASSERT_EQ(scene.shapes[3].fill.kind, Paint::Kind::Solid);  // fallback colour
    ExpectColor(scene.shapes[3].fill.color, {0, 1, 1, 1});
    // loop1 has no stops and takes the white one from loop2. The link from there back to loop1
    // must end the walk without losing the stop already found.
    ASSERT_EQ(scene.shapes[4].fill.kind, Paint::Kind::Gradient);  // the href cycle is cut
}

TEST(VectorGradients, LinksSharePaintButNotTheGeometryOfAnotherKind) {
    // The stray attributes are bait: x2 and y2 mean nothing on a radial gradient, nor does cx on a
    // linear one. They must not leak through a link into a gradient of the other kind, where they
    // would have a meaning.
    const SvgScene scene = ImportOk(Svg(R"svg(
        <defs>
          <radialGradient id="round" cx="0.2" r="0.3" fr="0.1" gradientUnits="userSpaceOnUse" x2="0" y2="1">
            <stop offset="0" stop-color="#ff0000"/><stop offset="1" stop-color="#0000ff"/>
          </radialGradient>
          <linearGradient id="line" href="#round"/>
          <linearGradient id="flat" x1="0" y1="0" x2="1" y2="1" cx="0.9"/>
          <radialGradient id="ball" href="#flat"><stop offset="0" stop-color="#fff"/></radialGradient>
          <linearGradient id="none"/>
        </defs>
        <rect fill="url(#line)" width="10" height="10"/>
        <rect fill="url(#ball)" width="10" height="10"/>
        <rect fill="url(#none) #00ff00" width="10" height="10"/>
        <rect fill="url(#none) currentColor" color="#0000ff" width="10" height="10"/>
    )svg"));
    ASSERT_EQ(scene.shapes.size(), 4u);
    // The linear gradient takes the radial one's stops and units, not its x2 / y2.
    const GradientFill& line = scene.shapes[0].fill.gradient;
    // The stops are inherited, since the linear gradient defines none of its own.
    ASSERT_EQ(line.stops.size(), 2u);
    // The end point checked next shows two things at once. The default x2 of 100% becomes 100 only
    // because the user space units were inherited, and had the stray x2 and y2 been taken as well,
    // the end would be (0, 1).
    EXPECT_EQ(line.start, (Vector2{0, 0}));
    EXPECT_EQ(line.end, (Vector2{100, 0}));  // 100% of the viewport in user space
    // The radial one takes no cx from the linear one.
    EXPECT_EQ(scene.shapes[1].fill.gradient.center, (Vector2{0.5f, 0.5f}));
    // No stops: the paint's fallback colour.
    ASSERT_EQ(scene.shapes[2].fill.kind, Paint::Kind::Solid);
    ExpectColor(scene.shapes[2].fill.color, {0, 1, 0, 1});
    // currentColor as a fallback is resolved on the shape that is painted, here with the rect's
    // own blue.
    ExpectColor(scene.shapes[3].fill.color, {0, 0, 1, 1});
}

TEST(VectorGradients, FocalRadiusAndAFocusOnTheEdgePaintAsTheirCones) {
    // Gradient space is user space: points are sampled straight in drawing units.
    auto gradient = [](const std::string& attributes) {
        // Builds a gradient with a fixed centre (50, 50) and radius 40, running from red to blue,
        // so that the calls below differ only in the focal attributes.
        const SvgScene scene = ImportOk(
            Svg("<radialGradient id=\"g\" gradientUnits=\"userSpaceOnUse\" cx=\"50\" cy=\"50\" r=\"40\" " +
                attributes +
                "><stop offset=\"0\" stop-color=\"#ff0000\"/><stop offset=\"1\" stop-color=\"#0000ff\"/>"
                "</radialGradient><rect fill=\"url(#g)\" width=\"100\" height=\"100\"/>"));
        EXPECT_EQ(scene.shapes.size(), 1u);
        // The gradient is returned by value because the scene ends with this call. An empty scene
        // gives a default gradient, so the colour checks fail instead of reading past the end.
        return scene.shapes.empty() ? GradientFill{} : scene.shapes[0].fill.gradient;
    };
    // fr="20": red out to 20 from the centre, then blue at 40.
    const GradientFill ring = gradient("fr=\"20\"");
    // With no fx or fy the focus is the centre, and colour depends on the distance alone. At x =
    // 65 the distance is 15, inside the focal circle, hence red. At x = 80 it is 30, and (30 - 20)
    // / (40 - 20) = 0.5. At x = 95 it is 45, beyond the radius, where the last stop continues.
    ExpectColor(ring.ColorAt({50, 50}), {1, 0, 0, 1});
    ExpectColor(ring.ColorAt({65, 50}), {1, 0, 0, 1});
    ExpectColor(ring.ColorAt({80, 50}), {0.5f, 0, 0.5f, 1});
    ExpectColor(ring.ColorAt({95, 50}), {0, 0, 1, 1});
    // The focus on the left edge: the gradient runs rightwards from it; behind it nothing paints.
    const GradientFill edge = gradient("fx=\"10\" fy=\"50\"");
    // The circle for offset t has its centre at 10 + 40t and radius 40t, so it reaches right to 10
    // + 80t: x = 18 gives 0.1, 50 gives 0.5 and 90 gives 1.
    ExpectColor(edge.ColorAt({18, 50}), {0.9f, 0, 0.1f, 1});
    ExpectColor(edge.ColorAt({50, 50}), {0.5f, 0, 0.5f, 1});
    ExpectColor(edge.ColorAt({90, 50}), {0, 0, 1, 1});
    // All of those circles touch x = 10 and extend only to the right of it. No circle covers a
    // point with x = 5, so the result is fully transparent and not the colour of an end stop.
    EXPECT_EQ(edge.ColorAt({5, 50}).a, 0.0f);
    EXPECT_EQ(edge.ColorAt({5, 10}).a, 0.0f);
    // A focus beyond the edge moves onto it and paints the same.
    const GradientFill beyond = gradient("fx=\"-30\" fy=\"50\"");
    // The focus moves towards the centre until it meets the circle: 50 - 40 = 10, the same focus
    // as in the edge case.
    EXPECT_NEAR(beyond.focus.x, 10.0f, 1e-3);
    ExpectColor(beyond.ColorAt({50, 50}), {0.5f, 0, 0.5f, 1});
    EXPECT_EQ(beyond.ColorAt({5, 50}).a, 0.0f);
}

TEST(VectorGradients, CurrentColorStopsTakeTheColorOfTheGradientsAncestors) {
    const SvgScene scene = ImportOk(Svg(R"svg(
        <defs color="#00ff00">
          <linearGradient id="a"><stop offset="0" stop-color="currentColor"/></linearGradient>
          <linearGradient id="b" style="color: #0000ff"><stop offset="0" stop-color="currentColor"/></linearGradient>
          <linearGradient id="c"><stop offset="0" color="#ff0000" stop-color="currentColor"/></linearGradient>
        </defs>
        <g color="#ffff00">
          <rect fill="url(#a)" width="1" height="1"/>
          <rect fill="url(#b)" width="1" height="1"/>
          <rect fill="url(#c)" width="1" height="1"/>
        </g>
    )svg"));
    // The three gradients set color at different levels: on the surrounding defs, on the gradient
    // itself, and on the stop. The nearest one wins, and the yellow of the group around the rects
    // must not appear in any of them.
    ASSERT_EQ(scene.shapes.size(), 3u);
    ExpectColor(scene.shapes[0].fill.gradient.FirstStopColor(), {0, 1, 0, 1});  // not the shape's yellow
    ExpectColor(scene.shapes[1].fill.gradient.FirstStopColor(), {0, 0, 1, 1});
    ExpectColor(scene.shapes[2].fill.gradient.FirstStopColor(), {1, 0, 0, 1});
}

TEST(VectorImport, ShapesUseAndViewBox) {
    const SvgScene scene = ImportOk(Svg(R"svg(
        <defs><circle id="dot" r="2" fill="red"/><symbol id="sym"><rect width="3" height="3"/></symbol></defs>
        <use xlink:href="#dot" x="10" y="20"/>
        <use href="#sym" transform="translate(5 5)"/>
        <g transform="translate(100,0)"><use xlink:href="#dot"/></g>
        <rect x="1" y="2" width="10" height="20" rx="3"/>
        <ellipse cx="5" cy="5" rx="4" ry="2"/>
        <line x1="0" y1="0" x2="10" y2="10" stroke="black"/>
        <polyline points="0,0 10,0 10,10" fill="none" stroke="black"/>
        <polygon points="0,0 10,0 10,10"/>
        <rect width="0" height="5"/>
        <circle r="-1"/>
        <rect width="40" height="40" rx="auto" ry="15"/>
    )svg",
                                        "width=\"200\" height=\"100\" viewBox=\"10 20 400 200\""));
    // Nine shapes remain because the zero-width rect and the circle with a negative radius draw
    // nothing, and the contents of defs appear only through the use elements.
    ASSERT_EQ(scene.shapes.size(), 9u);
    EXPECT_EQ(scene.viewBox, (Rect{10, 20, 400, 200}));
    // The width attribute is stored beside the viewBox and is not merged with it, so neither value
    // alters the other.
    EXPECT_FLOAT_EQ(scene.width, 200.0f);
    // Gives the place to which a shape's transform moves the point (0, 0). The viewBox offset and
    // the scaling to 200 by 100 are not part of it: the symbol stays at (5, 5) in viewBox units.
    auto origin = [&](size_t i) { return scene.shapes[i].transform.Apply({0, 0}); };
    EXPECT_EQ(origin(0), (Vector2{10, 20}));
    EXPECT_EQ(origin(1), (Vector2{5, 5}));
    // The translation comes from the group around the use, since this use has no x or y of its
    // own.
    EXPECT_EQ(origin(2), (Vector2{100, 0}));
    // The red fill belongs to the circle in defs and travels with it to the place where it is
    // used.
    EXPECT_EQ(scene.shapes[0].fill.kind, Paint::Kind::Solid);
    EXPECT_EQ(scene.shapes[3].contours[0].segments.size(), 8u);  // rounded rect: 4 sides, 4 corners
    EXPECT_FALSE(scene.shapes[5].contours[0].closed);            // line
    EXPECT_FALSE(scene.shapes[6].contours[0].closed);            // polyline
    EXPECT_TRUE(scene.shapes[7].contours[0].closed);             // polygon
    // Eight segments mean that the corners are rounded. A corner radius of zero for rx="auto"
    // would leave a plain rect.
    EXPECT_EQ(scene.shapes[8].contours[0].segments.size(), 8u);  // rx="auto": rounded by ry
}

TEST(VectorImport, SymbolsAndNestedSvgFitTheirViewBoxIntoTheirViewport) {
    // Each case draws one 10 x 10 rect at the viewBox origin; where do its corners land?
    struct Case {
        std::string name, body;
        Vector2 topLeft, bottomRight;
    };
    // Four symbols with the same rect: the default fit, a stretched fit, one that covers the
    // viewport aligned to the left and bottom, and one without a viewBox. They sit in defs, so
    // each case draws only what its use refers to.
    const std::string symbol =
        "<defs><symbol id=\"s\" viewBox=\"0 0 10 10\"><rect width=\"10\" height=\"10\"/></symbol>"
        "<symbol id=\"wide\" viewBox=\"0 0 10 10\" preserveAspectRatio=\"none\">"
        "<rect width=\"10\" height=\"10\"/></symbol>"
        "<symbol id=\"left\" viewBox=\"0 0 10 10\" preserveAspectRatio=\"xMinYMax slice\">"
        "<rect width=\"10\" height=\"10\"/></symbol>"
        "<symbol id=\"plain\"><rect width=\"10\" height=\"10\"/></symbol></defs>";
    // Met and centred: the scale is min(40/10, 20/10) = 2, the drawing is 20 wide, and half of the
    // spare 20 puts it at x = 10. Sliced: the scale is max(4, 2) = 4, the drawing is 40 high, and
    // aligning its bottom with 20 puts its top at -20. With percentages: the viewport is 50 wide
    // for 20 units, a scale of 2.5, and x = 75% of 20 is 15, so the left edge is (15 - 10) * 2.5 =
    // 12.5.
    const Case cases[] = {
        {"symbol scaled by the use's size",
         symbol + "<use href=\"#s\" x=\"5\" y=\"5\" width=\"40\" height=\"40\"/>",
         {5, 5},
         {45, 45}},
        {"symbol met and centred",
         symbol + "<use href=\"#s\" width=\"40\" height=\"20\"/>",
         {10, 0},
         {30, 20}},
        {"symbol stretched", symbol + "<use href=\"#wide\" width=\"40\" height=\"20\"/>", {0, 0}, {40, 20}},
        {"symbol sliced at x min",
         symbol + "<use href=\"#left\" width=\"40\" height=\"20\"/>",
         {0, -20},
         {40, 20}},
        {"symbol without a size fills the viewport", symbol + "<use href=\"#s\"/>", {0, 0}, {100, 100}},
        {"symbol without a viewBox",
         symbol + "<use href=\"#plain\" x=\"3\" width=\"40\" height=\"40\"/>",
         {3, 0},
         {13, 10}},
        {"nested svg",
         "<svg x=\"20\" y=\"10\" width=\"50\" height=\"50\" viewBox=\"0 0 10 10\">"
         "<rect width=\"10\" height=\"10\"/></svg>",
         {20, 10},
         {70, 60}},
        {"nested svg with viewBox offset and percentages",
         "<svg width=\"50%\" height=\"50%\" viewBox=\"10 10 20 20\"><rect x=\"75%\" y=\"75%\" width=\"10\" "
         "height=\"10\"/></svg>",
         {12.5f, 12.5f},
         {37.5f, 37.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sliced case expects a corner outside its viewport. That is right here because
        // clipping is recorded apart from the contours and the transform, which are what this test
        // reads.
        const SvgScene scene = ImportOk(Svg(c.body));
        ASSERT_EQ(scene.shapes.size(), 1u);
        const SvgShape& shape = scene.shapes[0];
        const Contour& contour = shape.contours[0];
        const Vector2 a = shape.transform.Apply(contour.start);
        // A plain rect's contour starts at the top left corner and goes along the top first, so
        // the end of its second segment is the opposite corner. This would not hold for rounded
        // corners, which add segments.
        const Vector2 b = shape.transform.Apply(contour.segments[1].p3);
        EXPECT_NEAR(a.x, c.topLeft.x, 1e-4);
        EXPECT_NEAR(a.y, c.topLeft.y, 1e-4);
        EXPECT_NEAR(b.x, c.bottomRight.x, 1e-4);
        EXPECT_NEAR(b.y, c.bottomRight.y, 1e-4);
    }
}

TEST(VectorImport, NestedViewportsClipTheirContentUnlessOverflowIsVisible) {
    const SvgScene scene = ImportOk(Svg(R"svg(
        <svg x="10" y="20" width="30" height="40" viewBox="0 0 3 4"><rect width="9" height="9"/></svg>
        <svg x="10" width="30" height="40" overflow="visible"><rect width="90" height="90"/></svg>
        <defs><symbol id="s" viewBox="0 0 1 1"><circle r="2"/></symbol></defs>
        <use href="#s" x="50" y="50" width="10" height="10"/>
        <g transform="translate(5 0)"><svg width="10" height="10" style="overflow: auto"><rect width="20" height="20"/></svg></g>
    )svg"));
    // Shapes 0 and 2 come from viewports that clip, a nested svg and a used symbol. Shapes 1 and 3
    // have overflow set to visible and auto, and both must stay unclipped.
    ASSERT_EQ(scene.shapes.size(), 4u);
    // The clip is the viewport's rect in the parent's units.
    auto clipBox = [&](size_t i) {
        EXPECT_EQ(scene.shapes[i].clipPaths.size(), 1u);
        // Returns an empty rect when there is no clip, so the comparison fails cleanly instead of
        // indexing an empty list.
        if (scene.shapes[i].clipPaths.empty() || scene.shapes[i].clipPaths[0].shapes.empty()) return Rect{};
        const ClipShape& clip = scene.shapes[i].clipPaths[0].shapes[0];
        // Reads two opposite corners of the clip rect after its transform, which turns the clip
        // into a box that can be compared with the viewport.
        const Vector2 a = clip.transform.Apply(clip.contours[0].start);
        const Vector2 b = clip.transform.Apply(clip.contours[0].segments[1].p3);
        return Rect{a.x, a.y, b.x - a.x, b.y - a.y};
    };
    EXPECT_EQ(clipBox(0), (Rect{10, 20, 30, 40}));
    EXPECT_TRUE(scene.shapes[1].clipPaths.empty());
    // The symbol's circle of radius 2 is larger than its 1 by 1 viewBox, yet the clip follows the
    // use's position and size, not the content.
    EXPECT_EQ(clipBox(2), (Rect{50, 50, 10, 10}));
    EXPECT_TRUE(scene.shapes[3].clipPaths.empty());
    // The browser's view draws the first rect only inside its viewport.
    const std::vector<Geometry> drawn = TessellateBrowserView(scene);
    // The first entry is read next, so an empty result must stop the test here.
    ASSERT_FALSE(drawn.empty());
    const Rect bounds = drawn[0].unclippedBounds;
    // The viewBox scale is 10, so the 9 by 9 rect would reach x = 10 + 90 = 100 and y = 20 + 90 =
    // 110. The bounds end at 40 and 60, the edges of the viewport, so the clip has already been
    // applied to this geometry.
    EXPECT_NEAR(bounds.x, 10, 1e-2);
    EXPECT_NEAR(bounds.xMax(), 40, 1e-2);
    EXPECT_NEAR(bounds.yMax(), 60, 1e-2);
}

TEST(VectorImport, EmAndExAreOfTheElementsFontSize) {
    // Each case: a rect of width "2em" (or what the body says) inside; where its right edge lies.
    struct Case {
        const char* name;
        std::string body;
        float right;
    };
    const std::string rect = "<rect width=\"2em\" height=\"1\"/>";
    // The group cases multiply step by step: 1.5em of 10 is 15, and 2em of that is 30; 200% of 10
    // is 20, which gives 40. The keyword x-large is one and a half times the default, 24, which
    // gives 48. An unreadable size leaves the inherited 10 in force, which gives 20.
    const Case cases[] = {
        {"the default 16px", rect, 32},
        {"its own font-size", "<rect font-size=\"10\" width=\"2em\" height=\"1\"/>", 20},
        {"ex is half an em", "<rect font-size=\"10\" width=\"3ex\" height=\"1\"/>", 15},
        {"inherited from a group", "<g style=\"font-size: 5px\">" + rect + "</g>", 10},
        {"em of the parent's em", "<g font-size=\"10\"><g font-size=\"1.5em\">" + rect + "</g></g>", 30},
        {"a percentage of the parent's", "<g font-size=\"10\"><g font-size=\"200%\">" + rect + "</g></g>",
         40},
        {"a keyword", "<g font-size=\"x-large\">" + rect + "</g>", 48},
        {"a bad value keeps the parent's", "<g font-size=\"10\"><g font-size=\"big\">" + rect + "</g></g>",
         20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SvgScene scene = ImportOk(Svg(c.body));
        ASSERT_EQ(scene.shapes.size(), 1u);
        // The rect starts at x = 0, so the end of its first side, the top right corner, has the
        // width as its x.
        EXPECT_NEAR(scene.shapes[0].contours[0].segments[0].p3.x, c.right, 1e-4);
    }
}

TEST(VectorImport, UnsupportedContentIsSkippedWithOneLogLine) {
    // Declared before the import so that it sees the log lines the import writes.
    Log::ScopedCapture capture;
    const SvgScene scene = ImportOk(Svg(R"svg(
        <text x="0" y="10">Hello</text><text>again</text>
        <image href="a.png" width="10" height="10"/>
        <defs><filter id="f"/><mask id="m"/><clipPath id="c"><rect width="1" height="1"/></clipPath></defs>
        <rect width="5" height="5" filter="url(#f)" clip-path="url(#c)"/>
        <foreignObject width="5" height="5"/>
        <circle r="3" stroke="#000" stroke-dasharray="4 2"/>
    )svg"));
    // The rect and the circle are still drawn although their filter, clip-path and dash pattern
    // are not supported: such a property is dropped, not the shape that carries it.
    EXPECT_EQ(scene.shapes.size(), 2u);
    // Several kinds of content are skipped but just one line is logged. It lists each kind with
    // its count, so the two text elements appear as "text (2)".
    EXPECT_EQ(capture.Count("SVG import: skipped unsupported content"), 1);
    EXPECT_TRUE(capture.Contains("text (2)"));
    EXPECT_TRUE(capture.Contains("image (1)"));
    EXPECT_TRUE(capture.Contains("clip-path (1)"));
    EXPECT_TRUE(capture.Contains("stroke-dasharray (1)"));
}

TEST(VectorImport, BadInputGivesAClearError) {
    // The groups are closed correctly, so the XML is well formed and the nesting depth is the only
    // thing left to reject.
    std::string deep;
    for (int i = 0; i < 400; ++i) deep += "<g>";
    for (int i = 0; i < 400; ++i) deep += "</g>";
    // Just over four million line segments in about 16 MB of text. The expected message is about
    // path segments, so the limit has to count what a path produces and not the size of the
    // document.
    std::string huge = "<path d=\"M0 0";
    for (int i = 0; i < 4000100; ++i) huge += "l1 0";
    huge += "\"/>";
    // Each level doubles the shapes: 2^30 without a limit.
    std::string bomb = "<defs><rect id=\"l0\" width=\"1\" height=\"1\"/>";
    // Each group uses the one below it twice, so nothing refers back to itself and the check for
    // cycles does not help. What stops it is a limit on the drawing as a whole.
    for (int i = 1; i <= 30; ++i)
        bomb += "<g id=\"l" + std::to_string(i) + "\"><use href=\"#l" + std::to_string(i - 1) +
                "\"/><use href=\"#l" + std::to_string(i - 1) + "\"/></g>";
    bomb += "</defs><use href=\"#l30\"/>";
    struct Case {
        std::string name, text, errorFragment;
    };
    // The number 1e40 is more than a float can hold, about 3.4e38, and 1e999 is more than a double
    // can hold. Both must be reported, because an infinite coordinate would spread into every
    // later calculation. The two use cases differ in the length of the loop: one goes through a
    // second group, the other refers straight to itself.
    const Case cases[] = {
        {"empty", "", "empty"},
        {"malformed", "<svg><rect></svg>", "malformed XML"},
        {"not svg", "<html><body/></html>", "no <svg> root"},
        {"plain text", "just some words", "malformed XML"},
        {"absurd number", Svg("<rect width=\"1e40\" height=\"1\"/>"), "out of range"},
        {"infinite number in a path", Svg("<path d=\"M0 0L1e999 0\"/>"), "out of range"},
        {"deep nesting", Svg(deep), "nested deeper"},
        {"use cycle", Svg("<g id=\"a\"><use href=\"#b\"/></g><g id=\"b\"><use href=\"#a\"/></g>"),
         "refers to"},
        {"use of itself", Svg("<use id=\"u\" href=\"#u\"/>"), "refers to"},
        {"huge path", Svg(huge), "path segments"},
        {"use bomb", Svg(bomb), "the drawing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SvgImportResult r = ImportSvg(c.text);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(c.errorFragment), std::string::npos) << r.error;
        // A failed import hands back no shapes, even if some were read before the error, so a
        // caller cannot mistake part of a drawing for the whole.
        EXPECT_TRUE(r.scene.shapes.empty());
    }
}

// Builds the path from a source directory macro, so the tests do not depend on the directory they
// are started in. A file that cannot be opened gives an empty string, which the importer then
// rejects as empty.
std::string ReadFixture(const std::string& name) {
    std::ifstream in(std::string(HUELEAF_SOURCE_DIR) + "/tests/vector/fixtures/" + name);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(VectorFixtures, EditorFilesImportWithTheirStylesAndReferences) {
    {
        const SvgScene scene = ImportOk(ReadFixture("editor_layers.svg"));
        // Later checks use this order, so index 2 is the wall and index 4 the sun.
        ASSERT_EQ(scene.shapes.size(), 5u);  // sky, ground, wall, roof, sun (the text is skipped)
        EXPECT_EQ(scene.viewBox, (Rect{0, 0, 400, 400}));
        EXPECT_EQ(scene.shapes[0].fill.kind, Paint::Kind::Gradient);
        ExpectColor(scene.shapes[0].fill.gradient.FirstStopColor(),
                    {0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 1});
        // translate(0,300) then translate(60,-80) scale(2): the wall's (50,40) corner.
        const Vector2 corner = scene.shapes[2].transform.Apply({50, 40});
        // Transforms apply from the inside out: (50, 40) scaled by 2 is (100, 80), the shift by
        // (60, -80) gives (160, 0), and the outer shift by 300 gives (160, 300).
        EXPECT_NEAR(corner.x, 160.0f, 1e-4);
        EXPECT_NEAR(corner.y, 300.0f, 1e-4);
        EXPECT_EQ(scene.shapes[1].fillRule, FillRule::EvenOdd);
        EXPECT_EQ(scene.shapes[4].fill.gradient.kind, GradientKind::Radial);
    }
    {
        const SvgScene scene = ImportOk(ReadFixture("style_classes.svg"));
        ASSERT_EQ(scene.shapes.size(), 6u);
        ExpectColor(scene.shapes[0].fill.color, {0xf2 / 255.0f, 0xc9 / 255.0f, 0x4c / 255.0f, 1});
        EXPECT_FLOAT_EQ(scene.shapes[1].strokeWidth, 4.0f);
        // The initial miter limit in SVG is 4, so a value of 10 shows that the drawing's own
        // setting was read.
        EXPECT_FLOAT_EQ(scene.shapes[1].miterLimit, 10.0f);
        EXPECT_EQ(scene.shapes[2].fill.kind, Paint::Kind::Gradient);  // defined after its first use
        ExpectColor(scene.shapes[3].fill.color, {235 / 255.0f, 87 / 255.0f, 87 / 255.0f, 1});
        ExpectColor(scene.shapes[4].fill.color, {0x6f / 255.0f, 0xcf / 255.0f, 0x97 / 255.0f, 1});  // #Badge
        EXPECT_EQ(scene.shapes[5].fill.kind, Paint::Kind::None);
        EXPECT_FLOAT_EQ(scene.shapes[5].strokeWidth, 6.0f);
    }
}

TEST(VectorFixtures, EditorFilesImportWholeAndQuietly) {
    // Editor metadata (sodipodi:, inkscape: elements and attributes), DOCTYPEs and empty linked
    // gradients are no content to warn about.
    struct Case {
        // The number of geometries is listed separately because it is not the number of shapes:
        // the first fixture has 8 shapes and tessellates into 11 geometries.
        const char* fixture;
        size_t shapes;
        size_t geometries;
    };
    const Case cases[] = {
        {"inkscape_paths.svg", 8, 11},
        {"illustrator_classes.svg", 9, 11},
        {"symbols_use.svg", 14, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        // Created anew for each fixture, so a line logged for one drawing cannot fail the next.
        Log::ScopedCapture capture;
        const SvgScene scene = ImportOk(ReadFixture(c.fixture));
        EXPECT_EQ(scene.shapes.size(), c.shapes);
        EXPECT_EQ(TessellateScene(scene).size(), c.geometries);
        // Checked after tessellation while the capture is still active, so neither the import nor
        // the tessellation may log anything.
        EXPECT_TRUE(capture.Lines().empty());
    }
}

}  // namespace
}  // namespace hueleaf
