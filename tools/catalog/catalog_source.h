// The catalog's source file: what a catalog author writes beside the drawings, turned by
// `hueleaf-catalog build` into the bucket's catalog file.
//
//   {
//     "version": "2",
//     "pictures": [
//       { "id": "leaf", "categories": ["Природа"], "tags": "лист солнце" },
//       { "id": "fish", "categories": ["Животные", "Природа"], "bonus": true, "tags": "рыба" },
//       { "id": "owl", "categories": ["Животные"], "premium": true }
//     ]
//   }
//
// "pictures" is in catalog order. Each picture needs "id" (its drawing is ID.svg beside the file)
// and at least one category name; "premium", "bonus" (false when absent) and "tags" (free text)
// may be left out. Every key is checked: a misspelt one is an error, not a silent default.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog_records.h"

namespace hueleaf::catalog_tool {

struct CatalogSource {
    std::string version;
    std::vector<ColoringItemData> pictures;  // in catalog order, categories joined with '|'
};

// Reads the source text. None when it is unusable, with every reason in `errors` (an entry that
// has one is named by its position and id).
std::optional<CatalogSource> ParseCatalogSource(std::string_view text, std::vector<std::string>& errors);

// Whether `id` may name a picture of a bucket: a plain file-name part the game's file store
// accepts, of letters, digits, '-', '_' and '.', so that it needs no escaping in a bucket URL.
bool IsBucketId(std::string_view id);

// The bucket's catalog file for the pictures: the layout of the bundled one (one entry a line,
// keys in field order), UTF-8 kept as it is. The same pictures always give the same bytes.
std::string CatalogFileText(const CatalogSource& source);

}  // namespace hueleaf::catalog_tool
