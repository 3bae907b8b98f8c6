// A PNG file as the catalog's white images and the saved current-state images are decoded.
#include "fuzz_target.h"
#include "vector/png.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace hueleaf;
    const std::optional<Texture> texture = TryDecodePng(data, size);
    if (!texture) return 0;
    fuzz::Expect(texture->width > 0 && texture->height > 0 &&
                 texture->rgba.size() == static_cast<size_t>(texture->width) * texture->height * 4);
    return 0;
}
