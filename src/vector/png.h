// PNG coding for textures: a public header of the vector library (png.cpp, target hueleaf_vector).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/graphics.h"

namespace hueleaf {

// Encodes an RGBA8 texture (rows top to bottom) as a PNG. An empty texture or one whose pixel
// buffer does not match its size gives an empty vector and a log error.
std::vector<uint8_t> EncodePng(const Texture& texture);

// Decodes PNG bytes of any colour type and bit depth into RGBA8 (rows top to bottom).
// Returns nothing (and logs a warning) when the bytes are not a readable PNG.
std::optional<Texture> TryDecodePng(const uint8_t* data, size_t size);

// The same, but bytes that are not a PNG give a 1 x 1 opaque white placeholder texture (the
// warning is still logged). Never throws, never crashes.
Texture DecodePng(const uint8_t* data, size_t size);
inline Texture DecodePng(const std::vector<uint8_t>& bytes) {
    return DecodePng(bytes.data(), bytes.size());
}

}  // namespace hueleaf
