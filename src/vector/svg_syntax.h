// The small grammars inside SVG attributes: numbers, lengths, colours, transform lists and path
// data. Internal to hueleaf_vector.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/affine.h"
#include "platform/types.h"
#include "vector/vector.h"

namespace hueleaf::svg {

// Numbers beyond this magnitude are treated as corrupt input.
inline constexpr double kMaxCoordinate = 1e9;

// Reads SVG numbers, flags and separators from a string.
class Scanner {
  public:
    explicit Scanner(std::string_view text) : text_(text) {}

    void SkipSpaces();
    // Skips white space and at most one comma.
    void SkipSeparator();
    bool AtEnd() const { return pos_ >= text_.size(); }
    char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
    void Advance() { ++pos_; }
    size_t Position() const { return pos_; }
    std::string_view Rest() const { return text_.substr(pos_ < text_.size() ? pos_ : text_.size()); }
    // A number in SVG syntax ("-1.5e3", ".5", "1." ); nothing (position unchanged) if none is here.
    std::optional<double> Number();
    // An arc flag: a single '0' or '1'.
    std::optional<bool> Flag();
    // True when the next characters start a number.
    bool NumberAhead() const;

  private:
    std::string_view text_;
    size_t pos_ = 0;
};

std::string_view Trim(std::string_view text);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// Result of parsing attribute text: `absurd` is set when a number is out of range (|v| > 1e9 or
// not finite), which callers turn into an import error.
struct NumberCheck {
    bool absurd = false;
    double Checked(double value) {
        if (!(value >= -kMaxCoordinate && value <= kMaxCoordinate)) absurd = true;
        return value;
    }
};

// A length with its unit resolved to user units. Percentages are of `percentBase`; physical
// units use `dpi`. Nothing for text that is not a length.
std::optional<double> ParseLength(std::string_view text, double percentBase, double dpi, double fontSize,
                                  NumberCheck& check);

// A colour: "#rgb", "#rgba", "#rrggbb", "#rrggbbaa", "rgb()"/"rgba()" with numbers or percentages,
// "hsl()", named colours, "transparent", "currentColor" (gives `currentColor`). Nothing when the
// text is not a colour (also for "none").
std::optional<Color> ParseColor(std::string_view text, const Color& currentColor);

// A paint as declared, before references are resolved.
struct DeclaredPaint {
    enum class Kind { None, Color, CurrentColor, Url } kind = Kind::None;
    Color color;
    std::string url;
    std::optional<DeclaredPaint::Kind> fallbackKind;
    Color fallback;
};

// A fill or stroke value: none, a colour, currentColor, or url(#id) with an optional fallback
// (none, a colour or currentColor). Nothing for what is not a paint.
std::optional<DeclaredPaint> ParsePaint(std::string_view text);

// An opacity or offset: a number or a percentage, clamped to 0..1.
std::optional<float> ParseUnitInterval(std::string_view text);

// A transform list; nothing for malformed text (the attribute is then ignored).
std::optional<Affine2D> ParseTransform(std::string_view text, NumberCheck& check);

// A preserveAspectRatio value ("none", "xMinYMin" .. "xMaxYMax", then "meet" or "slice", an
// optional "defer" first); empty or unknown text is "xMidYMid meet".
struct AspectRatio {
    bool none = false;                   // stretched to the viewport
    float alignX = 0.5f, alignY = 0.5f;  // where the viewBox sits in spare room: 0 min, 0.5 mid, 1 max
    bool slice = false;                  // covering the viewport (else met whole)
};
AspectRatio ParseAspectRatio(std::string_view preserveAspectRatio);

// Maps a viewBox onto a w x h viewport at the origin by a preserveAspectRatio value.
Affine2D ViewBoxTransform(const Rect& viewBox, double w, double h, std::string_view preserveAspectRatio);

// Path data into contours. A syntax error ends the path where it occurs (what came before is
// kept) and sets `syntaxError`. `maxSegments` bounds the work on huge paths: beyond it parsing
// stops and `tooLarge` is set.
struct PathParseResult {
    std::vector<Contour> contours;
    bool syntaxError = false;
    bool tooLarge = false;
    size_t segments = 0;
};
PathParseResult ParsePathData(std::string_view data, size_t maxSegments, NumberCheck& check);

// Contours of the basic shapes, in their own coordinates.
void AppendEllipse(std::vector<Contour>& out, double cx, double cy, double rx, double ry);
void AppendRect(std::vector<Contour>& out, double x, double y, double w, double h, double rx, double ry);
// Cubic segments of an elliptical arc from `from` to `to` (SVG endpoint parameterisation).
void AppendArc(Contour& contour, Vector2 from, double rx, double ry, double xAxisRotationDegrees,
               bool largeArc, bool sweep, Vector2 to);

}  // namespace hueleaf::svg
