// PNG coding through libpng's simplified API (png_image): libpng's own error recovery stays
// inside libpng, so no longjmp ever crosses our frames.

#include "vector/png.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/log.h"
#include "platform/parallel_for.h"

namespace hueleaf {

namespace {

// Larger images are refused rather than allocated (a corrupt header can claim anything).
constexpr uint64_t kMaxPixels = 64ull * 1024 * 1024;
// This is the longest side that both encoders and the decoder accept. A side of 16384 does not
// imply the area is accepted: the decoder also applies kMaxPixels (67,108,864), so 16384 x 4096
// just passes there and 16384 x 4097 does not. The encoders test the sides only.
constexpr png_uint_32 kMaxSide = 16384;

// One band of the image, filtered and deflated on its own: a raw deflate stream that ends on a
// byte boundary (a full flush) so the bands join into one stream, the last one closing it.
struct CompressedBand {
    std::vector<uint8_t> bytes;
    // Adler-32 starts at 1, the checksum of no bytes, so a fresh band is the neutral value when
    // checksums are combined.
    uLong adler = 1;      // of the band's filtered rows
    // Counts bytes before compression, filter bytes included, because adler32_combine needs the
    // length of the data that the second checksum covers.
    size_t filtered = 0;  // their length
    bool ok = false;
};

// Sum of the magnitudes of filtered bytes read as signed, libpng's measure of a filter's fit.
uint64_t FilterCost(const uint8_t* bytes, size_t n) {
    uint64_t cost = 0;
    for (size_t i = 0; i < n; ++i) {
        // A filtered byte is a difference modulo 256, so 255 means -1 and costs 1, while 128 means
        // -128 and costs 128.
        const int v = static_cast<int8_t>(bytes[i]);
        cost += static_cast<uint32_t>(v < 0 ? -v : v);
    }
    return cost;
}

// PNG filter of one row: Sub, or Up (not for the band's first row, which has no row above here)
// when it leaves the smaller sum of magnitudes. `up` holds a row's bytes.
void FilterRow(const uint8_t* row, const uint8_t* above, size_t bytes, uint8_t* out, uint8_t* up) {
    // `out` must hold bytes + 1: the filter type comes first (1 for Sub, 2 for Up), then the
    // filtered row.
    uint8_t* filtered = out + 1;
    out[0] = 1;
    // Sub subtracts the pixel to the left, four bytes back. The first pixel has none, so its bytes
    // are stored as they are.
    std::memcpy(filtered, row, std::min<size_t>(bytes, 4));
    for (size_t i = 4; i < bytes; ++i) filtered[i] = static_cast<uint8_t>(row[i] - row[i - 4]);
    if (!above) return;
    const uint64_t subCost = FilterCost(filtered, bytes);
    // A cost of zero cannot be beaten, so the Up pass is skipped, as it is for a fully transparent
    // black row.
    if (subCost == 0) return;
    for (size_t i = 0; i < bytes; ++i) up[i] = static_cast<uint8_t>(row[i] - above[i]);
    // On a tie Sub stays, which keeps the choice, and so the output bytes, a function of the
    // pixels alone.
    if (FilterCost(up, bytes) >= subCost) return;
    out[0] = 2;
    std::memcpy(filtered, up, bytes);
}

// Filters `rows` tightly packed RGBA rows into one buffer and deflates it in a single call. It
// uses no state outside its arguments, so several bands can run at once. `ok` stays false unless
// zlib reports that the whole input was consumed.
CompressedBand CompressBand(const uint8_t* pixels, int width, int rows, bool last) {
    CompressedBand band;
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    // Every filtered row is one byte longer than its pixels: 32 rows of 100 pixels give 32 * 401 =
    // 12,832 bytes. `up` is scratch space shared by the rows.
    std::vector<uint8_t> filtered((rowBytes + 1) * rows), up(rowBytes);
    // The band's first row gets a null `above` even when the image has a row there, so a band
    // never reads pixels outside those it was given.
    for (int r = 0; r < rows; ++r)
        FilterRow(pixels + rowBytes * r, r > 0 ? pixels + rowBytes * (r - 1) : nullptr, rowBytes,
                  filtered.data() + (rowBytes + 1) * r, up.data());
    band.filtered = filtered.size();
    // The checksum covers the filtered bytes, since those are what a zlib reader sees after
    // inflating.
    band.adler = adler32(1, filtered.data(), static_cast<uInt>(filtered.size()));
    z_stream z{};
    // Run-length matches only: a drawing's rows are long runs, and this is the fastest strategy
    // that finds them (as small as the default's level 6 on drawings, at a third of the time).
    if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_RLE) != Z_OK) return band;
    // deflateBound is meant for a single finishing call. The extra bytes leave room for the empty
    // block that a full flush appends.
    band.bytes.resize(deflateBound(&z, filtered.size()) + 16);
    z.next_in = filtered.data();
    z.avail_in = static_cast<uInt>(filtered.size());
    z.next_out = band.bytes.data();
    z.avail_out = static_cast<uInt>(band.bytes.size());
    const int result = deflate(&z, last ? Z_FINISH : Z_FULL_FLUSH);
    // A finishing call succeeds with Z_STREAM_END, a flushing one with Z_OK, so the expected
    // result depends on `last`.
    band.ok = last ? result == Z_STREAM_END : result == Z_OK && z.avail_in == 0;
    // avail_out is what deflate left unused, so this trims the buffer to the bytes written.
    band.bytes.resize(band.bytes.size() - z.avail_out);
    deflateEnd(&z);
    return band;
}

