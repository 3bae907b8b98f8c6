// The grammars inside attributes: path data, transform lists, colours.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "vector/svg_syntax.h"

namespace hueleaf {
namespace {

// Feeds attribute text to the parsers in svg_syntax.h and compares what they return with values
// worked out by hand or, for numbers, with strtod. The tests run from single numbers through path
// data and transform lists to colours, mostly as tables whose rows are traced by their own text. A
// path result is judged by its contour count and then by its last contour, whose end is the last
// segment's p3, or the start when it has no segments. Number limits are reported through a
// NumberCheck that the caller passes in and reads afterwards.
Vector2 LastPoint(const Contour& c) {
    return c.segments.empty() ? c.start : c.segments.back().p3;
}

// Bit for bit, as the C library reads it in the "C" locale (glibc rounds correctly).
void ExpectSameAsStrtod(const std::string& text) {
    svg::Scanner scanner(text);
    const std::optional<double> read = scanner.Number();
    // ASSERT rather than EXPECT, because the optional is dereferenced below.
    ASSERT_TRUE(read.has_value()) << text;
    const double expected = std::strtod(text.c_str(), nullptr);
    // Comparing bytes tells -0 from 0, which == would call equal.
    EXPECT_EQ(std::memcmp(&*read, &expected, sizeof expected), 0)
        << text << " read as " << *read << ", strtod gives " << expected;
    // The whole text must be consumed: in "1." the trailing point belongs to the number.
    EXPECT_TRUE(scanner.AtEnd()) << text;
}

// The fixed list holds the hard cases. 9007199254740993 is 2^53 + 1, halfway between two doubles,
// and goes to the even one, ...992. 1e22 is exactly a double while 1e23 is not.
// 2.2250738585072011e-308 lies just below the smallest normal double. 1e-400 must read as zero and
// 1e309 as infinity, both as values and not as failures.
TEST(VectorNumbers, ReadAsTheNearestDouble) {
    for (const char* text : {"0",
                             "-0",
                             "+.5",
                             "1.",
                             "0.1",
                             "0.3",
                             "123.456",
                             "-2048.0001",
                             "1e22",
                             "1e23",
                             "9007199254740993",
                             "123456789012345678901234",
                             "0.000000000000000000001",
                             "2.2250738585072011e-308",
                             "4.9e-324",
                             "1e-400",
                             "1.7976931348623157e308",
                             "1e309",
                             "-1e400",
                             "1234567890.12345e-7",
                             "00000000000000000000012.5"})
        ExpectSameAsStrtod(text);
    // Numbers as drawings write them and longer ones, all through both ways of reading.
    std::mt19937 random(7);
    for (int i = 0; i < 20000; ++i) {
        std::string text = random() % 4 == 0 ? "-" : "";
        // Up to 11 + 13 = 24 digits, well past the 17 that identify a double, so rounding matters.
        const int whole = static_cast<int>(random() % 12), fraction = static_cast<int>(random() % 14);
        for (int d = 0; d < whole; ++d) text += static_cast<char>('0' + random() % 10);
        // With no whole digits the point is written even when fraction is 0, and the loop below
        // then adds at least one digit: 0 and 0 give ".7", never a lone "."; 3 and 0 give "123"
        // without a point.
        if (whole == 0 || fraction > 0) text += '.';
        for (int d = 0; d < std::max(fraction, whole == 0 ? 1 : 0); ++d)
            text += static_cast<char>('0' + random() % 10);
        // Exponents run from -30 to 30. The cast comes before the subtraction because the
        // generator's result is unsigned and 0 - 30 would wrap.
        if (random() % 3 == 0) text += "e" + std::to_string(static_cast<int>(random() % 61) - 30);
        ExpectSameAsStrtod(text);
    }
}

struct PathCase {
    const char* d;
    size_t contours;
    size_t segmentsOfLast;  // in the last contour
    Vector2 end;            // last point of the last contour
    bool lastClosed;
    // Defaults to false, so that only the malformed rows have to spell it out.
    bool syntaxError = false;
};

TEST(VectorPathGrammar, CommandsNumbersAndImplicitRepeats) {
    // Z counts as a segment when it has to draw back to the start: "M0 0L10 0L10 10 Z" is two
    // lines plus the closing one, 3 in all, ending at (0,0). A moveto with nothing drawn after it
    // leaves no contour, so "M0 0L10" gives 0 contours and an error, while the empty string gives
    // 0 and no error.
    const PathCase cases[] = {
        {"M0 0 L10 0 L10 10 Z", 1, 3, {0, 0}, true},
        {"M0,0 10,0 10,10z", 1, 3, {0, 0}, true},        // implicit lineto after moveto
        {"m5 5 l10 0 0 10 -10 0z", 1, 4, {5, 5}, true},  // relative, repeated
        {"M0 0H10V10H0", 1, 3, {0, 10}, false},
        {"M0 0h10v10h-10", 1, 3, {0, 10}, false},
        {"M0 0C0 10 10 10 10 0S20 -10 20 0", 1, 2, {20, 0}, false},
        {"M0 0c0 10 10 10 10 0s10-10 10 0", 1, 2, {20, 0}, false},  // tight minus signs
        {"M0 0Q5 10 10 0T20 0", 1, 2, {20, 0}, false},
        {"M0 0q5 10 10 0t10 0", 1, 2, {20, 0}, false},
        {"M1.5.5L2.5.5", 1, 1, {2.5f, 0.5f}, false},  // "1.5.5" is 1.5 and .5
        {"M0 0a1 1 0 00 1 1", 1, 1, {1, 1}, false},   // flags written together
        {"M0 0a1 1 0 1 1 2 0", 1, 2, {2, 0}, false},  // half circle: two quarters
        {"M0 0A10 10 0 0 1 20 0", 1, 2, {20, 0}, false},
        {"M0 0A0 5 0 0 1 20 0", 1, 1, {20, 0}, false},           // zero radius: a line
        {"M1e1 0L1E1 1e1", 1, 1, {10, 10}, false},               // exponents
        {"M+1.5-.5L+2e0+1e-400", 1, 1, {2, 0}, false},           // signs, underflow to zero
        {"M0 0L10 0M20 0L30 0Z", 2, 2, {20, 0}, true},           // two subpaths
        {"M0 0L10 0ZL10 10", 2, 1, {10, 10}, false},             // after Z, from the start
        {"M0 0L10 0L10 10 X 5 5", 1, 2, {10, 10}, false, true},  // error: drawn up to it
        {"M0 0L10", 0, 0, {0, 0}, false, true},
        {"L10 10", 0, 0, {0, 0}, false, true},  // no moveto first
        {"", 0, 0, {0, 0}, false},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.d);
        svg::NumberCheck check;
        const auto result = svg::ParsePathData(c.d, 1000, check);
        EXPECT_EQ(result.syntaxError, c.syntaxError);
        // Stops here on a mismatch, since back() on an empty vector is undefined.
        ASSERT_EQ(result.contours.size(), c.contours);
        // Rows without contours have no last one to look at; their end and lastClosed are not
        // compared.
        if (c.contours == 0) continue;
        const Contour& last = result.contours.back();
        EXPECT_EQ(last.segments.size(), c.segmentsOfLast);
        EXPECT_NEAR(LastPoint(last).x, c.end.x, 1e-4);
        EXPECT_NEAR(LastPoint(last).y, c.end.y, 1e-4);
        EXPECT_EQ(last.closed, c.lastClosed);
    }
}

TEST(VectorPathGrammar, NumbersReadAsStrtodReadsThem) {
    // Decimals of every length around the 15 digits a double holds exactly, with and without
    // signs, points and exponents: each the double strtod gives, to the bit.
    std::mt19937 rng(3);
    for (int i = 0; i < 20000; ++i) {
        // The second draw happens only when the first gives no minus. Unlike the random texts
        // above, these can start with a plus.
        std::string text = rng() % 3 == 0 ? "-" : rng() % 5 == 0 ? "+" : "";
        const int whole = static_cast<int>(rng() % 12), fraction = static_cast<int>(rng() % 12);
        for (int k = 0; k < whole; ++k) text += static_cast<char>('0' + rng() % 10);
        if (fraction > 0 || whole == 0) text += '.';
        for (int k = 0; k < std::max(fraction, whole == 0 ? 1 : 0); ++k)
            text += static_cast<char>('0' + rng() % 10);
        // Exponents from -20 to 19 keep every nonzero value between 1e-31 and 1e30, so neither
        // overflow nor subnormals occur here; the fixed list covers those.
        if (rng() % 6 == 0) text += "e" + std::to_string(static_cast<int>(rng() % 40) - 20);
        SCOPED_TRACE(text);
        svg::Scanner scanner(text);
        const std::optional<double> value = scanner.Number();
        ASSERT_TRUE(value.has_value());
        EXPECT_TRUE(scanner.AtEnd());
        const double expected = std::strtod(text.c_str(), nullptr);
        // Checked apart from the value because -0 == 0 holds.
        EXPECT_EQ(std::signbit(*value), std::signbit(expected));
        EXPECT_EQ(*value, expected);
    }
}

TEST(VectorPathGrammar, SmoothCurvesReflectThePreviousControlPoint) {
    svg::NumberCheck check;
    const auto result = svg::ParsePathData("M0 0C0 10 10 10 10 0S20 -10 20 0", 10, check);
    ASSERT_EQ(result.contours.size(), 1u);
    // S gives only p2 and p3, here (20,-10) and (20,0); p1 is the point the parser has to work
    // out.
    const BezierSegment& s = result.contours[0].segments[1];
    EXPECT_FLOAT_EQ(s.p1.x, 10.0f);  // (10,10) reflected about (10,0)
    EXPECT_FLOAT_EQ(s.p1.y, -10.0f);
}

TEST(VectorPathGrammar, ArcPassesThroughItsExtremes) {
    // A half circle of radius 10 from (0,0) to (20,0): its first quarter ends 10 above or below.
    svg::NumberCheck check;
    const auto result = svg::ParsePathData("M0 0A10 10 0 0 1 20 0", 10, check);
    ASSERT_EQ(result.contours.size(), 1u);
    const BezierSegment& first = result.contours[0].segments[0];
    EXPECT_NEAR(first.p3.x, 10.0f, 1e-3);
    // The absolute value leaves open which side the arc bulges to.
    EXPECT_NEAR(std::fabs(first.p3.y), 10.0f, 1e-3);
}

TEST(VectorPathGrammar, ArcBetweenPointsBeyondFloatRangeIsALine) {
    // Found by the fuzzer: y = 1e88 is infinite as a float, and the arc's centre and angles came
    // out NaN (then cast to a count of pieces).
    svg::NumberCheck check;
    // The flags run into the next number: "105" is large-arc 1, sweep 0, x 5. Being relative, the
    // arc ends at (5, 1e88), as far out of float range as its start.
    const auto result = svg::ParsePathData("m0 1e88a2 5 0 105 0", 10, check);
    ASSERT_EQ(result.contours.size(), 1u);
    EXPECT_EQ(result.contours[0].segments.size(), 1u);
}

TEST(VectorPathGrammar, HugeAndAbsurdPathsAreFlagged) {
    std::string d = "M0 0";
    for (int i = 0; i < 200; ++i) d += " L1 1";
    svg::NumberCheck check;
    // 200 linetos against a limit of 100. The coordinates are ordinary, so only tooLarge is raised
    // and check stays clear for the next call.
    EXPECT_TRUE(svg::ParsePathData(d, 100, check).tooLarge);
    EXPECT_FALSE(check.absurd);
    // 1e300 fits a double but not a float.
    svg::ParsePathData("M0 0L1e300 0", 100, check);
    EXPECT_TRUE(check.absurd);
    // A new check, since the first is already set. 1e400 is beyond even a double and reads as
    // infinity, which must be flagged too.
    svg::NumberCheck overflow;
    svg::ParsePathData("M0 0L1e400 0", 100, overflow);
    EXPECT_TRUE(overflow.absurd);
}

TEST(VectorTransforms, ListsApplyRightToLeft) {
    struct Case {
        const char* text;
        Vector2 in, out;
    };
    // A single argument means y 0 for translate but the same factor on both axes for scale. With a
    // centre, rotate(90 10 10) takes (20,10) to (10,0) about the centre, turns that to (0,10) and
    // moves it back to (10,20).
    const Case cases[] = {
        {"translate(10,20)", {1, 1}, {11, 21}},
        {"translate(10)", {1, 1}, {11, 1}},
        {"scale(2)", {1, 3}, {2, 6}},
        {"scale(2,3)", {1, 1}, {2, 3}},
        {"rotate(90)", {1, 0}, {0, 1}},
        {"rotate(90 10 10)", {20, 10}, {10, 20}},
        {"skewX(45)", {0, 10}, {10, 10}},
        {"skewY(45)", {10, 0}, {10, 10}},
        {"matrix(1 0 0 1 5 6)", {0, 0}, {5, 6}},
        {"translate(10,0) scale(2)", {1, 1}, {12, 2}},  // scale first, then translate
        {"scale(2),translate(10,0)", {1, 1}, {22, 2}},
        {" translate( 1 , 2 )rotate(0) ", {0, 0}, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        svg::NumberCheck check;
        const auto t = svg::ParseTransform(c.text, check);
        ASSERT_TRUE(t.has_value());
        const Vector2 p = t->Apply(c.in);
        EXPECT_NEAR(p.x, c.out.x, 1e-4);
        EXPECT_NEAR(p.y, c.out.y, 1e-4);
    }
    svg::NumberCheck check;
    // An unclosed bracket, a rotate with two arguments (it takes one or three) and an unknown name
    // each reject the whole list.
    EXPECT_FALSE(svg::ParseTransform("translate(1,2", check).has_value());
    EXPECT_FALSE(svg::ParseTransform("rotate(1,2)", check).has_value());
    EXPECT_FALSE(svg::ParseTransform("wobble(3)", check).has_value());
}

TEST(VectorColors, SyntaxesAndKeywords) {
    // Matches no other row's colour, so currentColor can pass only by returning this argument.
    const Color current{0.1f, 0.2f, 0.3f, 1.0f};
    struct Case {
        const char* text;
        Color expected;
    };
    // Short hex doubles each digit, so f becomes ff, 255. Out-of-range channels clamp: 300 to 1
    // and -5 to 0.
    const Case cases[] = {
        {"#f00", {1, 0, 0, 1}},
        {"#FF8000", {1, 128 / 255.0f, 0, 1}},
        {"#ff000080", {1, 0, 0, 128 / 255.0f}},
        {"rgb(255, 0, 0)", {1, 0, 0, 1}},
        {"rgb(100%,50%,0%)", {1, 0.5f, 0, 1}},
        {"rgba(0,0,255,0.5)", {0, 0, 1, 0.5f}},
        {"rgb(0 255 0 / 25%)", {0, 1, 0, 0.25f}},
        {"rgb(300,-5,0)", {1, 0, 0, 1}},  // clamped
        {"hsl(120, 100%, 50%)", {0, 1, 0, 1}},
        {"red", {1, 0, 0, 1}},
        {"CornflowerBlue", {100 / 255.0f, 149 / 255.0f, 237 / 255.0f, 1}},
        {"transparent", {0, 0, 0, 0}},
        {"currentColor", current},
        {"  white ", {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto color = svg::ParseColor(c.text, current);
        ASSERT_TRUE(color.has_value());
        // The tolerance is far below one 8-bit step (about 0.0039), so 50% must stay 0.5 and not
        // become 128/255, about 0.502.
        EXPECT_NEAR(color->r, c.expected.r, 1e-5);
        EXPECT_NEAR(color->g, c.expected.g, 1e-5);
        EXPECT_NEAR(color->b, c.expected.b, 1e-5);
        EXPECT_NEAR(color->a, c.expected.a, 1e-5);
    }
    // "none" and "url(#a)" are valid paints in SVG but not colours, so they too must give no value
    // instead of some default.
    for (const char* bad : {"none", "", "#12", "#ggg", "rgb(1,2)", "notacolour", "url(#a)"}) {
        EXPECT_FALSE(svg::ParseColor(bad, current).has_value()) << bad;
    }
}

}  // namespace
}  // namespace hueleaf
