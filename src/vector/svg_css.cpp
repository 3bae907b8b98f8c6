// Style sheets and the cascade: selectors matched against pugixml elements.

#include "vector/svg_css.h"

#include <algorithm>
#include <cctype>

#include "vector/svg_syntax.h"

namespace hueleaf::svg {

namespace {

// clang-format off
constexpr std::array<const char*, static_cast<size_t>(Prop::Count)> kPropNames = {
    "fill", "fill-opacity", "fill-rule", "stroke", "stroke-width", "stroke-opacity", "stroke-linejoin",
    "stroke-linecap", "stroke-miterlimit", "color", "visibility", "display", "opacity", "stop-color",
    "stop-opacity", "filter", "mask", "clip-path", "stroke-dasharray", "transform", "stroke-dashoffset",
    "clip-rule", "font-size", "overflow"};
// clang-format on

std::optional<Prop> PropByName(std::string_view name) {
    // The index found here is cast straight to Prop, so kPropNames must list its names in the
    // enum's order. The comparison is exact, so "Fill" finds nothing.
    for (size_t i = 0; i < kPropNames.size(); ++i)
        if (name == kPropNames[i]) return static_cast<Prop>(i);
    return std::nullopt;
}

// CSS text without its comments.
std::string WithoutComments(std::string_view css) {
    // Built as a copy because callers slice the result into views, which need one string without
    // gaps.
    std::string text;
    text.reserve(css.size());
    for (size_t i = 0; i < css.size(); ++i) {
        if (css[i] == '/' && i + 1 < css.size() && css[i + 1] == '*') {
            const size_t end = css.find("*/", i + 2);
            // A comment that is never closed swallows the rest of the text.
            if (end == std::string_view::npos) break;
            // Lands on the closing '/', and the loop's own ++i then steps past it.
            i = end + 1;
            continue;
        }
        text += css[i];
    }
    return text;
}

// Applies the "name: value; ..." declarations of one importance: those marked `!important` or
// the others.
void ApplyDeclarationList(std::string_view css, bool important, Declarations& out) {
    const std::string text =
        css.find("/*") == std::string_view::npos ? std::string(css) : WithoutComments(css);
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find(';', pos);
        if (end == std::string::npos) end = text.size();
        std::string_view decl = std::string_view(text).substr(pos, end - pos);
        pos = end + 1;
        // Splits at the first colon only, so a value may hold further colons. A piece without a
        // colon is dropped and the next one is still read.
        const size_t colon = decl.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view value = Trim(decl.substr(colon + 1));
        bool marked = false;
        // Looks from the right, so only a trailing "!important" counts. It is cut from the value:
        // "red !important" becomes "red".
        if (const size_t bang = value.rfind('!'); bang != std::string_view::npos) {
            marked = EqualsIgnoreCase(Trim(value.substr(bang + 1)), "important");
            if (marked) value = Trim(value.substr(0, bang));
        }
        // Cascade calls this twice per source, once for each importance, so every declaration is
        // applied in exactly one of the two passes.
        if (marked != important) continue;
        // Unknown properties are ignored. Set overwrites, so of two declarations of one property
        // in the same list the later wins.
        if (auto prop = PropByName(Trim(decl.substr(0, colon)))) out.Set(*prop, value);
    }
}

// Compares whole words between white space: "big red" holds "red" but not "re". AttributeTest uses
// it for `~=` too.
bool HasClass(std::string_view classList, std::string_view cls) {
    size_t pos = 0;
    while (pos < classList.size()) {
        while (pos < classList.size() && std::isspace(static_cast<unsigned char>(classList[pos]))) ++pos;
        size_t end = pos;
        while (end < classList.size() && !std::isspace(static_cast<unsigned char>(classList[end]))) ++end;
        // Trailing white space leaves an empty word here; without `end > pos` it would equal an
        // empty `cls`.
        if (end > pos && classList.substr(pos, end - pos) == cls) return true;
        pos = end;
    }
    return false;
}

// One attribute test of a selector: [name], [name=v], [name~=v], [name|=v], [name^=v], [name$=v],
// [name*=v].
struct AttributeTest {
    std::string name;
    char op = 0;  // 0: present; '=', '~', '|', '^', '$', '*'
    std::string value;

