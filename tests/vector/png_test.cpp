// PNG coding: round trips and bytes that are not a PNG.
#include <gtest/gtest.h>

#include "platform/log.h"
#include "vector/png.h"

namespace hueleaf {
namespace {

// Encodes textures to PNG and back, then hands both directions input they must turn down.
// TryDecodePng answers with an optional, while DecodePng logs the failure and returns a 1 x 1
// texture in place of the picture. EncodePng logs too, and returns no bytes.
TEST(VectorPng, RoundTripKeepsEveryPixel) {
    Texture t(7, 3);
    // 37 is odd, so the 7 * 3 * 4 = 84 bytes all differ modulo 256 and any swapped channel, pixel
    // or row shows. Alpha varies as well, which would expose premultiplying.
    for (size_t i = 0; i < t.rgba.size(); ++i) t.rgba[i] = static_cast<uint8_t>(i * 37 + 11);
    const std::vector<uint8_t> bytes = EncodePng(t);
    ASSERT_GT(bytes.size(), 8u);
    // A PNG starts with the byte 0x89 and then the letters PNG.
    EXPECT_EQ(bytes[1], 'P');
    const auto decoded = TryDecodePng(bytes.data(), bytes.size());
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->width, 7);
    EXPECT_EQ(decoded->height, 3);
    EXPECT_EQ(decoded->rgba, t.rgba);  // straight alpha, rows top to bottom
}

TEST(VectorPng, BadBytesGiveAPlaceholderAndALogLine) {
    Texture t(4, 4);
    std::vector<uint8_t> good = EncodePng(t);
    std::vector<uint8_t> truncated(good.begin(), good.begin() + good.size() / 2);
    std::vector<uint8_t> corrupted = good;
    for (size_t i = 16; i < 24; ++i) corrupted[i] = 0xff;  // the header's size fields
    // The third case is the eight-byte signature alone, with no chunk after it.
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
    // A null pointer with a length of 100: the length must not lead to a read.
    EXPECT_EQ(DecodePng(nullptr, 100).width, 1);
}

TEST(VectorPng, EncodingAnEmptyOrBrokenTextureFails) {
    Log::ScopedCapture capture;
    EXPECT_TRUE(EncodePng(Texture{}).empty());
    Texture broken(4, 4);
    // A 4 x 4 texture needs 64 bytes, so 5 contradict its size.
    broken.rgba.resize(5);
    EXPECT_TRUE(EncodePng(broken).empty());
    EXPECT_EQ(capture.Count("PNG encode"), 2);
}

}  // namespace
}  // namespace hueleaf
