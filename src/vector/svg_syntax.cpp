/*
 * Turns the text of SVG attributes (numbers, lengths, colours, paints, transforms, path data) into
 * values, and builds contours of cubic segments for paths, arcs, ellipses and rectangles. Scanner
 * is the shared base: it walks a string_view by position, and the other parsers read their numbers
 * through its Number. Most parsers report bad input as an empty optional, while ParsePathData sets
 * flags on its result and keeps what was drawn before the error. Path parsing runs a loop that
 * picks the command and hands its arguments to PathParser, whose pen, open contour and last
 * control point carry over from one command to the next. Lengths, transform arguments and path
 * numbers also pass through the caller's NumberCheck before they are used.
 */
#include "vector/svg_syntax.h"

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <numbers>

namespace hueleaf::svg {

namespace {

// A fixed set rather than std::isspace, so the C locale has no say in it and a vertical tab does
// not count as a space.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
// The cast to unsigned char matters: std::tolower is undefined for a negative char, which bytes
// above 0x7f are where char is signed.
char Lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Indexed by the size of the exponent, so ExactDecimal has to keep that within 22. 1e22 is the
// last power of ten a double holds exactly.
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The double nearest a number in SVG syntax when it is found exactly by one multiplication or
// division: at most 15 significant digits (an exact double) times or over a power of ten up to
// 1e22 (exact too), so the one rounding IEEE arithmetic makes is the right one. That is every
// number a drawing's coordinates are written with; longer ones get nothing, for strtod.
std::optional<double> ExactDecimal(std::string_view text) {
    // The text must not be empty, as its first character is read without a test. Number passes
    // only a prefix that holds at least one digit.
    size_t i = 0;
    const bool negative = text[i] == '-';
    if (text[i] == '+' || text[i] == '-') ++i;
    uint64_t mantissa = 0;
    int digits = 0;    // significant digits in the mantissa
    int exponent = 0;  // of ten, for the digits read after the point
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.') {
            point = true;
            continue;
        }
        if (!IsDigit(c)) break;
        // Leading zeros are not significant, so they don't use up the 15 digits, but after the
        // point they still shift the exponent. "0.0025" skips three zeros, two of them after the
        // point, then reads 25 with the exponent at -4.
        if (mantissa == 0 && c == '0') {
            if (point) --exponent;
            continue;
        }
        // Fifteen digits stay below 2^53, so the mantissa converts to double without rounding. A
        // sixteenth could break that, and the number is left to strtod.
        if (++digits > 15) return std::nullopt;
        mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
        if (point) --exponent;
    }
    // The digit loop stops early only at the exponent letter. "1.25e3" arrives here with mantissa
    // 125 and exponent -2, and the 3 makes that 1, so the result is 125 * 10 = 1250.
    if (i < text.size()) {  // 'e' or 'E' and an exponent the scan found whole
        ++i;
        const bool down = text[i] == '-';
        if (text[i] == '+' || text[i] == '-') ++i;
        int given = 0;
        for (; i < text.size(); ++i) {
            given = given * 10 + (text[i] - '0');
            // Stopping here keeps a long run of exponent digits from overflowing the int.
            if (given > 400) return std::nullopt;
        }
        exponent += down ? -given : given;
    }
    double value = static_cast<double>(mantissa);
    // Zero skips the range test, since no power of ten changes it: "0e300" is plain 0. The sign is
    // still applied below, so "-0" gives negative zero.
    if (mantissa != 0) {
        if (exponent < -22 || exponent > 22) return std::nullopt;
        value = exponent < 0 ? value / kPowersOfTen[-exponent] : value * kPowersOfTen[exponent];
    }
    return negative ? -value : value;
}

// strtod of a number written with '.', whatever the C library's locale says the decimal point
// is: glibc's and the others' strtod round correctly, and a locale only changes that one byte.
double LocaleFreeStrtod(char* text) {
    // The text is changed in place, so the caller must pass a writable, terminated buffer. With a
    // decimal comma in force, "1.5" becomes "1,5" before strtod sees it; otherwise strtod would
    // stop at the point and return 1.
    const char* point = std::localeconv()->decimal_point;
    if (point && point[0] != '.' && point[0] != '\0' && point[1] == '\0') {
        if (char* dot = std::strchr(text, '.')) *dot = point[0];
    }
    return std::strtod(text, nullptr);
}

// One keyword and its colour packed as 0xRRGGBB. Names in the table must be lower case, because
// ParseColor lowers its input and then compares exactly.
struct NamedColor {
    const char* name;
    uint32_t rgb;
};

