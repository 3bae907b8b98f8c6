/*
 * Loads one SVG text as a picture and sorts what it finds into errors, which make the drawing
 * unusable, and warnings. The review runs in stages that build on each other: the import, a pass
 * over the parts that also builds the palette, comparisons within that palette, and last the frame
 * size. A failed import or a drawing without a colourable part ends it early, with the warnings
 * gathered so far. Colours are compared as distances in CIELAB, where equal steps look more alike
 * in size than they do in RGB.
 */
#include "drawing_review.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "catalog/picture_loader.h"
#include "platform/log.h"
#include "svg/render.h"

namespace hueleaf::catalog_tool {

namespace {

// A part the palette offers a colour for, by the colouring scene's rule.
bool IsColorable(const Geometry& geometry) {
    const Color color = geometry.PaletteColor();
    return !color.Equals(Color::Black()) && !color.Equals(Color::White());
}

struct Lab {
    float l, a, b;
};

// Undoes the sRGB curve, goes to XYZ relative to the white point, then to L, a and b. White gives
// x, y and z of about 1 and so L = 116 - 16 = 100 with a and b near 0; black gives L = 0.
Lab ToLab(const Color& c) {
    auto linear = [](float v) {
        v = std::clamp(v, 0.0f, 1.0f);
        // The inverse sRGB curve, straight near black: 0.5 becomes about 0.214.
        return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
    };
    const float r = linear(c.r), g = linear(c.g), b = linear(c.b);
    // sRGB to XYZ, divided by the D65 white point.
    const float x = (0.4124f * r + 0.3576f * g + 0.1805f * b) / 0.95047f;
    // No division here: these weights add up to 1, so white already has y = 1.
    const float y = 0.2126f * r + 0.7152f * g + 0.0722f * b;
    const float z = (0.0193f * r + 0.1192f * g + 0.9505f * b) / 1.08883f;
    auto f = [](float t) {
        // The two branches meet at the threshold: the cube root of 216/24389 is 6/29, and (8 + 16)
        // / 116 is the same.
        return t > 216.0f / 24389.0f ? std::cbrt(t) : (24389.0f / 27.0f * t + 16.0f) / 116.0f;
    };
    const float fx = f(x), fy = f(y), fz = f(z);
    return {116.0f * fy - 16.0f, 500.0f * (fx - fy), 200.0f * (fy - fz)};
}

std::string Number(float value) {
    return std::to_string(static_cast<int>(std::lround(value)));
}

// Cut, not rounded, so that a value under a limit never reads as the limit.
std::string OneDecimal(float value) {
    char text[32];
    // 7.96 becomes 7.9, where the format alone would print 8.0 in a message that says "under 8".
    std::snprintf(text, sizeof text, "%.1f", std::floor(value * 10.0f) / 10.0f);
    return text;
}

}  // namespace

// Straight-line distance in Lab; black to white is about 100.
float ColorDifference(const Color& a, const Color& b) {
    const Lab p = ToLab(a), q = ToLab(b);
    return std::sqrt((p.l - q.l) * (p.l - q.l) + (p.a - q.a) * (p.a - q.a) + (p.b - q.b) * (p.b - q.b));
}

DrawingReview ReviewDrawing(const std::string& svgText) {
    DrawingReview review;
    PictureLoadResult picture;
    {
        // The importer's warnings (content it skips) are the author's business; the loader's own
        // error line repeats `picture.error`, reported below.
        Log::ScopedCapture capture;
        picture = LoadPicture(svgText, {.name = "Drawing"});
        for (const LogLine& line : capture.Lines())
            if (line.level == LogLevel::Warning) review.warnings.push_back("the importer says: " + line.text);
    }
    if (!picture.Imported()) {
        review.errors.push_back(picture.error);
        return review;
    }
    // Filled before the next check, so a drawing with nothing to colour still reports its frame
    // and part count.
    review.viewBox = picture.info.viewBox;
    review.geometries = picture.TakeGeometries();
    review.parts = review.geometries.size();
    if (picture.status == PictureStatus::NoColorableShape) {
        review.errors.push_back("it has no part to colour: every shape is black or white");
        return review;
    }

    // The index runs over all parts, so the number in a warning counts the black and white ones
    // too.
    for (size_t i = 0; i < review.geometries.size(); ++i) {
        const Geometry& g = review.geometries[i];
        if (!IsColorable(g)) continue;
        ++review.colorableParts;
        const Color color = g.PaletteColor();
        // The palette keeps the order of first use, and parts of exactly the same colour share an
        // entry. Colours that differ even slightly get separate entries, which the pairwise check
        // below can then report.
        if (std::none_of(review.palette.begin(), review.palette.end(),
                         [&](const Color& c) { return c.ExactlyEquals(color); }))
            review.palette.push_back(color);

        const Rect& b = g.unclippedBounds;
        const float narrower = std::min(b.width, b.height);
        // At 3.2 points per unit the limit of 40 is reached at 12.5 units: a part of 10 x 300
        // comes to 32 points and is reported, however long it is.
        const float points = narrower * kClosestZoomPointsPerUnit;
        if (points < kSmallestTapPoints) {
            review.warnings.push_back("part " + std::to_string(i + 1) + " (" + HexColor(color) + ", at " +
                                      Number(b.x + b.width * 0.5f) + ", " + Number(b.y + b.height * 0.5f) +
                                      ") is " + Number(b.width) + " x " + Number(b.height) +
                                      " units: " + Number(points) + " points at the closest zoom, under " +
                                      Number(kSmallestTapPoints) + " to tap");
        }
    }

    // Black and white are never offered: a colour that looks like either is one the player has to
    // find and colour without seeing a change (an outline drawn almost black, most often).
    for (const Color& color : review.palette)
        for (const auto& [plain, name] : {std::pair{Color::Black(), "black"}, {Color::White(), "white"}}) {
            // #111111 lies about 5 from black and is reported; #222222 lies about 13 away and is
            // not.
            const float difference = ColorDifference(color, plain);
            if (difference < kNearColorDifference)
                review.warnings.push_back("palette colour " + HexColor(color) + " is nearly " + name +
                                          " (difference " + OneDecimal(difference) + ", under " +
                                          Number(kNearColorDifference) +
                                          "): the palette offers it, but it looks " + name);
        }
    // `j` starts after `i`, so each pair is compared once and no colour with itself: six colours
    // make 15 pairs.
    for (size_t i = 0; i < review.palette.size(); ++i)
        for (size_t j = i + 1; j < review.palette.size(); ++j) {
            const float difference = ColorDifference(review.palette[i], review.palette[j]);
            if (difference < kNearColorDifference)
                review.warnings.push_back("palette colours " + HexColor(review.palette[i]) + " and " +
                                          HexColor(review.palette[j]) + " are nearly the same (difference " +
                                          OneDecimal(difference) + ", under " + Number(kNearColorDifference) +
                                          ")");
        }

    const float across = std::max(review.viewBox.width, review.viewBox.height);
    // Accepts a longer side from about 1843 to 2253 units: 2000 x 1500 passes, 1024 x 1024 does
    // not. Written as a negated <= so that a NaN in `across` gives the warning, which a plain >
    // would miss.
    if (!(std::fabs(across - kLayoutAcross) <= kLayoutAcross * kLayoutTolerance))
        review.warnings.push_back("the viewBox is " + Number(review.viewBox.width) + " x " +
                                  Number(review.viewBox.height) + " units, far from the " +
                                  Number(kLayoutAcross) + " across the scene is laid out for");
    return review;
}

}  // namespace hueleaf::catalog_tool
