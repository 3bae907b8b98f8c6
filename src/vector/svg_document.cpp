// Gzip input and DOCTYPE entities: what a file needs before pugixml parses it; then its
// namespaces.

#include "vector/svg_document.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace hueleaf::svg {

namespace {

// Used in error messages. Whole units only, rounded down: 1,572,864 bytes read "1 MB", while
// anything under 1,048,576 is given in bytes.
std::string Megabytes(size_t bytes) {
    if (bytes < 1024 * 1024) return std::to_string(bytes) + " bytes";
    return std::to_string(bytes / (1024 * 1024)) + " MB";
}

constexpr std::string_view kSvgNamespace = "http://www.w3.org/2000/svg";
constexpr std::string_view kXlinkNamespace = "http://www.w3.org/1999/xlink";

// The four white-space characters of XML; std::isspace would also take vertical tabs and form
// feeds.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool IsNameChar(char c) {
    // std::isalnum is undefined for negative values, which a plain char can hold. Bytes from 0x80
    // up count as name characters so that UTF-8 names stay whole.
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '_' || c == '-' || c == '.' || c == ':' || u >= 0x80;
}

// The DOCTYPE's internal subset, read for its general entities.
class DoctypeReader {
  public:
    // Keeps only a view, so the text must outlive the reader. All methods move the one cursor
    // `pos_`, and a reader is good for one Read.
    explicit DoctypeReader(std::string_view text) : text_(text) {}