// The CSS colour keywords.
// clang-format off
constexpr NamedColor kNamedColors[] = {
    {"aliceblue", 0xf0f8ff}, {"antiquewhite", 0xfaebd7}, {"aqua", 0x00ffff}, {"aquamarine", 0x7fffd4},
    {"azure", 0xf0ffff}, {"beige", 0xf5f5dc}, {"bisque", 0xffe4c4}, {"black", 0x000000},
    {"blanchedalmond", 0xffebcd}, {"blue", 0x0000ff}, {"blueviolet", 0x8a2be2}, {"brown", 0xa52a2a},
    {"burlywood", 0xdeb887}, {"cadetblue", 0x5f9ea0}, {"chartreuse", 0x7fff00}, {"chocolate", 0xd2691e},
    {"coral", 0xff7f50}, {"cornflowerblue", 0x6495ed}, {"cornsilk", 0xfff8dc}, {"crimson", 0xdc143c},
    {"cyan", 0x00ffff}, {"darkblue", 0x00008b}, {"darkcyan", 0x008b8b}, {"darkgoldenrod", 0xb8860b},
    {"darkgray", 0xa9a9a9}, {"darkgreen", 0x006400}, {"darkgrey", 0xa9a9a9}, {"darkkhaki", 0xbdb76b},
    {"darkmagenta", 0x8b008b}, {"darkolivegreen", 0x556b2f}, {"darkorange", 0xff8c00}, {"darkorchid", 0x9932cc},
    {"darkred", 0x8b0000}, {"darksalmon", 0xe9967a}, {"darkseagreen", 0x8fbc8f}, {"darkslateblue", 0x483d8b},
    {"darkslategray", 0x2f4f4f}, {"darkslategrey", 0x2f4f4f}, {"darkturquoise", 0x00ced1},
    {"darkviolet", 0x9400d3}, {"deeppink", 0xff1493}, {"deepskyblue", 0x00bfff}, {"dimgray", 0x696969},
    {"dimgrey", 0x696969}, {"dodgerblue", 0x1e90ff}, {"firebrick", 0xb22222}, {"floralwhite", 0xfffaf0},
    {"forestgreen", 0x228b22}, {"fuchsia", 0xff00ff}, {"gainsboro", 0xdcdcdc}, {"ghostwhite", 0xf8f8ff},
    {"gold", 0xffd700}, {"goldenrod", 0xdaa520}, {"gray", 0x808080}, {"grey", 0x808080}, {"green", 0x008000},
    {"greenyellow", 0xadff2f}, {"honeydew", 0xf0fff0}, {"hotpink", 0xff69b4}, {"indianred", 0xcd5c5c},
    {"indigo", 0x4b0082}, {"ivory", 0xfffff0}, {"khaki", 0xf0e68c}, {"lavender", 0xe6e6fa},
    {"lavenderblush", 0xfff0f5}, {"lawngreen", 0x7cfc00}, {"lemonchiffon", 0xfffacd}, {"lightblue", 0xadd8e6},
    {"lightcoral", 0xf08080}, {"lightcyan", 0xe0ffff}, {"lightgoldenrodyellow", 0xfafad2},
    {"lightgray", 0xd3d3d3}, {"lightgreen", 0x90ee90}, {"lightgrey", 0xd3d3d3}, {"lightpink", 0xffb6c1},
    {"lightsalmon", 0xffa07a}, {"lightseagreen", 0x20b2aa}, {"lightskyblue", 0x87cefa},
    {"lightslategray", 0x778899}, {"lightslategrey", 0x778899}, {"lightsteelblue", 0xb0c4de},
    {"lightyellow", 0xffffe0}, {"lime", 0x00ff00}, {"limegreen", 0x32cd32}, {"linen", 0xfaf0e6},
    {"magenta", 0xff00ff}, {"maroon", 0x800000}, {"mediumaquamarine", 0x66cdaa}, {"mediumblue", 0x0000cd},
    {"mediumorchid", 0xba55d3}, {"mediumpurple", 0x9370db}, {"mediumseagreen", 0x3cb371},
    {"mediumslateblue", 0x7b68ee}, {"mediumspringgreen", 0x00fa9a}, {"mediumturquoise", 0x48d1cc},
    {"mediumvioletred", 0xc71585}, {"midnightblue", 0x191970}, {"mintcream", 0xf5fffa},
    {"mistyrose", 0xffe4e1}, {"moccasin", 0xffe4b5}, {"navajowhite", 0xffdead}, {"navy", 0x000080},
    {"oldlace", 0xfdf5e6}, {"olive", 0x808000}, {"olivedrab", 0x6b8e23}, {"orange", 0xffa500},
    {"orangered", 0xff4500}, {"orchid", 0xda70d6}, {"palegoldenrod", 0xeee8aa}, {"palegreen", 0x98fb98},
    {"paleturquoise", 0xafeeee}, {"palevioletred", 0xdb7093}, {"papayawhip", 0xffefd5},
    {"peachpuff", 0xffdab9}, {"peru", 0xcd853f}, {"pink", 0xffc0cb}, {"plum", 0xdda0dd},
    {"powderblue", 0xb0e0e6}, {"purple", 0x800080}, {"rebeccapurple", 0x663399}, {"red", 0xff0000},
    {"rosybrown", 0xbc8f8f}, {"royalblue", 0x4169e1}, {"saddlebrown", 0x8b4513}, {"salmon", 0xfa8072},
    {"sandybrown", 0xf4a460}, {"seagreen", 0x2e8b57}, {"seashell", 0xfff5ee}, {"sienna", 0xa0522d},
    {"silver", 0xc0c0c0}, {"skyblue", 0x87ceeb}, {"slateblue", 0x6a5acd}, {"slategray", 0x708090},
    {"slategrey", 0x708090}, {"snow", 0xfffafa}, {"springgreen", 0x00ff7f}, {"steelblue", 0x4682b4},
    {"tan", 0xd2b48c}, {"teal", 0x008080}, {"thistle", 0xd8bfd8}, {"tomato", 0xff6347},
    {"turquoise", 0x40e0d0}, {"violet", 0xee82ee}, {"wheat", 0xf5deb3}, {"white", 0xffffff},
    {"whitesmoke", 0xf5f5f5}, {"yellow", 0xffff00}, {"yellowgreen", 0x9acd32},
};
// clang-format on

Color FromRgb(uint32_t rgb, float alpha = 1.0f) {
    // Each byte is shifted down and divided by 255, so 0xff7f50 gives 255, 127 and 80, or about
    // 1.0, 0.498 and 0.314.
    return {((rgb >> 16) & 0xff) / 255.0f, ((rgb >> 8) & 0xff) / 255.0f, (rgb & 0xff) / 255.0f, alpha};
}

// Returns -1 for anything that is not a hex digit, which ParseHex takes as a reason to reject the
// whole colour.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = Lower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Expects the digits without the '#'. Only 3, 4, 6 or 8 digits make a colour; the 4 and 8 digit
// forms end in alpha, and without it the colour is opaque. No digits at all gives nothing.
std::optional<Color> ParseHex(std::string_view hex) {
    std::vector<int> d;
    for (char c : hex) {
        const int v = HexDigit(c);
        if (v < 0) return std::nullopt;
        d.push_back(v);
    }
    if (d.size() == 3 || d.size() == 4) {
        // Multiplying by 17 doubles a digit, as the short form means: 8 becomes 136, which is
        // 0x88, and f becomes 255. So "f80" equals "ff8800".
        Color c{d[0] * 17 / 255.0f, d[1] * 17 / 255.0f, d[2] * 17 / 255.0f, 1.0f};
        if (d.size() == 4) c.a = d[3] * 17 / 255.0f;
        return c;
    }
    if (d.size() == 6 || d.size() == 8) {
        Color c{(d[0] * 16 + d[1]) / 255.0f, (d[2] * 16 + d[3]) / 255.0f, (d[4] * 16 + d[5]) / 255.0f, 1.0f};
        if (d.size() == 8) c.a = (d[6] * 16 + d[7]) / 255.0f;
        return c;
    }
    return std::nullopt;
}

