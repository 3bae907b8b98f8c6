/*
 * Turns the catalog's JSON text into picture records, dropping what cannot be used instead of
 * refusing the whole catalog. FromJson gives up only when the text is not a JSON object; inside
 * one, a bad entry costs that entry and a bad optional field falls back to its default. The
 * readers above it treat absent, null and wrongly typed values alike. SplitCategories stands apart
 * and cuts a '|'-joined text into names.
 */
#include "catalog/catalog_records.h"

#include <nlohmann/json.hpp>

#include "platform/log.h"

namespace hueleaf {

namespace {

using Json = nlohmann::json;

// Absent and null read as "not given"; any other type than the wanted one is logged and read
// the same way.
// `where` names the object in log lines ("Catalog entry 3", "Catalog file"); `where` empty: the
// caller reports a missing value itself.
std::optional<std::string> ReadString(const Json& entry, const char* key, const std::string& where) {
    const auto it = entry.find(key);
    if (it == entry.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) {
        if (!where.empty()) Log::Warning(where + ": \"" + key + "\" is not a string, ignored");
        return std::nullopt;
    }
    return it->get<std::string>();
}

bool ReadBool(const Json& entry, const char* key, const std::string& where) {
    const auto it = entry.find(key);
    if (it == entry.end() || it->is_null()) return false;
    if (!it->is_boolean()) {
        Log::Warning(where + ": \"" + key + "\" is not a boolean, read as false");
        return false;
    }
    return it->get<bool>();
}

// An entry's "version": a whole number from 1 up, else 1 (logged unless absent).
int32_t ReadVersion(const Json& entry, const std::string& where) {
    const auto it = entry.find("version");
    if (it == entry.end() || it->is_null()) return 1;
    // The type is tested first, so get() converts integers only: 2.0 is a float to the parser and
    // reads as 1. The upper bound keeps the cast below lossless, so 2147483648 reads as 1 too. An
    // unsigned number beyond the int64 range turns negative in the conversion and fails the lower
    // bound.
    if (!it->is_number_integer() || it->get<int64_t>() < 1 || it->get<int64_t>() > INT32_MAX) {
        Log::Warning(where + ": \"version\" is not a whole number from 1 up, read as 1");
        return 1;
    }
    return static_cast<int32_t>(it->get<int64_t>());
}

}  // namespace

std::optional<ColoringPack> ColoringPack::FromJson(std::string_view text) {
    if (text.empty()) {
        Log::Warning("Catalog file is empty");
        return std::nullopt;
    }
    // With exceptions off, a syntax error gives a discarded value, which has to be tested before
    // the value is used.
    const Json root = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (root.is_discarded()) {
        Log::Warning("Catalog file is not valid JSON");
        return std::nullopt;
    }
    if (!root.is_object()) {
        Log::Warning("Catalog file's top level is not a JSON object");
        return std::nullopt;
    }

    ColoringPack pack;
    // A version written as a number, such as 3, is logged and leaves the text empty; the catalog
    // still loads.
    if (auto version = ReadString(root, "version", "Catalog file")) pack.version = std::move(*version);

    const auto colorings = root.find("colorings");
    if (colorings == root.end() || colorings->is_null()) return pack;
    if (!colorings->is_array()) {
        Log::Warning("Catalog file's \"colorings\" is not an array");
        return pack;
    }
    pack.colorings.reserve(colorings->size());
    for (size_t i = 0; i < colorings->size(); ++i) {
        const Json& entry = (*colorings)[i];
        // The position counts from 0 and includes skipped entries, so it matches the array in the
        // file and not the index in pack.colorings.
        const std::string where = "Catalog entry " + std::to_string(i);
        if (!entry.is_object()) {
            Log::Warning(where + " is not an object: skipped");
            continue;
        }
        auto id = ReadString(entry, "id", {});
        auto category = ReadString(entry, "category", {});
        if (!id || !category) {
            // An entry that lacks both is reported for its "id" alone. An empty string counts as
            // given and passes.
            Log::Warning(where + " has no " + (id ? "\"category\"" : "\"id\"") + " string: skipped");
            continue;
        }
        ColoringItemData data;
        data.id = std::move(*id);
        data.category = std::move(*category);
        data.isBonus = ReadBool(entry, "isBonus", where);
        data.isPremium = ReadBool(entry, "isPremium", where);
        if (auto tags = ReadString(entry, "tags", where)) data.tags = std::move(*tags);
        data.version = ReadVersion(entry, where);
        pack.colorings.push_back(std::move(data));
    }
    return pack;
}

std::vector<std::string> SplitCategories(std::string_view category) {
    std::vector<std::string> names;
    size_t start = 0;
    while (true) {
        // For "Animals|Nature" the bar is at 7: "Animals" is taken, start becomes 8, and the next
        // search finds no bar and takes "Nature". After a closing '|' start equals the length,
        // where substr still works and gives the last, empty name.
        const size_t bar = category.find('|', start);
        if (bar == std::string_view::npos) {
            names.emplace_back(category.substr(start));
            return names;
        }
        names.emplace_back(category.substr(start, bar - start));
        start = bar + 1;
    }
}

}  // namespace hueleaf