    bool Matches(const pugi::xml_node& node) const {
        const pugi::xml_attribute a = node.attribute(name.c_str());
        // An absent attribute fails every test, while one that is present but empty still passes
        // [name].
        if (!a) return false;
        const std::string_view v = a.value();
        switch (op) {
            case 0:
                return true;
            case '=':
                return v == value;
            case '~':
                // The empty-value guards here and below matter because every string starts with,
                // ends with and contains the empty string.
                return !value.empty() && HasClass(v, value);
            case '|':
                // Matches the value itself or the value followed by a hyphen: for "en" both "en"
                // and "en-US" pass, "english" does not.
                return v == value ||
                       (v.starts_with(value) && v.size() > value.size() && v[value.size()] == '-');
            case '^':
                return !value.empty() && v.starts_with(value);
            case '$':
                return !value.empty() && v.ends_with(value);
            case '*':
                return !value.empty() && v.find(value) != std::string_view::npos;
        }
        return false;
    }
};

// A compound selector: a type (empty: any), classes, an id and attribute tests.
struct Compound {
    std::string tag;
    std::string id;
    std::vector<std::string> classes;
    std::vector<AttributeTest> attributes;
};

// Every part must hold, and parts that are empty ask nothing, so the compound of a bare `*`
// matches any element.
bool CompoundMatches(const Compound& c, const pugi::xml_node& node) {
    if (!c.tag.empty() && c.tag != LocalName(node)) return false;
    // as_string() gives "" for a missing attribute, so an element without an id can't match a
    // compound that has one.
    if (!c.id.empty() && c.id != node.attribute("id").as_string()) return false;
    const std::string_view classes = node.attribute("class").as_string();
    for (const auto& cls : c.classes)
        if (!HasClass(classes, cls)) return false;
    for (const auto& a : c.attributes)
        if (!a.Matches(node)) return false;
    return true;
}

}  // namespace

// The view points at the name stored in the node, so it must not be kept past a rename or the
// document's end.
std::string_view LocalName(const pugi::xml_node& node) {
    std::string_view name = node.name();
    if (name.starts_with("svg:")) name.remove_prefix(4);
    return name;
}

// Filled by ParseSelector and ParseStyleSheet. `child` has one entry fewer than `compounds`, and
// `compounds` is never empty once parsing succeeds; Matches relies on that for its size() - 1.
struct StyleSheet::Rule {
    std::vector<Compound> compounds;  // left to right
    std::vector<bool> child;          // between compounds i and i + 1: '>' (else a descendant)
    int specificity = 0;              // ids, then classes and attributes, then types
    int order = 0;
    std::string declarations;

    bool Matches(const pugi::xml_node& node) const {
        // Counts compound tests for one rule on one element. When it runs out the rule simply
        // counts as not matching.
        int budget = 10000;  // descendant chains may backtrack: bounded on hostile sheets
        // Starts at the rightmost compound, the one that must fit the element itself, and works
        // towards the ancestors.
        return MatchesFrom(node, compounds.size() - 1, budget);
    }

  private:
    // Tests compound i on `node`, then seeks an ancestor for compound i - 1. For "g a rect" a rect
    // is tested first, then each `a` above it, and for each of those a `g` higher up. `budget` is
    // a reference so that all branches draw on the same count.
    bool MatchesFrom(const pugi::xml_node& node, size_t i, int& budget) const {
        if (--budget < 0 || !CompoundMatches(compounds[i], node)) return false;
        if (i == 0) return true;
        // The climb ends at the document node, which is not an element.
        for (pugi::xml_node up = node.parent(); up && up.type() == pugi::node_element; up = up.parent()) {
            if (MatchesFrom(up, i - 1, budget)) return true;
            // For '>' only the direct parent may fit, so the climb stops after one step.
            if (child[i - 1]) break;
        }
        return false;
    }
};

