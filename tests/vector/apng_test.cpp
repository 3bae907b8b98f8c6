// Animated PNG: the chunks a reader walks (their order, sequence numbers and CRCs), the frames
// played back by inflating each one onto the canvas, and frame 0 as the still image libpng reads.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>

#include "platform/job_system.h"
#include "platform/log.h"
#include "vector/png.h"

namespace hueleaf {
namespace {

// Encodes a small animation with EncodeApng, splits the bytes back into chunks and rebuilds every
// canvas independently of the encoder. TestFrame is both the source the encoder pulls frames from
// and the reference the result is checked against. Encode collects the written bytes, Chunks cuts
// them up, Inflate and Unfilter turn one frame's data into pixels, and Draw puts them on a canvas.
// The second test feeds bad frames, a failing write and zero sizes, and expects failure, with log
// lines checked for the frames and the write.
struct Chunk {
    std::string type;
    std::vector<uint8_t> data;
    bool crcOk = false;
};

// PNG stores its integers with the high byte first, so the bytes 0, 0, 1, 2 give 258. The caller
// must have four readable bytes at p.
uint32_t Be32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// The chunks after the signature; fails the test on a chunk running past the end.
std::vector<Chunk> Chunks(const std::vector<uint8_t>& png) {
    std::vector<Chunk> chunks;
    // Skips the signature. The 12 in the loop is what a chunk takes besides its data: 4 bytes of
    // length, 4 of type and 4 of CRC.
    size_t at = 8;
    while (at + 12 <= png.size()) {
        const uint32_t length = Be32(png.data() + at);
        // The length comes from the file, so it is checked before the data and the CRC behind it
        // are read.
        if (at + 12 + length > png.size()) {
            ADD_FAILURE() << "a chunk runs past the end";
            break;
        }
        Chunk chunk;
        chunk.type.assign(reinterpret_cast<const char*>(png.data() + at + 4), 4);
        chunk.data.assign(png.begin() + at + 8, png.begin() + at + 8 + length);
        // The CRC covers the type and the data but not the length field, hence the start at 4 and
        // the 4 added to the length.
        const uint32_t crc = static_cast<uint32_t>(crc32(0, png.data() + at + 4, 4 + length));
        chunk.crcOk = crc == Be32(png.data() + at + 8 + length);
        chunks.push_back(std::move(chunk));
        at += 12 + length;
    }
    EXPECT_EQ(at, png.size()) << "bytes after the last chunk";
    return chunks;
}

// Undoes the filters EncodeApng uses (None, Sub, Up) on inflated rows.
std::vector<uint8_t> Unfilter(const std::vector<uint8_t>& raw, int width, int height) {
    // Four bytes a pixel. In the inflated data each row is one byte longer, because its filter
    // number comes first.
    const size_t stride = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> out(stride * height);
    for (int y = 0; y < height; ++y) {
        const uint8_t filter = raw[y * (stride + 1)];
        const uint8_t* in = raw.data() + y * (stride + 1) + 1;
        uint8_t* row = out.data() + y * stride;
        for (size_t x = 0; x < stride; ++x) {
            // Both neighbours come from the output, already restored, so rows must be done top
            // down and bytes left to right. Left is the same channel one pixel back; outside the
            // image a neighbour counts as 0.
            const uint8_t left = x >= 4 ? row[x - 4] : 0, up = y > 0 ? out[(y - 1) * stride + x] : 0;
            // The sum wraps at 256, as the filters require: a stored 250 with a left neighbour of
            // 10 gives 4.
            row[x] = static_cast<uint8_t>(in[x] + (filter == 1 ? left : filter == 2 ? up : 0));
            EXPECT_LE(filter, 2) << "row " << y;
        }
    }
    return out;
}

std::vector<uint8_t> Inflate(const std::vector<uint8_t>& stream, size_t size) {
    std::vector<uint8_t> out(size);
    // Goes in as the room in the buffer and comes back as the bytes written, so the second check
    // also catches a stream that is too short.
    uLongf length = static_cast<uLongf>(size);
    EXPECT_EQ(uncompress(out.data(), &length, stream.data(), static_cast<uLong>(stream.size())), Z_OK);
    EXPECT_EQ(length, size);
    return out;
}

// Frame i of a 9 x 7 canvas: frame 0 whole, then rectangles of changing size and place.
ApngFrame TestFrame(int i) {
    // x, y, width and height. The third is the single pixel in the bottom right corner, the fourth
    // two full rows. There are four entries, so i must stay within 0 to 3.
    static constexpr int kRects[][4] = {{0, 0, 9, 7}, {2, 1, 3, 4}, {8, 6, 1, 1}, {0, 3, 9, 2}};
    ApngFrame frame;
    frame.x = kRects[i][0], frame.y = kRects[i][1], frame.width = kRects[i][2], frame.height = kRects[i][3];
    frame.rgba.resize(static_cast<size_t>(frame.width) * frame.height * 4);
    // Shifts the pattern by 71 from one frame to the next, so a frame drawn in place of another
    // shows up: frame 0 starts with byte 0, frame 1 with 71.
    for (size_t p = 0; p < frame.rgba.size(); ++p) frame.rgba[p] = static_cast<uint8_t>(p * 13 + i * 71);
    frame.delayMs = static_cast<uint16_t>(100 + i);
    // The last one blends over the canvas: every other pixel clear (keeps the canvas), the rest opaque.
    frame.blendOver = i == 3;
    // p / 4 is the pixel's index: pixel 0 becomes clear, pixel 1 opaque, and so on. No alpha lies
    // in between, which is what lets Draw skip or copy instead of mixing.
    if (frame.blendOver)
        for (size_t p = 0; p < frame.rgba.size(); p += 4) frame.rgba[p + 3] = (p / 4) % 2 ? 255 : 0;
    return frame;
}

// Draws `pixels` (w x h) at (x, y) of the 9-pixel-wide canvas: replacing it, or over it (pixels
// are clear or opaque here).
void Draw(std::vector<uint8_t>& canvas, const uint8_t* pixels, int x, int y, int w, int h, bool over) {
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) {
            const uint8_t* from = pixels + (row * w + col) * 4;
            // Only blending skips a clear pixel. When replacing, it is copied with its alpha and
            // wipes what was there.
            if (over && from[3] == 0) continue;
            std::memcpy(canvas.data() + ((y + row) * 9 + x + col) * 4, from, 4);
        }
}

std::vector<uint8_t> Encode(int frames, uint32_t plays, int threads) {
    // The worker count is one below `threads`, so 1 runs with no workers.
    JobSystem jobs(threads - 1);
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(EncodeApng(9, 7, frames, plays, TestFrame,
                           [&](const uint8_t* data, size_t size) {
                               bytes.insert(bytes.end(), data, data + size);
                               return true;
                           },
                           {.tasks = &jobs}));
    return bytes;
}

TEST(VectorApng, ChunksComeInOrderWithIncreasingSequenceAndValidCrcs) {
    const std::vector<uint8_t> png = Encode(4, 3, 1);
    ASSERT_GT(png.size(), 8u);
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    EXPECT_EQ(std::memcmp(png.data(), kSignature, 8), 0);
    const std::vector<Chunk> chunks = Chunks(png);
    std::vector<std::string> types;
    for (const Chunk& c : chunks) {
        types.push_back(c.type);
        EXPECT_TRUE(c.crcOk) << c.type;
    }
    EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "acTL", "fcTL", "IDAT", "fcTL", "fdAT", "fcTL", "fdAT",
                                               "fcTL", "fdAT", "IEND"}));
    ASSERT_EQ(chunks[0].data.size(), 13u);
    EXPECT_EQ(Be32(chunks[0].data.data()), 9u);
    EXPECT_EQ(Be32(chunks[0].data.data() + 4), 7u);
    ASSERT_EQ(chunks[1].data.size(), 8u);
    EXPECT_EQ(Be32(chunks[1].data.data()), 4u) << "frame count";
    EXPECT_EQ(Be32(chunks[1].data.data() + 4), 3u) << "plays";

    // Every fcTL and fdAT numbered 0, 1, 2, ... in file order; each frame inflated onto the canvas.
    uint32_t expected = 0;
    int frame = -1;
    // `canvas` is built from the file, `want` straight from TestFrame. Both start fully clear.
    std::vector<uint8_t> canvas(9 * 7 * 4), want(9 * 7 * 4);
    ApngFrame control;
    for (const Chunk& c : chunks) {
        if (c.type == "fcTL") {
            ASSERT_EQ(c.data.size(), 26u);
            // One counter serves fcTL and fdAT alike, while IDAT carries no number. The four fcTL
            // chunks therefore get 0, 1, 3 and 5, and the three fdAT chunks 2, 4 and 6.
            EXPECT_EQ(Be32(c.data.data()), expected++);
            const ApngFrame made = TestFrame(++frame);
            // Taken from the file and not from `made`, so the pixels below are sized and placed as
            // a reader would do it.
            control.width = static_cast<int>(Be32(c.data.data() + 4));
            control.height = static_cast<int>(Be32(c.data.data() + 8));
            control.x = static_cast<int>(Be32(c.data.data() + 12));
            control.y = static_cast<int>(Be32(c.data.data() + 16));
            EXPECT_EQ(control.x, made.x);
            EXPECT_EQ(control.y, made.y);
            EXPECT_EQ(control.width, made.width);
            EXPECT_EQ(control.height, made.height);
            EXPECT_EQ(c.data[20] << 8 | c.data[21], made.delayMs);
            EXPECT_EQ(c.data[22] << 8 | c.data[23], 1000) << "milliseconds";
            EXPECT_EQ(c.data[24], 0) << "dispose: none";
            EXPECT_EQ(c.data[25], made.blendOver ? 1 : 0) << "blend: over or source";
            control.blendOver = c.data[25] == 1;
            // Drawn when the control chunk comes, ahead of the frame's data, so `want` is ready
            // when the data chunk is compared.
            Draw(want, made.rgba.data(), made.x, made.y, made.width, made.height, made.blendOver);
        } else if (c.type == "IDAT" || c.type == "fdAT") {
            std::vector<uint8_t> stream = c.data;
            if (c.type == "fdAT") {
                EXPECT_EQ(Be32(c.data.data()), expected++);
                // What follows the sequence number is a zlib stream like the one in IDAT.
                stream.erase(stream.begin(), stream.begin() + 4);
            }
            // Each data chunk is inflated alone, so a frame must fit in one chunk. Frame 1, 3 x 4
            // pixels, inflates to (3 * 4 + 1) * 4 = 52 bytes.
            const std::vector<uint8_t> pixels =
                Unfilter(Inflate(stream, static_cast<size_t>(control.width * 4 + 1) * control.height),
                         control.width, control.height);
            Draw(canvas, pixels.data(), control.x, control.y, control.width, control.height,
                 control.blendOver);
            EXPECT_EQ(canvas, want) << "the canvas after frame " << frame;
        }
    }
    EXPECT_EQ(frame, 3);

    // A reader without animation shows frame 0: libpng reads it as the still image.
    const std::optional<Texture> still = TryDecodePng(png.data(), png.size());
    ASSERT_TRUE(still);
    EXPECT_EQ(still->width, 9);
    EXPECT_EQ(still->height, 7);
    EXPECT_EQ(still->rgba, TestFrame(0).rgba);
    // The bytes do not depend on the threads.
    EXPECT_EQ(Encode(4, 3, 3), png);
}

