// The colour order kept beside the progress: its file, refused whole when it is not one, cleared
// with the progress; and the timelapse the hueleaf-data tool makes from it.
#include "catalog/color_order.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <string>

#include "catalog/background_writer.h"
#include "catalog/file_manager.h"
#include "catalog/picture_loader.h"
#include "catalog/timelapse.h"
#include "platform/log.h"
#include "run_tool.h"
#include "storage_fixture.h"
#include "vector/png.h"

namespace hueleaf::testing {
namespace {

namespace fs = std::filesystem;
using ColorOrder = StorageTest;

// The bytes with the trailing CRC made right again, so that only the change under test is wrong.
std::vector<uint8_t> Resealed(std::vector<uint8_t> bytes) {
    const uint32_t crc = static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size() - 4)));
    for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + i] = static_cast<uint8_t>(crc >> (8 * i));
    return bytes;
}

TEST_F(ColorOrder, TheFileRoundTripsAndAnythingElseIsRefusedWhole) {
    const std::vector<uint32_t> order{5, 0, 70000, 3};
    const std::vector<uint8_t> good = ColorOrderCodec::Encode(order);
    EXPECT_EQ(good.size(), 12u + 4 * 4 + 4);
    EXPECT_EQ(ColorOrderCodec::Decode(good, "good"), order);
    EXPECT_EQ(ColorOrderCodec::Decode(ColorOrderCodec::Encode({}), "empty"), std::vector<uint32_t>{});

    auto changed = [&](auto change) {
        std::vector<uint8_t> bytes = good;
        change(bytes);
        return bytes;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"nothing", {}},
        {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 5)},
        {"a byte more", changed([](auto& b) { b.push_back(0); })},
        {"another magic", Resealed(changed([](auto& b) { b[0] = 'X'; }))},
        {"a later version", Resealed(changed([](auto& b) { b[4] = 2; }))},
        {"a reserved byte set", Resealed(changed([](auto& b) { b[5] = 6; }))},
        {"a count past the bytes", Resealed(changed([](auto& b) { b[8] = 5; }))},
        {"a huge count", Resealed(changed([](auto& b) { b[11] = 0xff; }))},
        {"a flipped index bit", changed([](auto& b) { b[13] ^= 1; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Log::ScopedCapture log;
        EXPECT_EQ(ColorOrderCodec::Decode(c.bytes, "the file"), std::nullopt);
        EXPECT_TRUE(log.Contains("Colour order the file is not usable"));
    }
}

// Saved through the background writer as the progress is, read back after it, and gone with the
// progress ("Заново") as with all of a picture's files.
TEST_F(ColorOrder, ItIsWrittenWithTheProgressAndDeletedWithIt) {
    BackgroundWriter writer;
    const CatalogStorage::WriterScope writing(*storage, writer);
    ASSERT_TRUE(FileManager::SaveState(*storage, {"4", {true, true}}, "4"));
    ASSERT_TRUE(FileManager::SaveColorOrder(*storage, {1, 0}, "4"));
    ASSERT_TRUE(FileManager::SaveColorOrder(*storage, {1, 0, 2}, "4"));
    EXPECT_EQ(FileManager::LoadColorOrder(*storage, "4"), (std::vector<uint32_t>{1, 0, 2}));
    FileManager::DeleteStateData(*storage, "4");
    EXPECT_EQ(FileManager::LoadColorOrder(*storage, "4"), std::nullopt);
    EXPECT_FALSE(fs::exists(FileManager::PathColorOrder(*storage) + "4"));
    ASSERT_TRUE(FileManager::SaveColorOrder(*storage, {0}, "4"));
    FileManager::DeleteAllFilesById(*storage, "4");
    EXPECT_FALSE(fs::exists(FileManager::PathColorOrder(*storage) + "4"));
    EXPECT_FALSE(FileManager::SaveColorOrder(*storage, {0}, "../4"));
    EXPECT_EQ(writer.Failures(), 0);
}

// hueleaf-data timelapse writes the animated PNG from the folder's drawing and order; a missing
// drawing or a bad id fails with the reason and writes nothing.
TEST_F(ColorOrder, TheDataToolWritesTheTimelapseOfAFolder) {
    WriteAll(FileManager::PathSVG(*storage) + "9",
             "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 400 200'>"
             "<rect width='400' height='200' fill='#ffffff'/>"
             "<rect x='10' y='10' width='100' height='100' fill='#ff0000'/>"
             "<rect x='200' y='10' width='100' height='100' fill='#0000ff'/>"
             "<rect x='300' y='120' width='50' height='50' fill='#ff0000'/></svg>");
    ASSERT_TRUE(FileManager::SaveColorOrder(*storage, {2, 7, 2}, "9"));
    const std::string out = temp / "out.png";
    const test::ToolRun run = test::RunTool(HUELEAF_DATA_TOOL, {"timelapse", dataFolder, "9", out});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<uint8_t> png = ReadAll(out);
    const std::string text(png.begin(), png.end());
    EXPECT_NE(text.find("acTL"), std::string::npos);
    const std::optional<Texture> still = TryDecodePng(png.data(), png.size());
    ASSERT_TRUE(still);
    EXPECT_EQ(still->width, 720);
    EXPECT_EQ(still->height, 360);
    // Frame 0 is the white picture: where the red square is coloured last, white.
    const uint8_t* red = still->Pixel(100, 100);
    EXPECT_EQ((std::array<int, 3>{red[0], red[1], red[2]}), (std::array<int, 3>{255, 255, 255}));

    const test::ToolRun none =
        test::RunTool(HUELEAF_DATA_TOOL, {"timelapse", dataFolder, "8", temp / "none.png"});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_NE(none.output.find("no drawing"), std::string::npos) << none.output;
    EXPECT_FALSE(fs::exists(temp / "none.png"));
    EXPECT_EQ(test::RunTool(HUELEAF_DATA_TOOL, {"timelapse", dataFolder, "..", temp / "up.png"}).exitCode, 1);
    EXPECT_EQ(test::RunTool(HUELEAF_DATA_TOOL, {"timelapse", dataFolder, "9"}).exitCode, 2);
}

// Parts 0 white, 1 red, 2 blue, 3 red, 4 black, 5 green.
constexpr const char* kSixParts =
    "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 400 200'>"
    "<rect width='400' height='200' fill='#ffffff'/>"
    "<rect x='10' y='10' width='100' height='100' fill='#ff0000'/>"
    "<rect x='200' y='10' width='100' height='100' fill='#0000ff'/>"
    "<rect x='300' y='120' width='50' height='50' fill='#ff0000'/>"
    "<rect x='10' y='150' width='150' height='20' fill='#000000'/>"
    "<rect x='150' y='120' width='40' height='60' fill='#00c000'/></svg>";

// The parts the kept order does not name come first, in palette order; then the order, without
// repeats, indices past the drawing, and black or white parts.
TEST(Timelapse, TheSequenceIsTheUnnamedPartsInPaletteOrderThenTheKeptOrder) {
    const PictureLoadResult picture = LoadPicture(std::string(kSixParts), {.name = "six"});
    ASSERT_TRUE(picture.Imported());
    ASSERT_EQ(picture.GeometryCount(), 6u);
    struct Case {
        const char* what;
        std::optional<std::vector<uint32_t>> order;
        std::vector<uint32_t> sequence;
    } cases[] = {
        {"no order file", std::nullopt, {1, 3, 2, 5}},
        {"a whole order", std::vector<uint32_t>{5, 3, 2, 1}, {5, 3, 2, 1}},
        {"a part of it", std::vector<uint32_t>{3, 5}, {1, 2, 3, 5}},
        {"repeats, strangers, black and white", std::vector<uint32_t>{2, 2, 9, 4, 0, 70000, 1}, {3, 5, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TimelapseSequence(picture, c.order), c.sequence);
    }
}

// Frame 0 is the white picture (black stays black), the last the coloured one; between two frames
// only the pixels of the parts played in the later one change, and they lie in its rectangle.
TEST(Timelapse, EachFrameColoursItsPartsInsideItsRectangle) {
    const PictureLoadResult picture = LoadPicture(std::string(kSixParts), {.name = "six"});
    const std::vector<uint32_t> sequence{5, 3, 2, 1};
    const std::optional<TimelapseClip> clip =
        MakeTimelapseClip(picture, sequence, "six", {.longestSide = 200, .frames = 100, .durationMs = 2000});
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->width, 200);
    EXPECT_EQ(clip->height, 100);
    EXPECT_EQ(clip->FrameCount(), 5) << "the white one and one a part";
    EXPECT_EQ(clip->DelayMs(0), 400);
    EXPECT_EQ(clip->DelayMs(1), 500);
    EXPECT_EQ(clip->DelayMs(4), 500 + 1500);
    auto rgb = [](const Texture& t, int x, int y) {
        const uint8_t* p = t.Pixel(x, y);
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    const Texture first = clip->Frame(0), last = clip->Frame(4);
    EXPECT_EQ(rgb(first, 30, 30), (std::array<int, 3>{255, 255, 255}));
    EXPECT_EQ(rgb(first, 40, 80), (std::array<int, 3>{0, 0, 0})) << "the black bar";
    EXPECT_EQ(rgb(last, 30, 30), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(rgb(last, 125, 30), (std::array<int, 3>{0, 0, 255}));
    EXPECT_EQ(last.rgba, clip->after);
    // Green (part 5) first, at its place only.
    EXPECT_EQ(rgb(clip->Frame(1), 85, 75), (std::array<int, 3>{0, 192, 0}));
    EXPECT_EQ(rgb(clip->Frame(1), 30, 30), (std::array<int, 3>{255, 255, 255}));
    for (int k = 1; k < clip->FrameCount(); ++k) {
        SCOPED_TRACE(k);
        const Texture before = clip->Frame(k - 1), now = clip->Frame(k);
        const TimelapseClip::Rect& box = clip->changed[k];
        int changed = 0;
        for (int y = 0; y < clip->height; ++y)
            for (int x = 0; x < clip->width; ++x)
                if (std::memcmp(before.Pixel(x, y), now.Pixel(x, y), 4) != 0) {
                    ++changed;
                    EXPECT_TRUE(x >= box.x0 && x <= box.x1 && y >= box.y0 && y <= box.y1) << x << ", " << y;
                }
        EXPECT_GT(changed, 100) << "a part of some hundred pixels turns coloured";
    }
}

}  // namespace
}  // namespace hueleaf::testing