// PNG and zlib store integers with the most significant byte first: 300 becomes 0, 0, 1, 44.
void PutBigEndian(uint8_t* out, uint32_t v) {
    out[0] = static_cast<uint8_t>(v >> 24), out[1] = static_cast<uint8_t>(v >> 16);
    out[2] = static_cast<uint8_t>(v >> 8), out[3] = static_cast<uint8_t>(v);
}

// Writes one chunk: length, type, data, CRC of type and data.
bool WriteChunk(const std::function<bool(const uint8_t*, size_t)>& write, const char type[4],
                const uint8_t* data, size_t size) {
    uint8_t head[8];
    PutBigEndian(head, static_cast<uint32_t>(size));
    std::memcpy(head + 4, type, 4);
    uLong crc = crc32(0, head + 4, 4);
    // The test matters for the empty IEND chunk: given a null buffer, crc32 returns its initial
    // value and the type's checksum would be lost.
    if (size > 0) crc = crc32(crc, data, static_cast<uInt>(size));
    uint8_t tail[4];
    PutBigEndian(tail, static_cast<uint32_t>(crc));
    return write(head, 8) && (size == 0 || write(data, size)) && write(tail, 4);
}

}  // namespace

// Rows flow from drawBand through CompressBand on the tasks, then to `write` from the calling
// thread in band order. A failure part way returns false after earlier bytes have already reached
// `write`, so the caller must discard a partial file.
bool EncodePngInBands(int width, int height,
                      const std::function<const uint8_t*(int, int, std::vector<uint8_t>&)>& drawBand,
                      const std::function<bool(const uint8_t*, size_t)>& write,
                      const PngBandSettings& settings) {
    if (width <= 0 || height <= 0 || static_cast<png_uint_32>(width) > kMaxSide ||
        static_cast<png_uint_32>(height) > kMaxSide) {
        Log::Error("PNG encode: image size " + std::to_string(width) + " x " + std::to_string(height) +
                   " is out of range");
        return false;
    }
    const int bandRows = std::max(1, settings.bandRows);
    const int threads = ConcurrencyOf(settings.tasks);
    // Rounds up so the remaining rows get a band: 100 rows in bands of 32 make (100 + 31) / 32 = 4
    // bands, the last with 4 rows.
    const int bands = (height + bandRows - 1) / bandRows;

    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    uint8_t header[13];
    PutBigEndian(header, static_cast<uint32_t>(width));
    PutBigEndian(header + 4, static_cast<uint32_t>(height));
    header[8] = 8, header[9] = 6, header[10] = 0, header[11] = 0, header[12] = 0;  // RGBA8, no interlace
    if (!write(kSignature, sizeof kSignature) || !WriteChunk(write, "IHDR", header, sizeof header)) {
        Log::Error("PNG encode: cannot write the image");
        return false;
    }
    // The zlib stream: its header, the bands' deflate data, the Adler-32 of all filtered rows.
    const uint8_t zlibHeader[2] = {0x78, 0x01};
    // The header waits here and leaves with the first band's data in the first IDAT. 0x78 declares
    // the 32 KB window used by CompressBand, and the pair read as 0x7801 = 30721 is a multiple of
    // 31, as zlib requires.
    std::vector<uint8_t> pending(zlibHeader, zlibHeader + 2);
    uLong adler = 1;
    // Bands in groups of a few per thread: drawn and compressed at once, then written in order.
    const int group = std::max(1, threads) * 2;
    // One slot per band of a group, reused by the next group, so the number of compressed bands
    // held does not grow with the height.
    std::vector<CompressedBand> compressed(static_cast<size_t>(std::min(group, bands)));
    for (int first = 0; first < bands; first += group) {
        const int count = std::min(group, bands - first);
        // Each task writes its own slot only, so no lock is needed. The loop below relies on all
        // of them having finished.
        ParallelFor(settings.tasks, static_cast<size_t>(count), [&](size_t i) {
            const int band = first + static_cast<int>(i);
            const int row0 = band * bandRows, rows = std::min(bandRows, height - row0);
            // Declared in the task so that rows drawn into it outlive the CompressBand call that
            // reads them.
            std::vector<uint8_t> scratch;
            const uint8_t* pixels = drawBand(row0, rows, scratch);
            // The last band is judged by its index in the image, not in the group; a stream
            // finished earlier would end the image there.
            compressed[i] = CompressBand(pixels, width, rows, band == bands - 1);
        });
        // One IDAT chunk per band, so that the bytes never depend on the group.
        for (int i = 0; i < count; ++i) {
            CompressedBand& band = compressed[i];
            if (!band.ok) {
                Log::Error("PNG encode: compression failed");
                return false;
            }
            // Combining depends on order: the running checksum covers the bands before this one,
            // and the length is that of the band being appended.
            adler = adler32_combine(adler, band.adler, static_cast<z_off_t>(band.filtered));
            pending.insert(pending.end(), band.bytes.begin(), band.bytes.end());
            band = {};
            // The checksum is complete only once the last band has been combined, so the trailer
            // joins that band's chunk.
            if (first + i == bands - 1) {
                uint8_t trailer[4];
                PutBigEndian(trailer, static_cast<uint32_t>(adler));
                pending.insert(pending.end(), trailer, trailer + 4);
            }
            if (!WriteChunk(write, "IDAT", pending.data(), pending.size())) {
                Log::Error("PNG encode: cannot write the image");
                return false;
            }
            pending.clear();
        }
    }
    if (!WriteChunk(write, "IEND", nullptr, 0)) {
        Log::Error("PNG encode: cannot write the image");
        return false;
    }
    return true;
}