    // Finds the DOCTYPE before the root element; false when there is none (or it is cut short).
    // `end` receives the offset just after it.
    bool Read(std::unordered_map<std::string, std::string>& entities, size_t& end) {
        // The prolog: white space, a byte-order mark, the XML declaration, comments and PIs.
        if (text_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
        // Each turn skips white space and one comment or instruction, until something else starts.
        // An unterminated one means there is no DOCTYPE to read.
        while (true) {
            while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
            if (Rest().starts_with("<?")) {
                if (!SkipPast("?>")) return false;
            } else if (Rest().starts_with("<!--")) {
                if (!SkipPast("-->")) return false;
            } else {
                break;
            }
        }
        if (!Rest().starts_with("<!DOCTYPE")) return false;
        // The length of "<!DOCTYPE".
        pos_ += 9;
        // The name and an external id, up to the internal subset or the end.
        while (pos_ < text_.size() && text_[pos_] != '[' && text_[pos_] != '>') {
            // Quoted identifiers are skipped as a unit, since they may contain '>' or '['.
            if (text_[pos_] == '"' || text_[pos_] == '\'') {
                if (!SkipQuoted()) return false;
            } else {
                ++pos_;
            }
        }
        if (pos_ >= text_.size()) return false;
        if (text_[pos_] == '[') {
            ++pos_;
            // `entities` may already hold some entries when this fails, so the caller must go by
            // the return value.
            if (!ReadSubset(entities)) return false;
        }
        while (pos_ < text_.size() && text_[pos_] != '>') ++pos_;
        if (pos_ >= text_.size()) return false;
        end = pos_ + 1;
        return true;
    }

  private:
    // Clamped because substr throws when the offset lies beyond the end.
    std::string_view Rest() const { return text_.substr(std::min(pos_, text_.size())); }
    // Leaves the cursor just after the mark, or where it was when the mark is not found.
    bool SkipPast(std::string_view mark) {
        const size_t at = text_.find(mark, pos_);
        if (at == std::string_view::npos) return false;
        pos_ = at + mark.size();
        return true;
    }
    bool SkipQuoted() {
        // The character under the cursor is the delimiter, so the other kind of quote inside is
        // ordinary text.
        const size_t close = text_.find(text_[pos_], pos_ + 1);
        if (close == std::string_view::npos) return false;
        pos_ = close + 1;
        return true;
    }
    void SkipSpaces() {
        while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
    }
    // May return an empty string without moving; ReadEntity checks for that.
    std::string Name() {
        const size_t from = pos_;
        while (pos_ < text_.size() && IsNameChar(text_[pos_])) ++pos_;
        return std::string(text_.substr(from, pos_ - from));
    }

    // Declarations up to the closing ']'.
    bool ReadSubset(std::unordered_map<std::string, std::string>& entities) {
        // Every branch moves the cursor or returns, so the loop ends even on stray text.
        while (true) {
            SkipSpaces();
            if (pos_ >= text_.size()) return false;
            if (text_[pos_] == ']') {
                ++pos_;
                return true;
            }
            // Has to be tested before the general '<' case: an apostrophe in a comment would
            // otherwise be taken for an opening quote.
            if (Rest().starts_with("<!--")) {
                if (!SkipPast("-->")) return false;
            } else if (Rest().starts_with("<?")) {
                if (!SkipPast("?>")) return false;
            } else if (Rest().starts_with("<!ENTITY")) {
                // The length of "<!ENTITY".
                pos_ += 8;
                if (!ReadEntity(entities)) return false;
            } else if (text_[pos_] == '<') {
                // Other declarations, such as <!ELEMENT> and <!ATTLIST>, carry nothing needed
                // here.
                if (!SkipDeclaration()) return false;
            } else {
                ++pos_;  // a parameter-entity reference or stray text
            }
        }
    }

    // The rest of <!ENTITY ...>: a general entity with a literal value is kept (the first
    // declaration of a name wins); parameter and external entities are skipped.
    bool ReadEntity(std::unordered_map<std::string, std::string>& entities) {
        SkipSpaces();
        bool parameter = false;
        if (pos_ < text_.size() && text_[pos_] == '%') {
            parameter = true;
            ++pos_;
            SkipSpaces();
        }
        const std::string name = Name();
        SkipSpaces();
        // An external entity has a keyword here, not a quote, so it is passed over and references
        // to it stay unexpanded.
        if (pos_ < text_.size() && (text_[pos_] == '"' || text_[pos_] == '\'')) {
            const size_t open = pos_;
            if (!SkipQuoted()) return false;
            // emplace keeps an existing entry, which is how the first declaration wins. For "ab"
            // in quotes with `open` at 10 the cursor is now at 14, giving a length of 14 - 10 - 2
            // = 2.
            if (!parameter && !name.empty())
                entities.emplace(name, std::string(text_.substr(open + 1, pos_ - open - 2)));
        }
        // Also consumes the rest of an external or parameter entity up to its '>'.
        return SkipDeclaration();
    }

    // Up to and past the '>' that ends a declaration, quoted text skipped.
    bool SkipDeclaration() {
        while (pos_ < text_.size() && text_[pos_] != '>') {
            if (text_[pos_] == '"' || text_[pos_] == '\'') {
                // A '>' within quotes does not end the declaration.
                if (!SkipQuoted()) return false;
            } else {
                ++pos_;
            }
        }
        if (pos_ >= text_.size()) return false;
        ++pos_;
        return true;
    }

    std::string_view text_;
    size_t pos_ = 0;
};

// Replaces entity references, each entity's text expanded once and kept.
class Expander {
  public:
    // `entities` and `error` are held by reference and must outlive the expander.
    Expander(const std::unordered_map<std::string, std::string>& entities, size_t maxBytes,
             std::string& error)
        : entities_(entities), maxBytes_(maxBytes), error_(error) {}