namespace {

using CssRule = StyleSheet::Rule;

// One selector of a rule's group: compounds joined by descendant (white space) and child (`>`)
// combinators. False for what is not supported (pseudo-classes, sibling combinators, ...).
bool ParseSelector(std::string_view one, CssRule& rule) {
    // The lambdas below share this cursor. On false `rule` may be half filled, and the caller must
    // discard it.
    size_t i = 0;
    auto isName = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ||
               static_cast<unsigned char>(c) >= 0x80;
    };
    // Colons are accepted only for attribute names such as xlink:href; elsewhere a colon would
    // start a pseudo-class and has to end the name.
    auto name = [&](bool colon = false) {
        size_t j = i;
        while (j < one.size() && (isName(one[j]) || (colon && one[j] == ':'))) ++j;
        std::string n(one.substr(i, j - i));
        i = j;
        return n;
    };
    // Reports whether anything was skipped, since white space alone is the descendant combinator.
    auto space = [&] {
        bool any = false;
        while (i < one.size() && std::isspace(static_cast<unsigned char>(one[i]))) ++i, any = true;
        return any;
    };
    int ids = 0, classes = 0, types = 0;
    bool childNext = false;
    while (true) {
        Compound c;
        // `*` leaves the tag empty, which matches any type and adds nothing to the specificity.
        if (i < one.size() && one[i] == '*')
            ++i;
        else
            c.tag = name();
        if (!c.tag.empty()) ++types;
        while (i < one.size() && (one[i] == '.' || one[i] == '#' || one[i] == '[')) {
            const char kind = one[i++];
            if (kind == '[') {
                space();
                AttributeTest test;
                test.name = name(true);
                space();
                if (i < one.size() && one[i] != ']') {
                    // A plain '=' leaves op at 0 for now. In [class~=a] the '~' is taken as op,
                    // and the next line then requires the '='.
                    if (one[i] != '=') test.op = one[i++];
                    if (i >= one.size() || one[i++] != '=' ||
                        std::string_view("~|^$*=").find(test.op ? test.op : '=') == std::string_view::npos)
                        return false;
                    if (!test.op) test.op = '=';
                    space();
                    if (i < one.size() && (one[i] == '"' || one[i] == '\'')) {
                        const size_t close = one.find(one[i], i + 1);
                        // A quoted value without its closing quote makes the whole selector
                        // unsupported.
                        if (close == std::string_view::npos) return false;
                        test.value = std::string(one.substr(i + 1, close - i - 1));
                        i = close + 1;
                    } else {
                        test.value = name();
                    }
                    space();
                }
                if (test.name.empty() || i >= one.size() || one[i++] != ']') return false;
                c.attributes.push_back(std::move(test));
                // Attribute tests weigh as much as classes.
                ++classes;
                continue;
            }
            std::string n = name();
            if (n.empty()) return false;
            if (kind == '.') {
                c.classes.push_back(std::move(n));
                ++classes;
            } else {
                c.id = std::move(n);
                ++ids;
            }
        }
        // Nothing was read where a compound should stand: a trailing '>', a doubled combinator or
        // a sign such as '+'. A lone `*` is also empty but valid, hence the look at the character
        // before.
        if (c.tag.empty() && c.id.empty() && c.classes.empty() && c.attributes.empty() &&
            (i == 0 || one[i - 1] != '*'))
            return false;
        // The first compound has no combinator before it, which keeps `child` one shorter than
        // `compounds`.
        if (!rule.compounds.empty()) rule.child.push_back(childNext);
        rule.compounds.push_back(std::move(c));
        const bool spaced = space();
        if (i >= one.size()) break;
        childNext = one[i] == '>';
        if (childNext) {
            ++i;
            space();
        } else if (!spaced) {
            // Something directly after a compound that is neither white space nor '>', like the
            // colon in "a:hover".
            return false;
        }
    }
    // "#a .b rect" gives 10000 + 100 + 1 = 10101. The kinds stay apart as long as a selector has
    // fewer than 100 classes and 100 types.
    rule.specificity = ids * 10000 + classes * 100 + types;
    return true;
}

