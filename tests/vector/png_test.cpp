// PNG coding: round trips and bytes that are not a PNG.
#include <gtest/gtest.h>

#include "platform/job_system.h"
#include "platform/log.h"
#include "vector/png.h"

namespace hueleaf {
namespace {

// Encodes textures with EncodePng and EncodePngInBands and reads them back with TryDecodePng,
// expecting identical pixels. The other tests cover the ways to fail: a bad size, a failed write,
// broken bytes, a header beyond the limits and a texture whose buffer does not fit its size.
// TryDecodePng answers a failure with an empty optional, DecodePng with a 1 x 1 placeholder.
// Log::ScopedCapture lets the failing cases check that a line was logged as well.
TEST(VectorPng, RoundTripKeepsEveryPixel) {
    Texture t(7, 3);
    for (size_t i = 0; i < t.rgba.size(); ++i) t.rgba[i] = static_cast<uint8_t>(i * 37 + 11);
    const std::vector<uint8_t> bytes = EncodePng(t);
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(bytes[1], 'P');
    const auto decoded = TryDecodePng(bytes.data(), bytes.size());
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->width, 7);
    EXPECT_EQ(decoded->height, 3);
    EXPECT_EQ(decoded->rgba, t.rgba);  // straight alpha, rows top to bottom
}

// The image EncodePngInBands writes for `t`, drawn a band at a time into the scratch rows.
std::vector<uint8_t> EncodeInBands(const Texture& t, const PngBandSettings& settings) {
    std::vector<uint8_t> bytes;
    const bool ok = EncodePngInBands(
        t.width, t.height,
        [&](int first, int rows, std::vector<uint8_t>& scratch) -> const uint8_t* {
            // Copies `rows` rows starting at row `first`. The returned pointer aims into
            // `scratch`, so it holds only until that buffer changes again.
            scratch.assign(t.Pixel(0, first), t.Pixel(0, first) + static_cast<size_t>(rows) * t.width * 4);
            return scratch.data();
        },
        [&](const uint8_t* data, size_t size) {
            bytes.insert(bytes.end(), data, data + size);
            return true;
        },
        settings);
    EXPECT_TRUE(ok);
    return bytes;
}

TEST(VectorPng, EncodingInBandsKeepsEveryPixelWhateverTheThreads) {
    struct Case {
        int width, height, bandRows;
    };
    // Covers a single pixel, an image shorter than its band, a height of exactly two bands, one
    // with a row left over (97 = 12 * 8 + 1) and bands of one row, where every row starts a new
    // band.
    for (const Case c : {Case{1, 1, 32}, Case{7, 3, 32}, Case{33, 64, 32}, Case{50, 97, 8}, Case{5, 40, 1}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " in " +
                     std::to_string(c.bandRows));
        // Flat runs, repeated rows and noise: each filter gets its turn.
        Texture t(c.width, c.height);
        uint32_t noise = 12345;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                uint8_t* p = t.Pixel(x, y);
                // A fixed start and wrapping 32-bit arithmetic give the same noise on every run.
                // It advances on each pixel, including those in rows that do not use it.
                noise = noise * 1664525u + 1013904223u;
                // Every third row is noise, one byte of the number per channel. In the others the
                // left half is the constant 0, 40, 80, 120 and the right half holds the row
                // number.
                for (int k = 0; k < 4; ++k)
                    p[k] = y % 3 == 0 ? static_cast<uint8_t>(noise >> (8 * k))
                                      : static_cast<uint8_t>(x < c.width / 2 ? 40 * k : y);
            }
        JobSystem jobs(3);
        const std::vector<uint8_t> one = EncodeInBands(t, {.bandRows = c.bandRows});
        // The job system may change the speed but not a byte, so decoding `one` below vouches for
        // both results.
        EXPECT_EQ(EncodeInBands(t, {.bandRows = c.bandRows, .tasks = &jobs}), one);
        const auto decoded = TryDecodePng(one.data(), one.size());
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->width, c.width);
        EXPECT_EQ(decoded->height, c.height);
        EXPECT_EQ(decoded->rgba, t.rgba);
    }
}

TEST(VectorPng, EncodingInBandsFailsOnABadSizeOrAFailedWrite) {
    Log::ScopedCapture capture;
    auto rows = [](int, int, std::vector<uint8_t>& scratch) -> const uint8_t* {
        scratch.assign(64 * 4, 0);
        return scratch.data();
    };
    size_t writes = 0;
    // The comma counts the call and then returns true, so a failure here can only come from the
    // zero width, and it must come before anything is written.
    EXPECT_FALSE(EncodePngInBands(0, 5, rows, [&](const uint8_t*, size_t) { return ++writes, true; }));
    EXPECT_EQ(writes, 0u);
    // The counter is still 0 here, so two writes succeed and the third fails.
    EXPECT_FALSE(EncodePngInBands(64, 64, rows, [&](const uint8_t*, size_t) { return ++writes < 3; }));
    // One line for each of the two failed calls, since the capture spans both.
    EXPECT_EQ(capture.Count("PNG encode"), 2);
}

