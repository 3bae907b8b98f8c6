#include "platform/png.h"

#include <algorithm>

namespace hueleaf {

std::vector<uint8_t> EncodePng(const Texture&) { return {}; }
std::optional<Texture> TryDecodePng(const uint8_t*, size_t) { return std::nullopt; }
Texture DecodePng(const uint8_t*, size_t) {
    Texture t(1, 1);
    std::fill(t.rgba.begin(), t.rgba.end(), uint8_t{255});
    return t;
}

}  // namespace hueleaf
