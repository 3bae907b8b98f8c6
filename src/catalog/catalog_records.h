// The catalog's records: one entry per picture and the root object of the catalog file.
//
// The catalog file ("info.json") is a JSON object:
//   {"colorings": [{"id": "17", "category": "Animals|Nature", "isBonus": false,
//                   "isPremium": true, "tags": "cat"}, ...],
//    "version": "3"}
// Keys match the field names exactly (case included), keys the records do not know are ignored
// and key order does not matter. "isBonus" and "isPremium" read false when absent; "tags" and
// "version" may be absent. Every entry needs "id" and "category": an entry without either is
// skipped with one log line naming its position, since the rest of the game uses both unchecked.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hueleaf {

// One catalog entry, exactly as the catalog file lists it.
struct ColoringItemData {
    std::string id;          // the picture's identity: names its files, preference keys and cloud paths
    std::string category;    // one or more category names joined by '|'; the first is the main one
    bool isBonus = false;    // hidden in the menu until unlocked (unless also premium); default false
    bool isPremium = false;  // shown locked until unlocked; default false
    std::string tags;        // free text; stored, read by nothing; default empty
    // The drawing's version: raised when the drawing or its white image changes, so that players
    // who have the old files fetch them again. 1 when absent; whole numbers from 1 up.
    int32_t version = 1;

    ColoringItemData() = default;
    ColoringItemData(std::string id_, std::string category_, std::string tags_, bool isBonus_,
                     bool isPremium_)
        : id(std::move(id_)),
          category(std::move(category_)),
          isBonus(isBonus_),
          isPremium(isPremium_),
          tags(std::move(tags_)) {}

    bool operator==(const ColoringItemData&) const = default;
};

// The root object of the catalog file.
struct ColoringPack {
    std::vector<ColoringItemData> colorings;  // the entries, in catalog order (the order used everywhere)
    std::string version;                      // the catalog's version text; nothing uses it

    // A catalog with no entries (or without "colorings") is unusable.
    bool IsUsable() const { return !colorings.empty(); }

    // Maps catalog text to a pack. None when the text is empty, is not JSON or its top level is
    // not an object (logged). A pack whose "colorings" is missing, not an array or holds no
    // usable entry comes back with no entries: check IsUsable().
    static std::optional<ColoringPack> FromJson(std::string_view text);
};

// `category` split at every '|': empty names kept, nothing trimmed, in text order. An empty text
// gives one empty name.
std::vector<std::string> SplitCategories(std::string_view category);

}  // namespace hueleaf
