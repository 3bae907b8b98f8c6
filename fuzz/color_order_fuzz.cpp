// A colour order file as the colouring scene and the timelapse read it: an order that reads is
// written again byte for byte, and any order gives a sequence of distinct colourable parts.
#include <algorithm>

#include "catalog/color_order.h"
#include "catalog/picture_loader.h"
#include "catalog/timelapse.h"
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace hueleaf;
    const std::span<const uint8_t> bytes = fuzz::Bytes(data, size);
    const std::optional<std::vector<uint32_t>> order = ColorOrderCodec::Decode(bytes, "fuzz");
    if (!order) return 0;
    const std::vector<uint8_t> again = ColorOrderCodec::Encode(*order);
    fuzz::Expect(std::equal(again.begin(), again.end(), bytes.begin(), bytes.end()));
    // Parts 0 white, 1 red, 2 blue, 3 black, 4 red.
    static const PictureLoadResult picture = LoadPicture(
        std::string("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 100 100'>"
                    "<rect width='100' height='100' fill='#fff'/><rect width='40' height='40' fill='#f00'/>"
                    "<rect x='50' width='40' height='40' fill='#00f'/><rect y='50' width='40' height='9' "
                    "fill='#000'/>"
                    "<rect x='50' y='50' width='40' height='40' fill='#f00'/></svg>"),
        {.name = "fuzz"});
    const std::vector<uint32_t> sequence = TimelapseSequence(picture, order);
    fuzz::Expect(sequence.size() == 3);
    std::vector<bool> seen(picture.GeometryCount(), false);
    for (uint32_t part : sequence) {
        fuzz::Expect(part == 1 || part == 2 || part == 4);
        fuzz::Expect(!seen[part]);
        seen[part] = true;
    }
    return 0;
}
