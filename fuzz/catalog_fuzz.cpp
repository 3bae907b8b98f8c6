// A catalog file ("info.json") as the colorings manager reads it, each entry's categories split.
#include "catalog/catalog_records.h"
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace hueleaf;
    const std::optional<ColoringPack> pack = ColoringPack::FromJson(fuzz::Text(data, size));
    if (!pack) return 0;
    for (const ColoringItemData& item : pack->colorings)
        fuzz::Expect(!SplitCategories(item.category).empty());
    return 0;
}
