// PNG coding through libpng's simplified API (png_image): libpng's own error recovery stays
// inside libpng, so no longjmp ever crosses our frames.

#include "vector/png.h"

#include <png.h>

#include <algorithm>
#include <string>

#include "platform/log.h"

namespace hueleaf {

namespace {

// Larger images are refused rather than allocated (a corrupt header can claim anything).
constexpr uint64_t kMaxPixels = 64ull * 1024 * 1024;
// Applies together with kMaxPixels: 16384 x 4096 is exactly the pixel limit and passes, 16384 x
// 16384 does not.
constexpr png_uint_32 kMaxSide = 16384;

}  // namespace

std::vector<uint8_t> EncodePng(const Texture& texture) {
    // libpng gets a bare pointer with no length, so the buffer must hold exactly width * height *
    // 4 bytes, 24 for 2 x 3. Sizes of zero or less are turned away before the casts to unsigned.
    if (texture.width <= 0 || texture.height <= 0 ||
        texture.rgba.size() != static_cast<size_t>(texture.width) * texture.height * 4) {
        Log::Error("PNG encode: texture is empty or its pixels do not match its size (" +
                   std::to_string(texture.width) + " x " + std::to_string(texture.height) + ")");
        return {};
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(texture.width);
    image.height = static_cast<png_uint_32>(texture.height);
    image.format = PNG_FORMAT_RGBA;
    // One pass, into a buffer of the largest size the encoding can take, trimmed after.
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
    std::vector<uint8_t> bytes(size);
    // `size` goes in as the buffer's capacity and comes back as the bytes written, which the
    // resize below relies on. The row stride of 0 means tightly packed rows.
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, texture.rgba.data(), 0, nullptr)) {
        Log::Error(std::string("PNG encode failed: ") + image.message);
        png_image_free(&image);
        return {};
    }
    bytes.resize(size);
    return bytes;
}

std::optional<Texture> TryDecodePng(const uint8_t* data, size_t size) {
    // The length test comes first because png_sig_cmp() reads 8 bytes.
    if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0) {
        Log::Warning("PNG decode: the data is not a PNG (" + std::to_string(size) + " bytes)");
        return std::nullopt;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // Reads only the header, so the size can be checked before memory is taken for the pixels.
    if (!png_image_begin_read_from_memory(&image, data, size)) {
        Log::Warning(std::string("PNG decode failed: ") + image.message);
        png_image_free(&image);
        return std::nullopt;
    }
    if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide ||
        static_cast<uint64_t>(image.width) * image.height > kMaxPixels) {
        Log::Warning("PNG decode: image size " + std::to_string(image.width) + " x " +
                     std::to_string(image.height) + " is out of range");
        // The read has begun and holds libpng state that finishing would release; leaving early
        // has to free it.
        png_image_free(&image);
        return std::nullopt;
    }
    // Set after the header is read, which stores the file's own format here; libpng then converts
    // the pixels to four 8-bit channels.
    image.format = PNG_FORMAT_RGBA;
    Texture texture(static_cast<int>(image.width), static_cast<int>(image.height));
    if (!png_image_finish_read(&image, nullptr, texture.rgba.data(), 0, nullptr)) {
        Log::Warning(std::string("PNG decode failed: ") + image.message);
        png_image_free(&image);
        return std::nullopt;
    }
    return texture;
}

// Always yields a texture: on failure, one opaque white pixel that callers can tell by its name.
Texture DecodePng(const uint8_t* data, size_t size) {
    if (auto texture = TryDecodePng(data, size)) return std::move(*texture);
    Texture placeholder(1, 1);
    std::fill(placeholder.rgba.begin(), placeholder.rgba.end(), uint8_t{255});
    placeholder.name = "PlaceholderTexture";
    return placeholder;
}

}  // namespace hueleaf