namespace {

// A whole zlib stream of `rows` rows of `width` RGBA pixels: header, one deflate band, Adler-32.
std::optional<std::vector<uint8_t>> CompressImage(const uint8_t* pixels, int width, int rows) {
    // A single band marked as last yields a finished deflate stream, and its own checksum is
    // already that of the whole image, so nothing is combined.
    CompressedBand band = CompressBand(pixels, width, rows, true);
    if (!band.ok) return std::nullopt;
    std::vector<uint8_t> stream{0x78, 0x01};
    stream.insert(stream.end(), band.bytes.begin(), band.bytes.end());
    uint8_t trailer[4];
    PutBigEndian(trailer, static_cast<uint32_t>(band.adler));
    stream.insert(stream.end(), trailer, trailer + 4);
    return stream;
}

bool FrameFits(const ApngFrame& frame, int width, int height, bool first) {
    // Subtracting avoids overflow in x + width. On a canvas 100 wide, a frame 40 wide may start at
    // 60 at most; a frame wider than the canvas makes the difference negative and fails for any x.
    if (frame.width < 1 || frame.height < 1 || frame.x < 0 || frame.y < 0 || frame.x > width - frame.width ||
        frame.y > height - frame.height)
        return false;
    // Frame 0 is stored as the ordinary image data, whose size must be the one in IHDR.
    if (first && (frame.x != 0 || frame.y != 0 || frame.width != width || frame.height != height))
        return false;
    // CompressBand reads width * height * 4 bytes without a check of its own, so the buffer must
    // match exactly.
    return frame.rgba.size() == static_cast<size_t>(frame.width) * frame.height * 4;
}

}  // namespace