// Out of range values are pulled to the nearer end rather than rejected, and the infinity Number
// can return becomes 1.
float Clamp01(double v) {
    return static_cast<float>(std::clamp(v, 0.0, 1.0));
}

// The arguments of "name(a, b, c / d)": numbers with an optional '%' each.
struct FunctionArg {
    // The number as written, not yet scaled: "50%" is stored as 50 with percent set, because what
    // 100% stands for depends on the colour function.
    double value;
    bool percent;
};
// Reads to the end of the text and fails if anything there is not a number. Commas, slashes and
// plain spaces all separate, so "1, 2, 3 / 50%" and "1 2 3 50%" give the same four arguments.
// Which separator was used is not kept, and the caller checks the count.
std::optional<std::vector<FunctionArg>> FunctionArgs(std::string_view inside) {
    std::vector<FunctionArg> args;
    Scanner s(inside);
    s.SkipSpaces();
    while (!s.AtEnd()) {
        auto v = s.Number();
        if (!v) return std::nullopt;
        FunctionArg arg{*v, false};
        if (s.Peek() == '%') {
            arg.percent = true;
            s.Advance();
        } else if (s.Rest().starts_with("deg")) {
            for (int i = 0; i < 3; ++i) s.Advance();
        }
        args.push_back(arg);
        s.SkipSpaces();
        if (s.Peek() == ',' || s.Peek() == '/') s.Advance();
        s.SkipSpaces();
    }
    return args;
}

// One channel of an HSL colour, where t is a position on the hue circle in whole turns. It climbs
// from p to q over the first sixth, stays at q up to a half, falls back to p by two thirds and
// stays there. One wrap each way is enough, since the caller's hue lies within a turn and is moved
// by at most a third.
float HueToRgb(float p, float q, float t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0f / 6) return p + (q - p) * 6 * t;
    if (t < 0.5f) return q;
    if (t < 2.0f / 3) return p + (q - p) * (2.0f / 3 - t) * 6;
    return p;
}

}  // namespace

void Scanner::SkipSpaces() {
    while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
}

// Takes at most one comma, with spaces on either side. In "1,,2" the second comma stays put, so
// the Number call that follows fails.
void Scanner::SkipSeparator() {
    SkipSpaces();
    if (pos_ < text_.size() && text_[pos_] == ',') {
        ++pos_;
        SkipSpaces();
    }
}

// Looks without moving, and accepts the same beginnings as Number: an optional sign, an optional
// point, then a digit. "-.5" passes, while "-" and "." do not. The two must stay in step, or the
// path loop would turn away numbers that Number can read.
bool Scanner::NumberAhead() const {
    size_t p = pos_;
    if (p < text_.size() && (text_[p] == '+' || text_[p] == '-')) ++p;
    if (p < text_.size() && text_[p] == '.') ++p;
    return p < text_.size() && IsDigit(text_[p]);
}

// Does not skip leading spaces, so callers do that first. On failure the position is unchanged; on
// success it is just past the number.
std::optional<double> Scanner::Number() {
    // Scan the longest prefix in SVG number syntax, then convert just that prefix: "1.5.5" is 1.5
    // followed by .5, and "1e" leaves the 'e' for the next token.
    size_t p = pos_;
    const size_t n = text_.size();
    const bool negative = p < n && text_[p] == '-';
    if (p < n && (text_[p] == '+' || text_[p] == '-')) ++p;
    // The digits as an integer, while they fit a double exactly, and how many follow the point.
    uint64_t mantissa = 0;
    // Both counts include leading zeros. With very many digits the mantissa wraps around, which is
    // defined for unsigned values and harmless here, as it is read only when digitCount is at most
    // 15.
    int digitCount = 0, fractionDigits = 0;
    while (p < n && IsDigit(text_[p])) mantissa = mantissa * 10 + (text_[p++] - '0'), ++digitCount;
    if (p < n && text_[p] == '.') {
        ++p;
        while (p < n && IsDigit(text_[p]))
            mantissa = mantissa * 10 + (text_[p++] - '0'), ++digitCount, ++fractionDigits;
    }
    if (digitCount == 0) return std::nullopt;
    bool exponent = false;
    if (p < n && (text_[p] == 'e' || text_[p] == 'E')) {
        // The exponent is taken only if a digit follows the 'e' and its optional sign. That is
        // what lets ParseLength read "2em" as 2 with the unit "em" instead of failing on a broken
        // exponent.
        size_t q = p + 1;
        if (q < n && (text_[q] == '+' || text_[q] == '-')) ++q;
        if (q < n && IsDigit(text_[q])) {
            while (q < n && IsDigit(text_[q])) ++q;
            p = q;
            exponent = true;
        }
    }
    // Up to 15 digits without an exponent, the common case: the integer and the power of ten are
    // exact doubles, so one division rounds correctly, to the value from_chars reads.
    if (!exponent && digitCount <= 15) {
        constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        // "12.50" is 1250 with two fraction digits, so 1250 / 100 = 12.5. fractionDigits is never
        // above digitCount, which keeps the index inside the table.
        const double value = static_cast<double>(mantissa) / kPowers[fractionDigits];
        pos_ = p;
        return negative ? -value : value;
    }
    // The prefix is at most a few hundred characters in sane files; longer ones are absurd.
    const size_t len = p - pos_;
    // The limit also protects the fixed buffer below, which needs len characters and a terminator.
    // The position still moves past the number, so scanning goes on after it.
    if (len > 400) {
        pos_ = p;
        return std::numeric_limits<double>::infinity();
    }
    // Catches numbers with an exponent and those whose leading zeros took them past 15 digits.
    // What it declines goes through the buffer to strtod, which needs a terminated string that a
    // string_view does not promise.
    const std::optional<double> value = ExactDecimal(text_.substr(pos_, len));
    pos_ = p;
    if (value) return *value;
    char buffer[404];
    // pos_ has already moved, so p - len is where the number began.
    text_.copy(buffer, len, p - len);
    buffer[len] = '\0';
    return LocaleFreeStrtod(buffer);
}

