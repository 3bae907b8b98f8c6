// The CSS of SVG documents: the properties the importer reads, style sheets with their
// selectors, and the cascade that gives one element its declared values. Internal to
// hueleaf_vector.
#pragma once

#include <array>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace hueleaf::svg {

// The properties the importer understands.
enum class Prop {
    Fill,
    FillOpacity,
    FillRule,
    Stroke,
    StrokeWidth,
    StrokeOpacity,
    StrokeLinejoin,
    StrokeLinecap,
    StrokeMiterlimit,
    Color,
    Visibility,
    Display,
    Opacity,
    StopColor,
    StopOpacity,
    Filter,
    Mask,
    ClipPath,
    StrokeDasharray,
    Transform,
    StrokeDashoffset,
    ClipRule,
    FontSize,
    Overflow,
    Count
};

// The property's CSS name ("fill", "stroke-width", ...).
const char* PropName(Prop p);

// Declared values of one element, after the cascade.
struct Declarations {
    std::array<std::optional<std::string>, static_cast<size_t>(Prop::Count)> values;
    const std::optional<std::string>& operator[](Prop p) const { return values[static_cast<size_t>(p)]; }
    void Set(Prop p, std::string_view v);
};

// The element's name without an "svg:" prefix.
std::string_view LocalName(const pugi::xml_node& node);

// The rules of a document's style sheets. Supported selectors: type, *, .class, #id and
// attribute tests, compounds of them, descendant and child combinators, groups separated by
// commas; rules with other selectors (and at-rules) are ignored and reported by Unsupported().
class StyleSheet {
  public:
    StyleSheet();
    ~StyleSheet();
    StyleSheet(const StyleSheet&) = delete;
    StyleSheet& operator=(const StyleSheet&) = delete;

    // Adds the rules of one sheet, after those added before.
    void Add(std::string_view css);
    // Orders the rules by specificity, then by source order; call once after the last Add.
    void Sort();
    bool Unsupported() const { return unsupported_; }

    // Presentation attributes, then matching rules (by specificity, then order), then the style
    // attribute; then the `!important` declarations of the rules and of the attribute.
    Declarations Cascade(const pugi::xml_node& node) const;

    struct Rule;  // one selector of a rule with the rule's declarations (svg_css.cpp)

  private:
    std::vector<Rule> rules_;
    mutable std::vector<const Rule*> matched_;  // Cascade's scratch list
    bool unsupported_ = false;
};

}  // namespace hueleaf::svg
