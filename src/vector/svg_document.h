// The bytes of an SVG file made into the XML text the parser reads: gzip-compressed files
// (.svgz) decompressed, and the internal entities a DOCTYPE declares expanded (pugixml keeps
// only the predefined ones); then the parsed tree's names made independent of prefixes.
// Internal to hueleaf_vector.
#pragma once

#include <cstddef>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>

namespace hueleaf::svg {

// Whether the bytes start as a gzip stream does.
bool IsGzip(std::string_view bytes);

// The decompressed bytes of a gzip stream; nothing (and `error` set) when the stream is corrupt,
// truncated, or decompresses to more than `maxBytes`.
std::optional<std::string> Gunzip(std::string_view bytes, size_t maxBytes, std::string& error);

// The document with every reference to an internal general entity of its DOCTYPE replaced by
// the entity's text (itself expanded), outside comments, CDATA sections and processing
// instructions, into `out`; the DOCTYPE itself is kept. Predefined entities, character
// references and unknown names are left for the parser. Fails (`error` set) when the result
// would exceed `maxBytes`, an entity refers to itself, or entities nest deeper than
// kMaxEntityNesting.
inline constexpr int kMaxEntityNesting = 16;
enum class Expansion { None, Expanded, Failed };  // None: no entity to expand, `out` untouched
Expansion ExpandEntities(std::string_view text, size_t maxBytes, std::string& out, std::string& error);

// Names elements by their namespace rather than their prefix: an element whose prefix is bound
// to the SVG namespace takes its plain name, an attribute whose prefix is bound to XLink the
// "xlink:" prefix (Python's ElementTree writes ns0:svg and ns1:href), so that the importer goes
// by names. Elements of other namespaces keep their prefixes.
void ResolveNamespaces(pugi::xml_node root);

// Both steps, as the importer takes a file: `storage` holds the text when it had to change.
std::optional<std::string_view> DocumentText(std::string_view bytes, size_t maxBytes, std::string& storage,
                                             std::string& error);

}  // namespace hueleaf::svg