TEST(VectorApng, AFrameOutOfRangeOrAFailedWriteEndsTheEncodingLogged) {
    struct Case {
        const char* what;
        ApngFrame frame;
    } cases[] = {
        {"frame 0 not whole",
         {.x = 0, .y = 0, .width = 8, .height = 7, .rgba = std::vector<uint8_t>(8 * 7 * 4)}},
        {"past the right edge",
         {.x = 5, .y = 0, .width = 5, .height = 1, .rgba = std::vector<uint8_t>(5 * 4)}},
        {"empty", {.x = 0, .y = 0, .width = 0, .height = 0, .rgba = {}}},
        {"pixels short of the size",
         {.x = 0, .y = 0, .width = 2, .height = 2, .rgba = std::vector<uint8_t>(12)}},
        {"negative place", {.x = -1, .y = 0, .width = 1, .height = 1, .rgba = std::vector<uint8_t>(4)}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        Log::ScopedCapture log;
        // The 8 x 7 rectangle is wrong only as frame 0, since later frames may cover part of the
        // canvas. The other cases go in as frame 1, after a good frame 0.
        const int bad = i == 0 ? 0 : 1;
        const bool ok = EncodeApng(
            9, 7, 2, 0, [&](int k) { return k == bad ? cases[i].frame : TestFrame(k); },
            [](const uint8_t*, size_t) { return true; });
        EXPECT_FALSE(ok);
        EXPECT_EQ(
            log.Count("APNG encode: frame " + std::to_string(bad) + " is out of range or does not compress"),
            1);
    }
    Log::ScopedCapture log;
    int writes = 0;
    // The first five writes succeed and the sixth reports failure, so the encoding has to stop
    // partway through.
    EXPECT_FALSE(EncodeApng(9, 7, 4, 0, TestFrame, [&](const uint8_t*, size_t) { return ++writes < 6; }));
    EXPECT_EQ(log.Count("APNG encode: cannot write the image"), 1);
    // A canvas without width and an animation without frames are refused too; the log is not
    // checked for these.
    EXPECT_FALSE(EncodeApng(0, 7, 1, 0, TestFrame, [](const uint8_t*, size_t) { return true; }));
    EXPECT_FALSE(EncodeApng(9, 7, 0, 0, TestFrame, [](const uint8_t*, size_t) { return true; }));
}

}  // namespace
}  // namespace hueleaf
