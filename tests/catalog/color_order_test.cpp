// The colour order kept beside the progress: its file, refused whole when it is not one, cleared
// with the progress; and the timelapse the hueleaf-data tool makes from it.
#include "catalog/color_order.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <string>

#include "catalog/file_manager.h"
#include "platform/background_writer.h"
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
    const FileManager::WriterScope writing(writer);
    ASSERT_TRUE(FileManager::SaveState({"4", {true, true}}, "4"));
    ASSERT_TRUE(FileManager::SaveColorOrder({1, 0}, "4"));
    ASSERT_TRUE(FileManager::SaveColorOrder({1, 0, 2}, "4"));
    EXPECT_EQ(FileManager::LoadColorOrder("4"), (std::vector<uint32_t>{1, 0, 2}));
    FileManager::DeleteStateData("4");
    EXPECT_EQ(FileManager::LoadColorOrder("4"), std::nullopt);
    EXPECT_FALSE(fs::exists(FileManager::PathColorOrder() + "4"));
    ASSERT_TRUE(FileManager::SaveColorOrder({0}, "4"));
    FileManager::DeleteAllFilesById("4");
    EXPECT_FALSE(fs::exists(FileManager::PathColorOrder() + "4"));
    EXPECT_FALSE(FileManager::SaveColorOrder({0}, "../4"));
    EXPECT_EQ(writer.Failures(), 0);
}

// hueleaf-data timelapse writes the animated PNG from the folder's drawing and order; a missing
// drawing or a bad id fails with the reason and writes nothing.
TEST_F(ColorOrder, TheDataToolWritesTheTimelapseOfAFolder) {
    WriteAll(FileManager::PathSVG() + "9",
             "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 400 200'>"
             "<rect width='400' height='200' fill='#ffffff'/>"
             "<rect x='10' y='10' width='100' height='100' fill='#ff0000'/>"
             "<rect x='200' y='10' width='100' height='100' fill='#0000ff'/>"
             "<rect x='300' y='120' width='50' height='50' fill='#ff0000'/></svg>");
    ASSERT_TRUE(FileManager::SaveColorOrder({2, 7, 2}, "9"));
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

    const test::ToolRun none = test::RunTool(HUELEAF_DATA_TOOL, {"timelapse", dataFolder, "8", temp / "none.png"});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_NE(none.output.find("no drawing"), std::string::npos) << none.output;
    EXPECT_FALSE(fs::exists(temp / "none.png"));
    EXPECT_EQ(test::RunTool(HUELEAF_DATA_TOOL, {"timelapse", dataFolder, "..", temp / "up.png"}).exitCode, 1);
    EXPECT_EQ(test::RunTool(HUELEAF_DATA_TOOL, {"timelapse", dataFolder, "9"}).exitCode, 2);
}

}  // namespace
}  // namespace hueleaf::testing