// Works in groups like EncodePngInBands, but the unit of parallel work is a whole frame with its
// own zlib stream. Chunks are written on the calling thread in frame order.
bool EncodeApng(int width, int height, int frameCount, uint32_t plays,
                const std::function<ApngFrame(int)>& makeFrame,
                const std::function<bool(const uint8_t*, size_t)>& write, const PngBandSettings& settings) {
    if (width <= 0 || height <= 0 || static_cast<png_uint_32>(width) > kMaxSide ||
        static_cast<png_uint_32>(height) > kMaxSide || frameCount < 1) {
        Log::Error("APNG encode: image size " + std::to_string(width) + " x " + std::to_string(height) +
                   " with " + std::to_string(frameCount) + " frames is out of range");
        return false;
    }
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    uint8_t header[13];
    PutBigEndian(header, static_cast<uint32_t>(width));
    PutBigEndian(header + 4, static_cast<uint32_t>(height));
    header[8] = 8, header[9] = 6, header[10] = 0, header[11] = 0, header[12] = 0;
    uint8_t animation[8];
    PutBigEndian(animation, static_cast<uint32_t>(frameCount));
    PutBigEndian(animation + 4, plays);
    if (!write(kSignature, sizeof kSignature) || !WriteChunk(write, "IHDR", header, sizeof header) ||
        !WriteChunk(write, "acTL", animation, sizeof animation)) {
        Log::Error("APNG encode: cannot write the image");
        return false;
    }
    struct Encoded {
        ApngFrame frame;  // its pixels dropped once compressed
        std::optional<std::vector<uint8_t>> stream;
    };
    const int threads = ConcurrencyOf(settings.tasks);
    const int group = std::max(1, threads) * 2;
    std::vector<Encoded> encoded(static_cast<size_t>(std::min(group, frameCount)));
    // One counter serves fcTL and fdAT together and must rise in file order, so it advances only
    // in the serial loop. Frame 0 takes 0, frame 1 takes 1 and 2, frame 2 takes 3 and 4.
    uint32_t sequence = 0;
    for (int first = 0; first < frameCount; first += group) {
        const int count = std::min(group, frameCount - first);
        ParallelFor(settings.tasks, static_cast<size_t>(count), [&](size_t i) {
            const int index = first + static_cast<int>(i);
            Encoded& e = encoded[i];
            e.frame = makeFrame(index);
            // An empty stream marks failure, whether the frame did not fit or did not compress;
            // the serial loop tests only this.
            e.stream.reset();
            if (FrameFits(e.frame, width, height, index == 0))
                e.stream = CompressImage(e.frame.rgba.data(), e.frame.width, e.frame.height);
            e.frame.rgba = {};
        });
        for (int i = 0; i < count; ++i) {
            const int index = first + i;
            Encoded& e = encoded[i];
            if (!e.stream) {
                Log::Error("APNG encode: frame " + std::to_string(index) +
                           " is out of range or does not compress");
                return false;
            }
            // fcTL: sequence, size, offset, delay (milliseconds over 1000), dispose none, blend.
            uint8_t control[26];
            PutBigEndian(control, sequence++);
            PutBigEndian(control + 4, static_cast<uint32_t>(e.frame.width));
            PutBigEndian(control + 8, static_cast<uint32_t>(e.frame.height));
            PutBigEndian(control + 12, static_cast<uint32_t>(e.frame.x));
            PutBigEndian(control + 16, static_cast<uint32_t>(e.frame.y));
            // The delay is a 16-bit fraction, high byte first: 300 ms is stored as 1, 44 over 1000
            // (3, 232).
            control[20] = static_cast<uint8_t>(e.frame.delayMs >> 8),
            control[21] = static_cast<uint8_t>(e.frame.delayMs);
            control[22] = 1000 >> 8, control[23] = 1000 & 0xff;
            control[24] = 0, control[25] = e.frame.blendOver ? 1 : 0;
            bool ok = WriteChunk(write, "fcTL", control, sizeof control);
            if (ok && index == 0) {
                ok = WriteChunk(write, "IDAT", e.stream->data(), e.stream->size());
            } else if (ok) {
                // An fdAT chunk is a sequence number followed by the same kind of zlib stream that
                // IDAT carries bare.
                std::vector<uint8_t> data(4);
                PutBigEndian(data.data(), sequence++);
                data.insert(data.end(), e.stream->begin(), e.stream->end());
                ok = WriteChunk(write, "fdAT", data.data(), data.size());
            }
            e = {};
            if (!ok) {
                Log::Error("APNG encode: cannot write the image");
                return false;
            }
        }
    }
    if (!WriteChunk(write, "IEND", nullptr, 0)) {
        Log::Error("APNG encode: cannot write the image");
        return false;
    }
    return true;
}