TEST(VectorPng, BadBytesGiveAPlaceholderAndALogLine) {
    Texture t(4, 4);
    std::vector<uint8_t> good = EncodePng(t);
    std::vector<uint8_t> truncated(good.begin(), good.begin() + good.size() / 2);
    std::vector<uint8_t> corrupted = good;
    // The CRC is left as it was, so this header is wrong in its checksum as well as its size.
    for (size_t i = 16; i < 24; ++i) corrupted[i] = 0xff;  // the header's size fields
    const std::vector<std::vector<uint8_t>> cases = {{},
                                                     {'h', 'e', 'l', 'l', 'o'},
                                                     std::vector<uint8_t>(good.begin(), good.begin() + 8),
                                                     truncated,
                                                     corrupted};
    for (const auto& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        Log::ScopedCapture capture;
        const Texture placeholder = DecodePng(bytes);
        EXPECT_EQ(placeholder.width, 1);
        EXPECT_EQ(placeholder.height, 1);
        EXPECT_EQ(placeholder.rgba.size(), 4u);
        EXPECT_TRUE(capture.Contains("PNG decode"));
    }
    // The size is not zero, so the null pointer itself has to lead to the placeholder.
    EXPECT_EQ(DecodePng(nullptr, 100).width, 1);
}

// `png` with the width and height of its header replaced (and the header's CRC mended), so that
// the header alone lies about the image.
std::vector<uint8_t> Claiming(std::vector<uint8_t> png, uint32_t width, uint32_t height) {
    auto put = [&](size_t at, uint32_t v) {
        // High byte first: 65 is written as 0, 0, 0, 65.
        for (int i = 0; i < 4; ++i) png[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
    };
    put(16, width);
    put(20, height);
    uint32_t crc = 0xffffffffu;  // over the chunk's type and data: bytes 12 to 28
    for (size_t i = 12; i < 29; ++i) {
        crc ^= png[i];
        // The subtraction gives all ones when the lowest bit is set and 0 otherwise, so the
        // polynomial is applied only for a set bit, without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    // The CRC follows the 13 header bytes that start at 16. It has to come after both puts, as it
    // covers the new size.
    put(29, ~crc);
    return png;
}

TEST(VectorPng, AnImageBeyondTheLimitsIsRefusedFromItsHeader) {
    const auto png = [](int width, int height) { return EncodePng(Texture(width, height)); };
    // The two limits work separately: 64 x 64 is exactly 4096 pixels and passes, while 64 x 65 is
    // 4160.
    const PngDecodeLimits thumbnail{.maxSide = 64, .maxPixels = 64 * 64};
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        PngDecodeLimits limits;
        bool decodes;
    };
    // Empty limits stand for the defaults. The last case raises the side limit to 100, so only the
    // pixel count can refuse its 64 x 65 image.
    const Case cases[] = {
        {"a small file claiming 100000 a side", Claiming(png(4, 4), 100000, 100000), {}, false},
        {"a small file claiming 16384 x 16384", Claiming(png(4, 4), 16384, 16384), {}, false},
        {"a small file claiming a little over the cap", Claiming(png(4, 4), 65, 64), thumbnail, false},
        {"at the cap", png(64, 64), thumbnail, true},
        {"one column over the side", png(65, 64), thumbnail, false},
        {"one row over the side", png(64, 65), thumbnail, false},
        {"within the side, over the pixels", png(64, 65), {.maxSide = 100, .maxPixels = 64 * 64}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log::ScopedCapture capture;
        const std::optional<Texture> decoded = TryDecodePng(c.bytes.data(), c.bytes.size(), c.limits);
        EXPECT_EQ(decoded.has_value(), c.decodes);
        if (c.decodes) continue;
        EXPECT_TRUE(capture.Contains("is out of range")) << "refused for its size";
        EXPECT_FALSE(capture.Contains("PNG decode failed")) << "refused before the pixels were read";
    }
}

TEST(VectorPng, EncodingAnEmptyOrBrokenTextureFails) {
    Log::ScopedCapture capture;
    EXPECT_TRUE(EncodePng(Texture{}).empty());
    Texture broken(4, 4);
    // Width and height still say 4 x 4, which needs 64 bytes, so the encoder has to compare the
    // buffer with the size.
    broken.rgba.resize(5);
    EXPECT_TRUE(EncodePng(broken).empty());
    EXPECT_EQ(capture.Count("PNG encode"), 2);
}

}  // namespace
}  // namespace hueleaf