    // Appends `text` with its references expanded; `markup` is false inside entity values,
    // where comments and CDATA are not looked for (they are copied as they are).
    bool Append(std::string_view text, std::string& out, bool markup, int depth) {
        // The next '&' and '<' at or after `pos`, found again only once passed.
        size_t pos = 0, amp = text.find('&'), lt = markup ? text.find('<') : std::string_view::npos;
        while (pos < text.size()) {
            // npos is never below `pos`, so once no '&' is left the text is not searched again.
            // `lt` works the same way.
            if (amp < pos) amp = text.find('&', pos);
            if (markup) {
                // Copy comments, CDATA sections and processing instructions untouched.
                if (lt < pos) lt = text.find('<', pos);
                // A '<' before the next '&' is dealt with first, so that an '&' inside a comment
                // or CDATA section is never seen as a reference.
                if (lt != std::string_view::npos && lt < amp) {
                    const std::string_view rest = text.substr(lt);
                    std::string_view close;
                    if (rest.starts_with("<!--"))
                        close = "-->";
                    else if (rest.starts_with("<![CDATA["))
                        close = "]]>";
                    else if (rest.starts_with("<?"))
                        close = "?>";
                    // For an ordinary tag only the text through '<' is copied, so references in
                    // its attributes are still found.
                    size_t next = lt + 1;
                    if (!close.empty()) {
                        const size_t end = text.find(close, lt);
                        // An unterminated section is copied through to the end of the text.
                        next = end == std::string_view::npos ? text.size() : end + close.size();
                    }
                    if (!Put(out, text.substr(pos, next - pos))) return false;
                    pos = next;
                    continue;
                }
            }
            if (amp == std::string_view::npos) {
                if (!Put(out, text.substr(pos))) return false;
                break;
            }
            if (!Put(out, text.substr(pos, amp - pos))) return false;
            size_t end = amp + 1;
            while (end < text.size() && IsNameChar(text[end])) ++end;
            const std::string name(text.substr(amp + 1, end - amp - 1));
            // A reference counts only with its ';' and a declared name. "&#38;" has an empty name,
            // as '#' is not a name character, so it falls through with any undeclared name and is
            // left to the XML parser.
            const auto it = end < text.size() && text[end] == ';' ? entities_.find(name) : entities_.end();
            if (it == entities_.end()) {
                // Only the '&' is copied; scanning goes on right after it, and the name follows as
                // plain text.
                if (!Put(out, "&")) return false;
                pos = amp + 1;
                continue;
            }
            const std::string* value = Expanded(it->first, it->second, depth + 1);
            // On failure the message has already been stored by Fail.
            if (!value || !Put(out, *value)) return false;
            pos = end + 1;
        }
        return true;
    }

  private:
    // Append and Expanded call each other, one level per nested entity. The returned pointer stays
    // valid while more entries are added, because an unordered_map does not move its elements.
    const std::string* Expanded(const std::string& name, const std::string& raw, int depth) {
        // Comes before the depth check, so an entity already expanded can be used at any level.
        // Without this store, entities that each refer several times to the next would be expanded
        // over and over.
        if (const auto done = expanded_.find(name); done != expanded_.end()) return &done->second;
        if (depth > kMaxEntityNesting)
            return Fail("XML entities nest deeper than " + std::to_string(kMaxEntityNesting) + " levels");
        // Catches a loop such as a → b → a by name, before the nesting limit would stop it with a
        // less helpful message.
        if (std::find(active_.begin(), active_.end(), name) != active_.end())
            return Fail("the XML entity '" + name + "' refers to itself");
        active_.push_back(name);
        std::string value;
        const bool ok = Append(raw, value, false, depth);
        // Done before the result is looked at, so `active_` is restored on failure too.
        active_.pop_back();
        if (!ok) return nullptr;
        return &expanded_.emplace(name, std::move(value)).first->second;
    }

    bool Put(std::string& out, std::string_view piece) {
        // Tested before the copy, so no string grows past the limit. It covers the stored text of
        // every entity as well as the final output.
        if (out.size() + piece.size() > maxBytes_) {
            Fail("XML entities expand the drawing beyond " + Megabytes(maxBytes_));
            return false;
        }
        out.append(piece);
        return true;
    }

    // Returns a null pointer so that Expanded can fail in one statement. The first message is
    // kept, being the one closest to the cause.
    std::nullptr_t Fail(std::string message) {
        if (error_.empty()) error_ = std::move(message);
        return nullptr;
    }