// Parses a style sheet into `rules` (after those already there).
void ParseStyleSheet(std::string_view css, std::vector<CssRule>& rules, bool& unsupported) {
    // Comments go first so that braces and commas inside them can't be taken for structure.
    const std::string text = WithoutComments(css);
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t open = text.find('{', pos);
        if (open == std::string::npos) break;
        std::string_view selectorText = Trim(std::string_view(text).substr(pos, open - pos));
        // Find the matching closing brace (at-rules may nest blocks).
        int depth = 1;
        // Ends one past the matching '}', so a nested block inside an at-rule is skipped together
        // with it.
        size_t close = open + 1;
        while (close < text.size() && depth > 0) {
            if (text[close] == '{') ++depth;
            if (text[close] == '}') --depth;
            ++close;
        }
        // When '{' is the last character the length wraps around to a huge number; the comparison
        // turns that into an empty body.
        std::string_view body =
            std::string_view(text).substr(open + 1, close - open - 2 < text.size() ? close - open - 2 : 0);
        // Moved on before the checks below, so that `continue` goes to the next block.
        pos = close;
        // At-rules without blocks ("@import ...;") come before a selector: drop them.
        while (selectorText.starts_with('@') && selectorText.find(';') != std::string_view::npos)
            selectorText = Trim(selectorText.substr(selectorText.find(';') + 1));
        // What still starts with '@' owns the block just measured, so the block is dropped whole.
        if (selectorText.starts_with('@')) {
            unsupported = true;
            continue;
        }
        size_t start = 0;
        // With no comma left, `start` becomes size + 1 and ends the loop; an empty selector text
        // gives one empty piece, which is skipped.
        while (start <= selectorText.size()) {
            size_t comma = selectorText.find(',', start);
            if (comma == std::string_view::npos) comma = selectorText.size();
            std::string_view one = Trim(selectorText.substr(start, comma - start));
            start = comma + 1;
            if (one.empty()) continue;
            CssRule rule;
            if (!ParseSelector(one, rule)) {
                // Only this selector is lost; the others in its group still become rules.
                unsupported = true;
                continue;
            }
            // `rules` is shared by all sheets, so the count also puts later sheets after earlier
            // ones.
            rule.order = static_cast<int>(rules.size());
            // Each selector of a group keeps its own copy, as `text` dies with this call.
            rule.declarations = std::string(body);
            rules.push_back(std::move(rule));
        }
    }
}

}  // namespace

// `p` must be a real property: Prop::Count would index past the table.
const char* PropName(Prop p) {
    return kPropNames[static_cast<size_t>(p)];
}

// Replaces any earlier value; the cascade rests on this, as whatever is set last wins.
void Declarations::Set(Prop p, std::string_view v) {
    values[static_cast<size_t>(p)] = std::string(Trim(v));
}

// Defined here and not in the header because the vector of rules needs Rule to be a complete type.
StyleSheet::StyleSheet() = default;
StyleSheet::~StyleSheet() = default;

void StyleSheet::Add(std::string_view css) {
    ParseStyleSheet(css, rules_, unsupported_);
}

// Weakest first, so that applying the rules in turn lets the stronger ones overwrite.
void StyleSheet::Sort() {
    std::stable_sort(rules_.begin(), rules_.end(), [](const Rule& a, const Rule& b) {
        return a.specificity != b.specificity ? a.specificity < b.specificity : a.order < b.order;
    });
}

// Each source is applied over the previous one, from weakest to strongest. With fill="red", a rule
// "fill: blue" and style="fill: green", the result is green; had the rule said "blue !important",
// it would be blue.
Declarations StyleSheet::Cascade(const pugi::xml_node& node) const {
    Declarations d;
    for (pugi::xml_attribute a : node.attributes())
        if (auto prop = PropByName(a.name())) d.Set(*prop, a.value());
    // Matching runs once and both passes below reuse the list. As this scratch list belongs to the
    // sheet, two threads must not call Cascade on one sheet together, and its pointers go stale
    // after Add or Sort.
    matched_.clear();
    for (const Rule& rule : rules_)
        if (rule.Matches(node)) matched_.push_back(&rule);
    // A null default tells a missing style attribute from an empty one.
    const char* style = node.attribute("style").as_string(nullptr);
    for (const bool important : {false, true}) {
        for (const Rule* rule : matched_) ApplyDeclarationList(rule->declarations, important, d);
        if (style) ApplyDeclarationList(style, important, d);
    }
    return d;
}

}  // namespace hueleaf::svg
