// PNG coding for textures: a public header of the vector library (png.cpp, target hueleaf_vector).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/graphics.h"
#include "platform/task_system.h"

namespace hueleaf {

// Encodes an RGBA8 texture (rows top to bottom) as a PNG. An empty texture or one whose pixel
// buffer does not match its size gives an empty vector and a log error.
std::vector<uint8_t> EncodePng(const Texture& texture);

// How EncodePngInBands cuts the image. The bytes depend on these settings only, never on the
// threads; the decoded pixels on nothing but the rows drawn.
struct PngBandSettings {
    int bandRows = 32;            // rows filtered and compressed together
    TaskSystem* tasks = nullptr;  // where bands are worked on at once (not owned); null: here
};

// Encodes a width x height RGBA8 PNG a band of rows at a time, so that neither the image nor its
// encoding need be held whole: drawBand(firstRow, rows, scratch) returns those rows (RGBA, `width`
// pixels a row), either rows it already holds or rows it drew into `scratch` (resized to fit).
// Bands are drawn and compressed over settings.tasks, several at once (drawBand must allow it; a call only
// reads the rows it returns until the next call on its thread) and `write` gets the file's bytes
// in order. Rows are filtered Sub or Up and compressed with zlib's run-length strategy (fast,
// and as small as its default on drawings). Returns false (logged) when the size is out of
// range, compression fails or `write` does.
bool EncodePngInBands(int width, int height,
                      const std::function<const uint8_t*(int, int, std::vector<uint8_t>&)>& drawBand,
                      const std::function<bool(const uint8_t*, size_t)>& write,
                      const PngBandSettings& settings = {});

// The same for an image held whole; false (logged) also when its pixels do not match its size.
bool EncodePngInBands(const Texture& texture, const std::function<bool(const uint8_t*, size_t)>& write,
                      const PngBandSettings& settings = {});

// One frame of an animated PNG: the rectangle of the canvas it draws (left there for the next
// frame) and how long it shows. Frame 0 covers the whole canvas.
struct ApngFrame {
    int x = 0, y = 0;           // top-left corner on the canvas, in pixels
    int width = 0, height = 0;  // at least 1 x 1, within the canvas
    std::vector<uint8_t> rgba;  // width x height RGBA8 pixels, rows top to bottom
    uint16_t delayMs = 100;     // how long the frame shows, in milliseconds
    // Blended over the canvas (a transparent pixel keeps what is there, which compresses to
    // almost nothing) instead of replacing the rectangle.
    bool blendOver = false;
};

// Encodes a width x height animated PNG (acTL, then per frame fcTL and IDAT for frame 0, fdAT for
// the others) of `frameCount` frames played `plays` times (0: for ever). A reader without APNG
// support shows frame 0. makeFrame(i) gives frame i; it is called on several threads at once
// (those of settings.tasks), a few frames ahead, and `write` gets the bytes in order. Rows are filtered
// and compressed as EncodePngInBands does. False (logged) when a size or a frame is out of range,
// compression fails or `write` does.
bool EncodeApng(int width, int height, int frameCount, uint32_t plays,
                const std::function<ApngFrame(int)>& makeFrame,
                const std::function<bool(const uint8_t*, size_t)>& write,
                const PngBandSettings& settings = {});

// The largest image TryDecodePng makes: a header that claims more is refused, with a warning,
// before any pixel is allocated (a corrupt or hostile header can claim anything).
struct PngDecodeLimits {
    uint32_t maxSide = 16384;                 // width and height, in pixels
    uint64_t maxPixels = uint64_t{64} << 20;  // width x height
};

// Decodes PNG bytes of any colour type and bit depth into RGBA8 (rows top to bottom).
// Returns nothing (and logs a warning) when the bytes are not a readable PNG or the image is
// larger than `limits`.
std::optional<Texture> TryDecodePng(const uint8_t* data, size_t size, const PngDecodeLimits& limits = {});

// The same, but bytes that are not a PNG give a 1 x 1 opaque white placeholder texture (the
// warning is still logged). Never throws, never crashes.
Texture DecodePng(const uint8_t* data, size_t size);
inline Texture DecodePng(const std::vector<uint8_t>& bytes) {
    return DecodePng(bytes.data(), bytes.size());
}

}  // namespace hueleaf
