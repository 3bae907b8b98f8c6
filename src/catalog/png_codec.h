// PNG coding for the data folder's images (libpng underneath).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/graphics.h"

namespace hueleaf {

class PngCodec {
public:
    // The texture as an 8-bit RGBA PNG. None (logged) for an empty or inconsistent texture.
    static std::optional<std::vector<uint8_t>> Encode(const Texture& texture);
    // Decodes any PNG (palette, grey, 16-bit, interlaced, with or without alpha) to RGBA8 rows
    // top to bottom. None (logged) when the bytes are not a complete, valid PNG or the image is
    // larger than `maxPixels`.
    static std::optional<Texture> Decode(std::span<const uint8_t> bytes, int64_t maxPixels = 1 << 26);
};

}  // namespace hueleaf