bool EncodePngInBands(const Texture& texture, const std::function<bool(const uint8_t*, size_t)>& write,
                      const PngBandSettings& settings) {
    // Negative sides are clamped before the conversion, which would turn them into huge sizes. An
    // empty texture with no pixels passes here and is refused by the range check in the overload
    // called below.
    if (texture.rgba.size() !=
        static_cast<size_t>(std::max(texture.width, 0)) * std::max(texture.height, 0) * 4) {
        Log::Error("PNG encode: the image's pixels do not match its size (" + std::to_string(texture.width) +
                   " x " + std::to_string(texture.height) + ")");
        return false;
    }
    // The callback returns a pointer into the texture and ignores the scratch buffer, so no rows
    // are copied; the texture must stay unchanged until the call returns.
    return EncodePngInBands(
        texture.width, texture.height,
        [&](int firstRow, int, std::vector<uint8_t>&) -> const uint8_t* {
            return texture.Pixel(0, firstRow);
        },
        write, settings);
}

std::vector<uint8_t> EncodePng(const Texture& texture) {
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
    // `size` holds the buffer's capacity going in and the encoded length coming out. The zero row
    // stride means tightly packed rows.
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, texture.rgba.data(), 0, nullptr)) {
        Log::Error(std::string("PNG encode failed: ") + image.message);
        png_image_free(&image);
        return {};
    }
    bytes.resize(size);
    return bytes;
}

std::optional<Texture> TryDecodePng(const uint8_t* data, size_t size, const PngDecodeLimits& limits) {
    // The length is tested before png_sig_cmp, which reads eight bytes.
    if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0) {
        Log::Warning("PNG decode: the data is not a PNG (" + std::to_string(size) + " bytes)");
        return std::nullopt;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) {
        Log::Warning(std::string("PNG decode failed: ") + image.message);
        png_image_free(&image);
        return std::nullopt;
    }
    // The header alone has been read: nothing of the image's size is allocated yet.
    const uint64_t maxSide = std::min<uint64_t>(limits.maxSide, kMaxSide);
    const uint64_t maxPixels = std::min<uint64_t>(limits.maxPixels, kMaxPixels);
    if (image.width == 0 || image.height == 0 || image.width > maxSide || image.height > maxSide ||
        static_cast<uint64_t>(image.width) * image.height > maxPixels) {
        Log::Warning("PNG decode: image size " + std::to_string(image.width) + " x " +
                     std::to_string(image.height) + " is out of range (at most " + std::to_string(maxSide) +
                     " a side and " + std::to_string(maxPixels) + " pixels); refused");
        png_image_free(&image);
        return std::nullopt;
    }
    // Set after the header is read, because that step fills in the file's own format; libpng then
    // converts to RGBA8 while reading.
    image.format = PNG_FORMAT_RGBA;
    Texture texture(static_cast<int>(image.width), static_cast<int>(image.height));
    // The null background is acceptable because the output keeps its alpha channel. libpng
    // releases its read state in this call, so the success path needs no png_image_free.
    if (!png_image_finish_read(&image, nullptr, texture.rgba.data(), 0, nullptr)) {
        Log::Warning(std::string("PNG decode failed: ") + image.message);
        png_image_free(&image);
        return std::nullopt;
    }
    return texture;
}

Texture DecodePng(const uint8_t* data, size_t size) {
    if (auto texture = TryDecodePng(data, size)) return std::move(*texture);
    Texture placeholder(1, 1);
    // Filling every byte with 255 sets alpha as well as colour.
    std::fill(placeholder.rgba.begin(), placeholder.rgba.end(), uint8_t{255});
    placeholder.name = "PlaceholderTexture";
    return placeholder;
}

}  // namespace hueleaf
