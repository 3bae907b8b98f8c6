// Assets through SDL's file streams, as an Android package or a browser build reads them: here
// over a folder, the same answers as the desktop's folder gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "backends/assets/sdl_assets.h"
#include "test_support.h"

namespace hueleaf {
namespace {

TEST(SdlAssets, ReadsWholeFilesWithinTheirCapAndNothingOutside) {
    test::ScratchFolder root("sdl-assets");
    std::filesystem::create_directories(root.File("bucket/colorings"));
    std::string big(200 * 1024, '\0');  // more than one block of the reader
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 % 251);
    test::WriteText(root.File("bucket/colorings/big.bin"), big);

    const SdlAssets assets(root.path());
    EXPECT_EQ(assets.FolderPath("ui"), root.path() + "/ui");
    EXPECT_EQ(SdlAssets("").FolderPath("ui"), "");  // an Android package's assets are no folder

    const AssetBytes read = assets.Read("bucket/colorings/big.bin", big.size());
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(std::string(read.bytes.begin(), read.bytes.end()), big);

    struct Case {
        const char* name;
        uint64_t cap;
        AssetBytes::Status status;
    };
    for (const Case& c : {Case{"bucket/colorings/big.bin", 1000, AssetBytes::Status::TooLarge},
                          Case{"bucket/colorings/none.json", 0, AssetBytes::Status::Missing},
                          Case{"../sdl-assets/bucket/colorings/big.bin", 0, AssetBytes::Status::Missing}}) {
        const AssetBytes r = assets.Read(c.name, c.cap);
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_TRUE(r.bytes.empty()) << c.name;
        EXPECT_FALSE(r.error.empty()) << c.name;
    }
}

}  // namespace
}  // namespace hueleaf
