/*
 * Reads a JSON list of pictures, checks it and writes it out again as the catalog's JSON.
 * ParseCatalogSource hands each entry to ReadPicture, and both add messages to the caller's list
 * instead of stopping at the first, so one run can report many mistakes. Success means that the
 * list did not grow: it may hold older messages on entry, but nothing may be taken out of it
 * meanwhile. CatalogFileText then formats an accepted source by hand, in the order of its
 * pictures, and checks nothing itself.
 */
#include "catalog_source.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <set>

#include "catalog/file_manager.h"

namespace hueleaf::catalog_tool {

namespace {

using Json = nlohmann::json;

// Gives a JSON string with its surrounding quotes. Bytes from 0x80 up are copied unchanged, so
// UTF-8 text stays readable in the catalog.
std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                // Where char is signed, the bytes of UTF-8 letters are negative and would count as
                // control characters without this cast.
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

const char* Bool(bool value) {
    return value ? "true" : "false";
}

// One picture of the source; false (with the reasons added) when it cannot go into the catalog.
bool ReadPicture(const Json& entry, const std::string& where, ColoringItemData& picture,
                 std::vector<std::string>& errors) {
    // The checks below go on after a failure, and only growth past this count decides the result.
    // On false the picture may be half filled, and the caller drops it.
    const size_t before = errors.size();
    if (!entry.is_object()) {
        errors.push_back(where + " is not an object");
        return false;
    }
    // Refusing unknown keys reports a misspelt "premium", which would otherwise be ignored and
    // leave the flag at its default.
    for (const auto& [key, value] : entry.items()) {
        if (key != "id" && key != "categories" && key != "premium" && key != "bonus" && key != "tags" &&
            key != "version")
            errors.push_back(where + ": unknown key \"" + key +
                             "\" (the keys are id, categories, premium, bonus, tags and version)");
    }
    const auto id = entry.find("id");
    if (id == entry.end() || !id->is_string()) {
        errors.push_back(where + " has no \"id\" string");
    } else {
        picture.id = id->get<std::string>();
        if (!IsBucketId(picture.id))
            errors.push_back(where + ": the id \"" + picture.id +
                             "\" is not a plain file name of letters, digits, '-', '_' and '.'");
    }

    const auto categories = entry.find("categories");
    if (categories == entry.end() || !categories->is_array() || categories->empty()) {
        errors.push_back(where + " has no \"categories\" list of at least one name");
    } else {
        std::string joined;
        for (const Json& name : *categories) {
            // The names are joined with '|' below, "Animals" and "Cats" becoming "Animals|Cats",
            // so a name that held the separator would read as two.
            if (!name.is_string() || name.get<std::string>().empty() ||
                name.get<std::string>().find('|') != std::string::npos) {
                errors.push_back(where + ": every category is a name that is not empty and has no '|'");
                break;
            }
            if (!joined.empty()) joined += '|';
            joined += name.get<std::string>();
        }
        picture.category = joined;
    }

    // Pairs each key with the field it sets, so both flags share one check. A missing key leaves
    // the field's default.
    for (const auto& [key, flag] : {std::pair{"premium", &picture.isPremium}, {"bonus", &picture.isBonus}}) {
        const auto value = entry.find(key);
        if (value == entry.end()) continue;
        if (!value->is_boolean())
            errors.push_back(where + ": \"" + key + "\" is true or false");
        else
            *flag = value->get<bool>();
    }
    const auto version = entry.find("version");
    if (version != entry.end()) {
        // A fraction such as 1.5 is no integer and is refused, as is 1.0. The range is tested in
        // 64 bits before the cast, so 2147483648 is reported and not cut down to a wrong 32-bit
        // value.
        if (!version->is_number_integer() || version->get<int64_t>() < 1 ||
            version->get<int64_t>() > INT32_MAX)
            errors.push_back(where + ": \"version\" is a whole number from 1 up");
        else
            picture.version = static_cast<int32_t>(version->get<int64_t>());
    }
    const auto tags = entry.find("tags");
    if (tags != entry.end()) {
        if (!tags->is_string())
            errors.push_back(where + ": \"tags\" is a text");
        else
            picture.tags = tags->get<std::string>();
    }
    return errors.size() == before;
}

}  // namespace

bool IsBucketId(std::string_view id) {
    // all_of is true for an empty id, so that case is left to IsValidId. The ranges are spelled
    // out so that the locale has no say in what a letter is.
    const bool plain = std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '_' || c == '.';
    });
    return plain && FileManager::IsValidId(id);
}