std::optional<bool> Scanner::Flag() {
    SkipSeparator();
    // Takes exactly one character, so flags may run together with what follows: in "0110" the
    // first two calls give false and true, and "10" is left to be read as a coordinate.
    if (pos_ < text_.size() && (text_[pos_] == '0' || text_[pos_] == '1')) return text_[pos_++] == '1';
    return std::nullopt;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// Converts a length to pixels. Percentages are of percentBase, and the absolute units go through
// inches: at 96 dpi, "12pt" is 12 * 96 / 72 = 16. A "px" value is the same as one with no unit,
// whatever the dpi. Units are matched in lower case only, and an unknown one gives nothing.
std::optional<double> ParseLength(std::string_view text, double percentBase, double dpi, double fontSize,
                                  NumberCheck& check) {
    Scanner s(Trim(text));
    auto v = s.Number();
    if (!v) return std::nullopt;
    double value = check.Checked(*v);
    std::string_view unit = Trim(s.Rest());
    if (unit.empty() || unit == "px") return value;
    if (unit == "%") return value / 100.0 * percentBase;
    if (unit == "pt") return value * dpi / 72.0;
    if (unit == "pc") return value * dpi / 6.0;
    if (unit == "in") return value * dpi;
    if (unit == "cm") return value * dpi / 2.54;
    if (unit == "mm") return value * dpi / 25.4;
    if (unit == "em") return value * fontSize;
    if (unit == "ex") return value * fontSize * 0.5;
    return std::nullopt;
}

// Tries the forms in order: hex, the two special keywords, a function with parentheses, then the
// table of names. Keywords and function names are matched in any case. currentColor is returned as
// given, so the caller must have resolved it beforehand.
std::optional<Color> ParseColor(std::string_view text, const Color& currentColor) {
    text = Trim(text);
    if (text.empty()) return std::nullopt;
    if (text.front() == '#') return ParseHex(text.substr(1));
    if (EqualsIgnoreCase(text, "currentColor")) return currentColor;
    if (EqualsIgnoreCase(text, "transparent")) return Color::Clear();
    const size_t open = text.find('(');
    if (open != std::string_view::npos) {
        if (text.back() != ')') return std::nullopt;
        std::string name;
        for (char c : Trim(text.substr(0, open))) name += Lower(c);
        // The 2 takes off both parentheses: for "rgb(1,2,3)", of length 10 with the parenthesis at
        // 3, the count is 5 and the inside is "1,2,3".
        auto args = FunctionArgs(text.substr(open + 1, text.size() - open - 2));
        if (!args || args->size() < 3 || args->size() > 4) return std::nullopt;
        const auto& a = *args;
        float alpha = 1.0f;
        // Alpha runs from 0 to 1 when it is a plain number, unlike the colour channels, so 0.5 and
        // 50% mean the same.
        if (a.size() == 4) alpha = Clamp01(a[3].percent ? a[3].value / 100.0 : a[3].value);
        if (name == "rgb" || name == "rgba") {
            auto channel = [](const FunctionArg& arg) {
                return Clamp01(arg.percent ? arg.value / 100.0 : arg.value / 255.0);
            };
            return Color{channel(a[0]), channel(a[1]), channel(a[2]), alpha};
        }
        if (name == "hsl" || name == "hsla") {
            // The hue becomes a fraction of a turn. fmod keeps the sign of its input, so -120
            // gives -1/3, and adding 1 moves it to 2/3, the same hue as 240.
            float h = static_cast<float>(std::fmod(a[0].value / 360.0, 1.0));
            if (h < 0) h += 1.0f;
            const float sat = Clamp01(a[1].value / 100.0), light = Clamp01(a[2].value / 100.0);
            if (sat == 0.0f) return Color{light, light, light, alpha};
            // q is the highest channel and p the lowest, and the three channels are read a third
            // of a turn apart. For hsl(120, 100%, 50%), q is 1 and p is 0. Red is then read at 2/3
            // and blue at 0, which both give p, while green at 1/3 gives q: pure green.
            const float q = light < 0.5f ? light * (1 + sat) : light + sat - light * sat;
            const float p = 2 * light - q;
            return Color{HueToRgb(p, q, h + 1.0f / 3), HueToRgb(p, q, h), HueToRgb(p, q, h - 1.0f / 3),
                         alpha};
        }
        return std::nullopt;
    }
    std::string lower;
    for (char c : text) lower += Lower(c);
    for (const auto& named : kNamedColors)
        if (lower == named.name) return FromRgb(named.rgb);
    return std::nullopt;
}

// currentColor is kept as a kind of its own rather than resolved here, so whoever uses the paint
// can supply the colour. An empty result means the text is no paint at all, which differs from
// "none".
std::optional<DeclaredPaint> ParsePaint(std::string_view text) {
    text = Trim(text);
    DeclaredPaint p;
    // A default DeclaredPaint stands for "none".
    if (text == "none") return p;
    if (EqualsIgnoreCase(text, "currentColor")) {
        p.kind = DeclaredPaint::Kind::CurrentColor;
        return p;
    }
    // A reference to an element of the same document, with an optional fallback after it: "url(#g)
    // red" gives the url "g" and a red fallback. References that do not begin with '#' are
    // refused.
    if (text.starts_with("url(")) {
        const size_t close = text.find(')');
        if (close == std::string_view::npos) return std::nullopt;
        std::string_view ref = Trim(text.substr(4, close - 4));
        if (ref.size() >= 2 && (ref.front() == '"' || ref.front() == '\''))
            ref = ref.substr(1, ref.size() - 2);
        if (!ref.starts_with('#')) return std::nullopt;
        p.kind = DeclaredPaint::Kind::Url;
        p.url = std::string(ref.substr(1));
        std::string_view rest = Trim(text.substr(close + 1));
        if (rest == "none") {
            p.fallbackKind = DeclaredPaint::Kind::None;
        } else if (!rest.empty()) {
            // A fallback that cannot be parsed, or that is itself a url, is ignored and the
            // reference is still returned.
            if (auto fallback = ParsePaint(rest); fallback && fallback->kind != DeclaredPaint::Kind::Url) {
                p.fallbackKind = fallback->kind;
                p.fallback = fallback->color;
            }
        }
        return p;
    }
    // The black passed here is never used as a result, because currentColor was dealt with above.
    // ParseColor just needs an argument.
    auto c = ParseColor(text, Color::Black());
    if (!c) return std::nullopt;
    p.kind = DeclaredPaint::Kind::Color;
    p.color = *c;
    return p;
}

// For values such as opacities: "50%" gives 0.5 and "1.7" is pulled down to 1. Text after the
// number, apart from '%', has no effect. A number that is not finite is refused rather than
// clamped.
std::optional<float> ParseUnitInterval(std::string_view text) {
    Scanner s(Trim(text));
    auto v = s.Number();
    if (!v || !std::isfinite(*v)) return std::nullopt;
    double value = *v;
    if (s.Peek() == '%') value /= 100.0;
    return Clamp01(value);
}

AspectRatio ParseAspectRatio(std::string_view preserveAspectRatio) {
    Scanner words(preserveAspectRatio);
    // Returns the next run of characters that are not spaces, or an empty string at the end, so a
    // missing word simply matches none of the keywords below.
    auto word = [&]() {
        words.SkipSpaces();
        std::string out;
        while (!words.AtEnd() && !IsSpace(words.Peek())) {
            out += words.Peek();
            words.Advance();
        }
        return out;
    };
    std::string align = word();
    if (align == "defer") align = word();
    AspectRatio ratio;
    if (align == "none") {
        ratio.none = true;
        return ratio;
    }
    // Accepts the shape of "xMidYMid": three letters after the 'x' and three after the 'Y'.
    // "xMinYMax" gives 0 and 1, and "Mid" or any other three letters give 0.5. Text of another
    // shape leaves the alignment at AspectRatio's defaults.
    if (align.size() == 8 && align[0] == 'x' && align[4] == 'Y') {
        auto position = [](std::string_view p) { return p == "Min" ? 0.0f : p == "Max" ? 1.0f : 0.5f; };
        ratio.alignX = position(std::string_view(align).substr(1, 3));
        ratio.alignY = position(std::string_view(align).substr(5, 3));
    }
    ratio.slice = word() == "slice";
    return ratio;
}

// Maps viewBox onto a w by h area whose corner is at the origin. The width and height of viewBox
// divide here, so the caller must make sure neither is zero.
Affine2D ViewBoxTransform(const Rect& viewBox, double w, double h, std::string_view preserveAspectRatio) {
    const AspectRatio ratio = ParseAspectRatio(preserveAspectRatio);
    const double sx = w / viewBox.width, sy = h / viewBox.height;
    if (ratio.none) {
        return Compose(Affine2D::Scaling(static_cast<float>(sx), static_cast<float>(sy)),
                       Affine2D::Translation(-viewBox.x, -viewBox.y));
    }
    // The smaller scale fits the whole box inside, and the larger covers the area. A 100 by 50 box
    // in 200 by 200 has scales 2 and 4: fitted, it is 100 high and moves down (200 - 100) * 0.5 =
    // 50; with slice it is 400 wide and moves left by 100.
    const double scale = ratio.slice ? std::max(sx, sy) : std::min(sx, sy);
    const double tx = (w - viewBox.width * scale) * ratio.alignX,
                 ty = (h - viewBox.height * scale) * ratio.alignY;
    return Compose(Affine2D::Translation(static_cast<float>(tx), static_cast<float>(ty)),
                   Compose(Affine2D::Scaling(static_cast<float>(scale), static_cast<float>(scale)),
                           Affine2D::Translation(-viewBox.x, -viewBox.y)));
}

// Parses a list such as "translate(10) scale(2)". It is all or nothing: an unknown name, a wrong
// number of arguments or a missing parenthesis discards the whole list. Function names are case
// sensitive, and text with no functions in it returns the starting matrix.
std::optional<Affine2D> ParseTransform(std::string_view text, NumberCheck& check) {
    Affine2D result;
    Scanner s(text);
    s.SkipSeparator();
    while (!s.AtEnd()) {
        std::string name;
        while (!s.AtEnd() && std::isalpha(static_cast<unsigned char>(s.Peek()))) {
            name += s.Peek();
            s.Advance();
        }
        s.SkipSpaces();
        if (name.empty() || s.Peek() != '(') return std::nullopt;
        s.Advance();
        std::vector<double> args;
        s.SkipSpaces();
        while (!s.AtEnd() && s.Peek() != ')') {
            auto v = s.Number();
            if (!v) return std::nullopt;
            args.push_back(check.Checked(*v));
            s.SkipSeparator();
        }
        if (s.Peek() != ')') return std::nullopt;
        s.Advance();
        const size_t n = args.size();
        Affine2D t;
        constexpr double kDegrees = std::numbers::pi / 180.0;
        if (name == "matrix" && n == 6) {
            // The six values keep their written order. The first pair is where the x axis goes,
            // the second where the y axis goes, and the last is the shift, a layout the rotate and
            // skew matrices below share.
            for (int i = 0; i < 6; ++i) t.m[i] = static_cast<float>(args[i]);
        } else if (name == "translate" && (n == 1 || n == 2)) {
            t = Affine2D::Translation(static_cast<float>(args[0]),
                                      n == 2 ? static_cast<float>(args[1]) : 0.0f);
        } else if (name == "scale" && (n == 1 || n == 2)) {
            // One argument scales both axes alike, whereas a lone translate argument leaves y at
            // 0.
            t = Affine2D::Scaling(static_cast<float>(args[0]),
                                  static_cast<float>(n == 2 ? args[1] : args[0]));
        } else if (name == "rotate" && (n == 1 || n == 3)) {
            const double a = args[0] * kDegrees;
            const float c = static_cast<float>(std::cos(a)), sn = static_cast<float>(std::sin(a));
            t = Affine2D{{c, sn, -sn, c, 0, 0}};
            if (n == 3) {
                const float cx = static_cast<float>(args[1]), cy = static_cast<float>(args[2]);
                // Rotation about a point: move that point to the origin, turn, and move it back.
                t = Compose(Affine2D::Translation(cx, cy), Compose(t, Affine2D::Translation(-cx, -cy)));
            }
        } else if (name == "skewX" && n == 1) {
            t = Affine2D{{1, 0, static_cast<float>(std::tan(args[0] * kDegrees)), 1, 0, 0}};
        } else if (name == "skewY" && n == 1) {
            t = Affine2D{{1, static_cast<float>(std::tan(args[0] * kDegrees)), 0, 1, 0, 0}};
        } else {
            return std::nullopt;
        }
        // Each new function goes on the right, so the last one written acts on a point first. In
        // "translate(10) scale(2)", x = 1 is doubled to 2 and then moved to 12.
        result = Compose(result, t);
        s.SkipSeparator();
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Path data.

namespace {

Vector2 ToVec(double x, double y) {
    return {static_cast<float>(x), static_cast<float>(y)};
}

// Stores a straight line as a cubic with its control points at one and two thirds, so contours
// hold a single kind of segment. From 0 to 3 the controls are 1 and 2. The final true marks the
// segment as straight; curves pass false.
void LineTo(Contour& c, Vector2 from, Vector2 to) {
    c.segments.push_back({from + (to - from) * (1.0f / 3.0f), from + (to - from) * (2.0f / 3.0f), to, true});
}

}  // namespace

// Appends an SVG elliptical arc as cubics. The contour must already end, or start, at `from`,
// because only the segments are added. Equal endpoints add nothing, and a zero radius gives a
// straight line. The sign of a radius is ignored.
void AppendArc(Contour& contour, Vector2 from, double rx, double ry, double xAxisRotationDegrees,
               bool largeArc, bool sweep, Vector2 to) {
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    if (from == to) return;
    if (rx == 0.0 || ry == 0.0) {
        LineTo(contour, from, to);
        return;
    }
    // Endpoint to centre parameterisation.
    const double phi = xAxisRotationDegrees * std::numbers::pi / 180.0;
    const double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
    const double dx = (from.x - to.x) / 2.0, dy = (from.y - to.y) / 2.0;
    const double x1 = cosPhi * dx + sinPhi * dy, y1 = -sinPhi * dx + cosPhi * dy;
    // Above 1 the ellipse is too small to reach both endpoints, and both radii grow by the same
    // factor until it just does. From (10, 0) to (-10, 0) with radius 5, lambda is 4, so the radii
    // double to 10 and the centre lands midway.
    const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    if (lambda > 1.0) {
        const double s = std::sqrt(lambda);
        rx *= s;
        ry *= s;
    }
    const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    // After such scaling num should be 0 but rounding can leave it slightly negative, and the max
    // keeps sqrt from returning NaN.
    double coef = den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0.0;
    // Two ellipses of this size pass through both endpoints. The sign chooses the centre that fits
    // the two flags.
    if (largeArc == sweep) coef = -coef;
    const double cxp = coef * rx * y1 / ry, cyp = -coef * ry * x1 / rx;
    const double cx = cosPhi * cxp - sinPhi * cyp + (from.x + to.x) / 2.0;
    const double cy = sinPhi * cxp + cosPhi * cyp + (from.y + to.y) / 2.0;
    auto angle = [](double ux, double uy, double vx, double vy) {
        return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    const double theta1 = angle(1, 0, (x1 - cxp) / rx, (y1 - cyp) / ry);
    double delta = angle((x1 - cxp) / rx, (y1 - cyp) / ry, (-x1 - cxp) / rx, (-y1 - cyp) / ry);
    // atan2 gives the shorter way round, so a full turn is added or removed when its direction
    // disagrees with sweep. A delta of minus a quarter turn with sweep set becomes three quarters
    // of a turn.
    if (!sweep && delta > 0) delta -= 2 * std::numbers::pi;
    if (sweep && delta < 0) delta += 2 * std::numbers::pi;
    // Endpoints beyond float range (1e88 read into a float) leave no centre to turn around.
    if (!std::isfinite(delta) || !std::isfinite(theta1) || !std::isfinite(cx) || !std::isfinite(cy)) {
        LineTo(contour, from, to);
        return;
    }
    // At most a quarter turn per cubic.
    const int pieces =
        std::max(1, static_cast<int>(std::ceil(std::fabs(delta) / (std::numbers::pi / 2) - 1e-9)));
    const double step = delta / pieces;
    // The control point distance, in units of the derivative, that makes a cubic follow an arc of
    // this angle. A quarter turn gives about 0.5523, the kappa used below. For a negative step k
    // is negative too, which turns the tangents the way the arc runs.
    const double k = 4.0 / 3.0 * std::tan(step / 4.0);
    auto point = [&](double t) {
        const double ex = rx * std::cos(t), ey = ry * std::sin(t);
        return std::pair{cosPhi * ex - sinPhi * ey + cx, sinPhi * ex + cosPhi * ey + cy};
    };
    auto derivative = [&](double t) {
        const double ex = -rx * std::sin(t), ey = ry * std::cos(t);
        return std::pair{cosPhi * ex - sinPhi * ey, sinPhi * ex + cosPhi * ey};
    };
    double t = theta1;
    for (int i = 0; i < pieces; ++i) {
        const double t2 = t + step;
        auto [ax, ay] = point(t);
        auto [bx, by] = point(t2);
        auto [dax, day] = derivative(t);
        auto [dbx, dby] = derivative(t2);
        // The last piece ends on the caller's own point, not the computed one, so rounding leaves
        // no gap before the next segment.
        const Vector2 end = i == pieces - 1 ? to : ToVec(bx, by);
        contour.segments.push_back(
            {ToVec(ax + k * dax, ay + k * day), ToVec(bx - k * dbx, by - k * dby), end, false});
        t = t2;
    }
}

// Begins at the point with the largest x and goes towards larger y, one cubic to a quarter. The
// last segment returns to exactly the start, so closing needs no further line.
void AppendEllipse(std::vector<Contour>& out, double cx, double cy, double rx, double ry) {
    constexpr double kappa = 0.5522847498307936;  // 4/3 (sqrt 2 - 1): a quarter circle as one cubic
    Contour c;
    c.closed = true;
    c.start = ToVec(cx + rx, cy);
    const double ox = rx * kappa, oy = ry * kappa;
    c.segments.push_back({ToVec(cx + rx, cy + oy), ToVec(cx + ox, cy + ry), ToVec(cx, cy + ry), false});
    c.segments.push_back({ToVec(cx - ox, cy + ry), ToVec(cx - rx, cy + oy), ToVec(cx - rx, cy), false});
    c.segments.push_back({ToVec(cx - rx, cy - oy), ToVec(cx - ox, cy - ry), ToVec(cx, cy - ry), false});
    c.segments.push_back({ToVec(cx + ox, cy - ry), ToVec(cx + rx, cy - oy), ToVec(cx + rx, cy), false});
    out.push_back(std::move(c));
}

void AppendRect(std::vector<Contour>& out, double x, double y, double w, double h, double rx, double ry) {
    // A radius can be at most half its side: with w = 10, an rx of 8 becomes 5, and the top and
    // bottom edges shrink to zero length. If either radius is then zero or less, all corners are
    // square.
    rx = std::min(rx, w / 2);
    ry = std::min(ry, h / 2);
    Contour c;
    c.closed = true;
    if (rx <= 0 || ry <= 0) {
        c.start = ToVec(x, y);
        LineTo(c, c.start, ToVec(x + w, y));
        LineTo(c, ToVec(x + w, y), ToVec(x + w, y + h));
        LineTo(c, ToVec(x + w, y + h), ToVec(x, y + h));
        LineTo(c, ToVec(x, y + h), c.start);
        out.push_back(std::move(c));
        return;
    }
    constexpr double kappa = 0.5522847498307936;
    // The distance from a corner to the control points near it. With rx = 10, ox is about 4.48, so
    // the curve's controls lie on the edges that much short of the corner.
    const double ox = rx * (1 - kappa), oy = ry * (1 - kappa);
    c.start = ToVec(x + rx, y);
    LineTo(c, c.start, ToVec(x + w - rx, y));
    c.segments.push_back({ToVec(x + w - ox, y), ToVec(x + w, y + oy), ToVec(x + w, y + ry), false});
    LineTo(c, ToVec(x + w, y + ry), ToVec(x + w, y + h - ry));
    c.segments.push_back(
        {ToVec(x + w, y + h - oy), ToVec(x + w - ox, y + h), ToVec(x + w - rx, y + h), false});
    LineTo(c, ToVec(x + w - rx, y + h), ToVec(x + rx, y + h));
    c.segments.push_back({ToVec(x + ox, y + h), ToVec(x, y + h - oy), ToVec(x, y + h - ry), false});
    LineTo(c, ToVec(x, y + h - ry), ToVec(x, y + ry));
    c.segments.push_back({ToVec(x, y + oy), ToVec(x + ox, y), c.start, false});
    out.push_back(std::move(c));
}

namespace {

// The state of one path's parse between its commands: the pen, the open subpath and what the
// smooth curve commands reflect.
struct PathParser {
    PathParser(std::string_view data, NumberCheck& numberCheck) : s(data), check(numberCheck) {}

    Scanner s;
    NumberCheck& check;
    PathParseResult result;
    // lastControl has meaning only when the previous command was a curve of the same family, so
    // the code tests `previous` before reflecting it.
    Vector2 current, subpathStart, lastControl;
    char previous = 0;  // the previous command (upper case), for S and T reflections
    bool haveContour = false;

    // The contour being drawn; a drawing command after a moveto or a closepath starts one.
    Contour& contour() {
        if (!haveContour) {
            result.contours.push_back({});
            result.contours.back().start = current;
            subpathStart = current;
            haveContour = true;
        }
        return result.contours.back();
    }

    // Skips one separator first, and leaves `out` untouched on failure. Joined with && by the
    // callers, the reads stop at the first missing number.
    bool number(double& out) {
        s.SkipSeparator();
        auto v = s.Number();
        if (!v) return false;
        out = check.Checked(*v);
        return true;
    }

    // Reads one command's arguments (`upper`: the command in upper case) and draws it. False on
    // a syntax error. A moveto turns `command` into the lineto its further pairs are.
    bool Command(char upper, bool relative, Vector2 base, char& command);
};

// Each case reads all its arguments before it draws, so a command cut short adds no segment and
// leaves the pen where it was. `base` is the pen for relative commands and the origin for absolute
// ones, fixed for all points of one command.
bool PathParser::Command(char upper, bool relative, Vector2 base, char& command) {
    bool ok = true;
    switch (upper) {
        case 'M': {
            double x, y;
            if (!(ok = number(x) && number(y))) break;
            current = base + ToVec(x, y);
            // Opening the contour at once, rather than at the next drawing command, records the
            // subpath's start and gives a closepath right after the moveto something to close.
            haveContour = false;
            contour();
            command = relative ? 'l' : 'L';
            break;
        }
        case 'L': {
            double x, y;
            if (!(ok = number(x) && number(y))) break;
            const Vector2 to = base + ToVec(x, y);
            LineTo(contour(), current, to);
            current = to;
            break;
        }
        case 'H':
        case 'V': {
            double v;
            if (!(ok = number(v))) break;
            Vector2 to = current;
            if (upper == 'H')
                to.x = static_cast<float>(relative ? current.x + v : v);
            else
                to.y = static_cast<float>(relative ? current.y + v : v);
            LineTo(contour(), current, to);
            current = to;
            break;
        }
        case 'C': {
            double x1, y1, x2, y2, x, y;
            if (!(ok = number(x1) && number(y1) && number(x2) && number(y2) && number(x) && number(y))) break;
            const Vector2 p1 = base + ToVec(x1, y1), p2 = base + ToVec(x2, y2), p3 = base + ToVec(x, y);
            contour().segments.push_back({p1, p2, p3, false});
            lastControl = p2;
            current = p3;
            break;
        }
        case 'S': {
            double x2, y2, x, y;
            if (!(ok = number(x2) && number(y2) && number(x) && number(y))) break;
            // Mirrors the last control point through the pen: with the pen at 10 and the control
            // at 8, the new control is 12. After any other command the control point is the pen
            // itself.
            const Vector2 p1 = (previous == 'C' || previous == 'S') ? current * 2.0f - lastControl : current;
            const Vector2 p2 = base + ToVec(x2, y2), p3 = base + ToVec(x, y);
            contour().segments.push_back({p1, p2, p3, false});
            lastControl = p2;
            current = p3;
            break;
        }
        case 'Q':
        case 'T': {
            Vector2 q;
            double x, y;
            if (upper == 'Q') {
                double qx, qy;
                if (!(ok = number(qx) && number(qy))) break;
                q = base + ToVec(qx, qy);
            } else {
                // Reflects only after Q or T. What is stored is the quadratic's own control point,
                // not the cubic ones derived from it, so a chain of T commands mirrors the right
                // point.
                q = (previous == 'Q' || previous == 'T') ? current * 2.0f - lastControl : current;
            }
            if (!(ok = number(x) && number(y))) break;
            const Vector2 p3 = base + ToVec(x, y);
            // A quadratic as a cubic: control points two thirds of the way to q.
            contour().segments.push_back(
                {current + (q - current) * (2.0f / 3.0f), p3 + (q - p3) * (2.0f / 3.0f), p3, false});
            lastControl = q;
            current = p3;
            break;
        }
        case 'A': {
            double rx, ry, rotation, x, y;
            std::optional<bool> large, sweep;
            if (!(ok = number(rx) && number(ry) && number(rotation))) break;
            // Flags are read by Flag and not as numbers, since "01" would otherwise become the
            // single number 1. The second is tried only if the first was found.
            large = s.Flag();
            sweep = large ? s.Flag() : std::nullopt;
            if (!(ok = sweep.has_value() && number(x) && number(y))) break;
            const Vector2 to = base + ToVec(x, y);
            AppendArc(contour(), current, rx, ry, rotation, *large, *sweep, to);
            current = to;
            break;
        }
        case 'Z': {
            if (haveContour) {
                Contour& c = contour();
                // The closing line is left out when the pen is already at the start, to avoid a
                // segment of zero length.
                if (!(current == subpathStart)) LineTo(c, current, subpathStart);
                c.closed = true;
            }
            // The pen returns to the subpath's start, so a drawing command that follows without a
            // moveto opens its new contour there.
            current = subpathStart;
            haveContour = false;
            break;
        }
        default:
            ok = false;
            break;
    }
    return ok;
}

}  // namespace

// Each pass of the loop handles one command with one set of arguments. At an error or the limit it
// stops and sets the matching flag, and the contours drawn up to then are still returned. Empty
// data gives an empty result with no error.
PathParseResult ParsePathData(std::string_view data, size_t maxSegments, NumberCheck& check) {
    PathParser parser(data, check);
    Scanner& s = parser.s;
    PathParseResult& result = parser.result;
    char command = 0;
    s.SkipSpaces();
    while (true) {
        s.SkipSeparator();
        if (s.AtEnd()) break;
        const char c = s.Peek();
        if (std::isalpha(static_cast<unsigned char>(c))) {
            // A path starts with a moveto.
            if (command == 0 && c != 'M' && c != 'm') {
                result.syntaxError = true;
                break;
            }
            command = c;
            // A number in place of a letter repeats the previous command, as in "L 1 1 2 2". There
            // must be one to repeat, and a closepath takes no arguments. Refusing everything else
            // also means each pass consumes some input, so the loop ends.
            s.Advance();
        } else if (!s.NumberAhead() || command == 0 || command == 'z' || command == 'Z') {
            result.syntaxError = true;
            break;
        }
        // After a moveto, further coordinate pairs are implicit linetos.
        const bool relative = std::islower(static_cast<unsigned char>(command));
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(command)));
        // Taken anew on each pass, so repeated relative arguments build on one another: "l 1 0 1
        // 0" moves the pen by 2.
        const Vector2 base = relative ? parser.current : Vector2{};
        // Tested after the end of the data, so a path that finishes right at the limit is not
        // called too large.
        if (result.segments >= maxSegments) {
            result.tooLarge = true;
            break;
        }
        if (!parser.Command(upper, relative, base, command)) {
            result.syntaxError = true;
            break;
        }
        // Uses `upper`, worked out before Command could turn a moveto into a lineto, so it names
        // the command that really ran.
        parser.previous = upper;
        // Counts commands that leave a contour open, movetos among them, and not cubics: an arc
        // made of four pieces adds one.
        if (parser.haveContour) result.segments = result.segments + 1;
    }
    // Drop contours that hold nothing but their start point ("M x y Z" is kept: a zero-length
    // subpath, which caps draw as a dot).
    std::erase_if(result.contours, [](const Contour& c) { return c.segments.empty() && !c.closed; });
    // `result` is a reference to a member of parser, not a local object, so without the move the
    // contours would be copied.
    return std::move(result);
}

}  // namespace hueleaf::svg