    const std::unordered_map<std::string, std::string>& entities_;
    size_t maxBytes_;
    std::string& error_;
    // Only complete expansions are stored here.
    std::unordered_map<std::string, std::string> expanded_;
    // The names being expanded right now, outermost first.
    std::vector<std::string> active_;
};

}  // namespace

// The two identification bytes at the start of every gzip stream.
bool IsGzip(std::string_view bytes) {
    return bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0x1f &&
           static_cast<uint8_t>(bytes[1]) == 0x8b;
}

std::optional<std::string> Gunzip(std::string_view bytes, size_t maxBytes, std::string& error) {
    z_stream stream{};
    // 15 selects zlib's largest window, and adding 16 makes it expect a gzip header and trailer,
    // not a zlib one.
    if (inflateInit2(&stream, 15 + 16) != Z_OK) {
        error = "cannot start gzip decompression";
        return std::nullopt;
    }
    std::string out;
    // zlib's pointer is not const in its default interface, but inflate only reads the input.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(std::min<size_t>(bytes.size(), UINT32_MAX));
    int status = Z_OK;
    std::vector<char> chunk(64 * 1024);
    // Each turn fills the chunk afresh. Z_OK means more may follow; Z_STREAM_END and all errors
    // leave the loop.
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
        stream.avail_out = static_cast<uInt>(chunk.size());
        // With the input used up but the stream not finished, a call that can make no progress
        // returns Z_BUF_ERROR, which is reported as truncated below.
        status = inflate(&stream, Z_NO_FLUSH);
        const size_t produced = chunk.size() - stream.avail_out;
        // Checked before appending, so a small input that inflates enormously costs at most one
        // chunk beyond the limit. This early return has to release the stream itself.
        if (out.size() + produced > maxBytes) {
            inflateEnd(&stream);
            error = "the compressed drawing expands beyond " + Megabytes(maxBytes);
            return std::nullopt;
        }
        out.append(chunk.data(), produced);
        if (status == Z_BUF_ERROR && stream.avail_in == 0) break;  // the input ended early
    }
    inflateEnd(&stream);
    // Anything short of the stream's end is an error, so a partly inflated drawing is never
    // returned.
    if (status != Z_STREAM_END) {
        error = std::string("the gzip data is ") + (status == Z_BUF_ERROR ? "truncated" : "corrupt");
        return std::nullopt;
    }
    return out;
}

Expansion ExpandEntities(std::string_view text, size_t maxBytes, std::string& out, std::string& error) {
    std::unordered_map<std::string, std::string> entities;
    size_t doctypeEnd = 0;
    // None tells the caller to go on with `text`; `out` has not been touched. A DOCTYPE that is
    // cut short is treated like a missing one.
    if (!DoctypeReader(text).Read(entities, doctypeEnd) || entities.empty()) return Expansion::None;
    // Only references after the DOCTYPE matter, so without an '&' there the copy is saved.
    if (text.find('&', doctypeEnd) == std::string_view::npos) return Expansion::None;
    out.clear();
    // The DOCTYPE is appended directly, not through Put, so it needs its own check against the
    // limit.
    if (doctypeEnd > maxBytes) {
        error = "XML entities expand the drawing beyond " + Megabytes(maxBytes);
        return Expansion::Failed;
    }
    // Copied as it stands: references inside the declarations are not replaced.
    out.append(text.substr(0, doctypeEnd));
    Expander expander(entities, maxBytes, error);
    if (!expander.Append(text.substr(doctypeEnd), out, true, 0)) {
        // Swapping with an empty string gives the memory back, which clear() need not do.
        std::string().swap(out);
        return Expansion::Failed;
    }
    return Expansion::Expanded;
}