// Returns early only where there is nothing more to look at: text that does not parse, a top level
// that is no object, or no pictures. A missing version is noted and the pictures are still
// checked.
std::optional<CatalogSource> ParseCatalogSource(std::string_view text, std::vector<std::string>& errors) {
    const size_t before = errors.size();
    Json root;
    try {
        root = Json::parse(text);
    } catch (const Json::parse_error& e) {
        errors.push_back(std::string("not valid JSON: ") + e.what());
        return std::nullopt;
    }
    if (!root.is_object()) {
        errors.push_back("the top level is not a JSON object");
        return std::nullopt;
    }
    CatalogSource source;
    for (const auto& [key, value] : root.items()) {
        if (key != "version" && key != "pictures")
            errors.push_back("unknown key \"" + key + "\" (the keys are version and pictures)");
    }
    const auto version = root.find("version");
    if (version == root.end() || !version->is_string() || version->get<std::string>().empty())
        errors.push_back("no \"version\" text");
    else
        source.version = version->get<std::string>();

    const auto pictures = root.find("pictures");
    if (pictures == root.end() || !pictures->is_array() || pictures->empty()) {
        errors.push_back("no \"pictures\" list of at least one picture");
        return std::nullopt;
    }
    std::set<std::string> ids;
    for (size_t i = 0; i < pictures->size(); ++i) {
        const Json& entry = (*pictures)[i];
        // Counts from 1 for the reader and adds the id when there is one, as in "picture 3
        // (cat_01)".
        std::string where = "picture " + std::to_string(i + 1);
        if (entry.is_object() && entry.contains("id") && entry["id"].is_string())
            where += " (" + entry["id"].get<std::string>() + ")";
        ColoringItemData picture;
        // A refused picture never reaches the id set, so only ids of accepted pictures can be
        // reported as listed twice.
        if (!ReadPicture(entry, where, picture, errors)) continue;
        if (!ids.insert(picture.id).second) {
            errors.push_back(where + ": the id is listed twice");
            continue;
        }
        source.pictures.push_back(std::move(picture));
    }
    // One bad picture refuses the whole source, so no catalog is written with entries silently
    // left out.
    if (errors.size() != before) return std::nullopt;
    return source;
}

std::string CatalogFileText(const CatalogSource& source) {
    std::string text = "{\n  \"version\": " + Quoted(source.version) + ",\n  \"colorings\": [\n";
    for (size_t i = 0; i < source.pictures.size(); ++i) {
        const ColoringItemData& p = source.pictures[i];
        // Gives one line per picture. Version 1 is left out and version 2 adds "version": 2 at the
        // end. The comma follows every picture but the last, as JSON allows none before the
        // closing bracket.
        text += "    { \"id\": " + Quoted(p.id) + ", \"category\": " + Quoted(p.category) +
                ", \"isBonus\": " + Bool(p.isBonus) + ", \"isPremium\": " + Bool(p.isPremium) +
                ", \"tags\": " + Quoted(p.tags) +
                // Written only once raised, so a catalog that never changed a drawing reads as before.
                (p.version > 1 ? ", \"version\": " + std::to_string(p.version) : std::string()) + " }" +
                (i + 1 < source.pictures.size() ? "," : "") + "\n";
    }
    return text + "  ]\n}\n";
}

}  // namespace hueleaf::catalog_tool