// Makes prefixes uniform: elements bound to the SVG namespace lose theirs, and attributes bound to
// XLink get "xlink:". With xmlns:s bound to SVG, <s:rect> becomes <rect>. An explicit stack
// replaces recursion, so deeply nested documents don't use up the call stack.
void ResolveNamespaces(pugi::xml_node root) {
    struct Scope {
        int parent;                                                           // -1: the document
        std::vector<std::pair<std::string_view, std::string_view>> bindings;  // prefix, URI
    };
    // Linked by index and not by pointer, since the vector may reallocate as it grows. The
    // bindings are views into the document, and stay valid because xmlns: attributes are never
    // renamed below.
    std::vector<Scope> scopes;  // one per element that declares prefixes
    // Walks outwards from the innermost scope, so an inner declaration hides an outer one. An
    // unbound prefix gives an empty view, which equals neither namespace.
    auto lookup = [&](int scope, std::string_view prefix) -> std::string_view {
        for (int s = scope; s >= 0; s = scopes[static_cast<size_t>(s)].parent)
            for (const auto& [p, uri] : scopes[static_cast<size_t>(s)].bindings)
                if (p == prefix) return uri;
        return {};
    };
    std::vector<std::pair<pugi::xml_node, int>> stack{{root, -1}};
    while (!stack.empty()) {
        auto [node, scope] = stack.back();
        stack.pop_back();
        Scope own{scope, {}};
        for (pugi::xml_attribute a : node.attributes())
            if (const std::string_view name = a.name(); name.starts_with("xmlns:"))
                own.bindings.emplace_back(name.substr(6), a.value());
        // Elements without declarations reuse their parent's scope and add no entry.
        if (!own.bindings.empty()) {
            scopes.push_back(std::move(own));
            scope = static_cast<int>(scopes.size()) - 1;
        }
        // With no prefix declared here or above there is nothing to look up.
        if (scope >= 0) {
            // A copy, because set_name replaces the stored name that a view would point to.
            const std::string name = node.name();
            if (const size_t colon = name.find(':');
                colon != std::string::npos &&
                lookup(scope, std::string_view(name).substr(0, colon)) == kSvgNamespace)
                node.set_name(name.substr(colon + 1).c_str());
            for (pugi::xml_attribute a : node.attributes()) {
                const std::string_view attr = a.name();
                const size_t colon = attr.find(':');
                // Names already starting with "xlink:" are left alone, whatever that prefix is
                // bound to.
                if (colon == std::string_view::npos || attr.starts_with("xmlns:") ||
                    attr.starts_with("xlink:") || lookup(scope, attr.substr(0, colon)) != kXlinkNamespace)
                    continue;
                // The new name is built in full before set_name touches the old one, which `attr`
                // still refers to.
                a.set_name(("xlink:" + std::string(attr.substr(colon + 1))).c_str());
            }
        }
        // Pushed from last to first, so that elements are popped in document order.
        for (pugi::xml_node child = node.last_child(); child; child = child.previous_sibling())
            if (child.type() == pugi::node_element) stack.emplace_back(child, scope);
    }
}

// The result is a view of either `bytes` or `storage`, so both must outlive it and stay unchanged.
// `maxBytes` applies to the inflated text and to the expanded text separately.
std::optional<std::string_view> DocumentText(std::string_view bytes, size_t maxBytes, std::string& storage,
                                             std::string& error) {
    std::string_view text = bytes;
    if (IsGzip(bytes)) {
        auto inflated = Gunzip(bytes, maxBytes, error);
        if (!inflated) return std::nullopt;
        storage = std::move(*inflated);
        text = storage;
    }
    // A string of its own, because `text` may be a view of `storage` and is read while the
    // expansion is written.
    std::string expanded;
    switch (ExpandEntities(text, maxBytes, expanded, error)) {
        case Expansion::None:
            return text;
        case Expansion::Failed:
            return std::nullopt;
        case Expansion::Expanded:
            // From here on `text` may refer to a buffer that is gone, so the returned view is
            // taken anew from `storage`.
            storage = std::move(expanded);
            return std::string_view(storage);
    }
    return text;
}

}  // namespace hueleaf::svg
