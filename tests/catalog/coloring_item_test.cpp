// ColoringItem on a real data folder: availability, the caches and the thumbnail files.
#include "catalog/coloring_item.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

#include "catalog/file_manager.h"
#include "catalog/geometry_cache.h"
#include "catalog/image_builder.h"
#include "catalog/picture_loader.h"
#include "catalog/save_manager.h"
#include "data_folder.h"
#include "platform/log.h"

namespace hueleaf {
namespace {

using testing::DataFolderTest;

// Two 10 x 10 squares: a red one (shape 0) and a blue one (shape 1), 20 x 10 units in all.
constexpr const char* kTwoSquares = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 20 10">)"
                                    R"(<rect x="0" y="0" width="10" height="10" fill="#ff0000"/>)"
                                    R"(<rect x="10" y="0" width="10" height="10" fill="#0000ff"/></svg>)";

// The other constructor arguments are fixed, so a test chooses only the id and the category. The
// default category holds two names joined by a bar, the form that Categories splits.
ColoringItem Item(const std::string& id, const std::string& category = "Animals|Nature") {
    return ColoringItem(ColoringItemData(id, category, "", false, false));
}

using CatalogItem = DataFolderTest;

// Splitting on the bar keeps empty parts: "Sea||Ships|" has three bars and so gives four entries,
// the second and the last of them empty. The main category is the first entry, and an entry
// without a category gives an empty name instead of failing.
TEST_F(CatalogItem, CategoriesComeFromTheEntry) {
    const ColoringItem item = Item("1", "Sea||Ships|");
    EXPECT_EQ(item.Categories(), (std::vector<std::string>{"Sea", "", "Ships", ""}));
    EXPECT_EQ(item.MainCategory(), "Sea");
    EXPECT_EQ(Item("2", "").MainCategory(), "");
    EXPECT_FALSE(item.loadError);
    EXPECT_FALSE(item.updateTrigger);
}

// Goes through the four combinations of a file on disk and a raised flag. One without the other
// counts as not downloaded, for the drawing and the white image alike.
TEST_F(CatalogItem, DrawingAndWhiteImageAreUsedOnlyWhenDownloadedAndPresent) {
    struct Case {
        const char* name;
        bool file;
        bool flag;
        bool available;
    };
    const Case cases[] = {
        {"file and flag", true, true, true},
        {"file without flag", true, false, false},
        {"flag without file", false, true, false},
        {"neither", false, false, false},
    };
    for (const Case& c : cases) {
        // The row's index, taken by subtracting pointers, makes the ids p0 to p3, so that the rows
        // share no files or flags within the one data folder.
        const std::string id = std::string("p") + std::to_string(&c - cases);
        if (c.file) {
            PutSvg(id, kTwoSquares);
            PutWhitePng(id, 30, 20);
        }
        // The flags are set after the files because PutSvg and PutWhitePng leave them raised, as
        // later tests rely on. In the other order the row "file without flag" would run with its
        // flag up.
        SaveManager::SetSvgDownloaded(*storage, id, c.flag);
        SaveManager::SetPngDownloaded(*storage, id, c.flag);
        ColoringItem item = Item(id);
        EXPECT_EQ(item.TextAsset(*storage).has_value(), c.available) << c.name;
        EXPECT_EQ(item.WhiteSprite(*storage) != nullptr, c.available) << c.name;
        if (c.available) {
            EXPECT_EQ(*item.TextAsset(*storage), kTwoSquares);
        }
        // A flag never outlives its file.
        if (!c.file) {
            // Asking for the file is what clears a stale flag. For p2 both flags were raised
            // above, and the getters called since then found no file and took them down.
            EXPECT_FALSE(SaveManager::IsSvgDownloaded(*storage, id)) << c.name;
            EXPECT_FALSE(SaveManager::IsPngDownloaded(*storage, id)) << c.name;
        }
    }
}

// The two images differ in size and grey, so a mix-up between the white and the current one would
// show in the checks below.
TEST_F(CatalogItem, LoadedThumbnailsCoverTheTexturePivotBottomLeftTenPixelsPerUnit) {
    PutWhitePng("17", 30, 20, 200);
    ASSERT_TRUE(FileManager::SaveCurrentTexture(*storage, Plain(40, 60, 100), "17"));
    ColoringItem item = Item("17");
    const auto white = item.WhiteSprite(*storage);
    const auto current = item.CurrentSprite(*storage);
    ASSERT_TRUE(white && current);

    EXPECT_EQ(white->name, "WhiteTexture_17");
    EXPECT_EQ(current->name, "CurrentTexture_17");
    for (const auto& [sprite, width, height, grey] :
         {std::tuple{white, 30, 20, 200}, std::tuple{current, 40, 60, 100}}) {
        EXPECT_EQ(sprite->pixelsPerUnit, 10.0f);
        EXPECT_EQ(sprite->pivot, Vector2(0.0f, 0.0f));
        // Bounds are in units, not pixels: the 30 x 20 image covers 3 x 2 units and the 40 x 60
        // one covers 4 x 6, both starting at the origin.
        EXPECT_EQ(sprite->bounds, (Rect{0.0f, 0.0f, width / 10.0f, height / 10.0f}));
        ASSERT_TRUE(sprite->texture);
        EXPECT_EQ(sprite->texture->width, width);
        EXPECT_EQ(sprite->texture->height, height);
        // The far corner is the last pixel of the texture, so it holds the right grey only if all
        // columns and rows were read.
        EXPECT_EQ(sprite->texture->Pixel(width - 1, height - 1)[0], grey);
    }
}

// A refused image still gives a sprite, with a texture one pixel wide, so a caller need not handle
// null for it. The refusal shows in the log and in that width.
TEST_F(CatalogItem, AThumbnailImageOverTheCapIsRefusedAndShowsWhite) {
    ImageBuilderSettings settings;
    // The cap is inclusive and applies to both sides: 64 x 64 is loaded, while 65 x 8 and 8 x 65
    // are refused for one pixel too many in one direction.
    settings.maxThumbnailSide = 64;
    storage->SetImageSettings(settings);
    PutWhitePng("fits", 64, 64);
    PutWhitePng("wide", 65, 8);
    PutWhitePng("tall", 8, 65);
    ASSERT_TRUE(FileManager::SaveCurrentTexture(*storage, Plain(65, 65, 100), "tall"));
    Log::ScopedCapture log;
    for (const auto& [id, side] : {std::pair{"fits", 64}, std::pair{"wide", 1}, std::pair{"tall", 1}}) {
        SCOPED_TRACE(id);
        ColoringItem item = Item(id);
        const auto white = item.WhiteSprite(*storage);
        ASSERT_NE(white, nullptr);
        EXPECT_EQ(white->texture->width, side);
    }
    // One line each for "wide" and "tall"; the image that fits logs nothing.
    EXPECT_EQ(log.Count("is out of range"), 2);
    // A new item has empty caches, so the current image is looked up afresh. It is asked for twice
    // below, yet the count rises only from 2 to 3: the fallback is cached too and the refused file
    // is not read again.
    ColoringItem tall = Item("tall");
    ASSERT_NE(tall.CurrentSprite(*storage), nullptr);
    EXPECT_EQ(tall.CurrentSprite(*storage)->texture->width, 1) << "the current-state image has the same cap";
    EXPECT_EQ(log.Count("is out of range"), 3);
}

// Each cache is filled once and then answers without looking at the disk. The test changes the
// files first, then clears the caches one by one, and checks after each step which answers change.
TEST_F(CatalogItem, CachesSurviveFileChangesUntilCleared) {
    PutSvg("5", kTwoSquares);
    PutWhitePng("5", 30, 20);
    PutProgress("5", {true, false});
    ColoringItem item = Item("5");
    ASSERT_TRUE(item.TextAsset(*storage));
    const auto white = item.WhiteSprite(*storage);
    const auto current = item.CurrentSprite(*storage);
    ASSERT_TRUE(white && current);

    // Files replaced or removed behind the caches' backs.
    PutSvg("5", "<svg/>");
    PutWhitePng("5", 8, 8);
    ASSERT_TRUE(FileManager::SaveCurrentTexture(*storage, Plain(2, 2, 0), "5"));
    EXPECT_EQ(*item.TextAsset(*storage), kTwoSquares);
    // These compare pointers, so they hold only if the very same sprite comes back, not one loaded
    // again with equal pixels.
    EXPECT_EQ(item.WhiteSprite(*storage), white);
    EXPECT_EQ(item.CurrentSprite(*storage), current);

    // Clearing the saves deletes the files but keeps the cached thumbnail.
    item.ClearSaves(*storage);
    EXPECT_FALSE(FileManager::LoadState(*storage, "5"));
    EXPECT_FALSE(FileManager::IsCurrentTextureExists(*storage, "5"));
    // ClearSaves alone therefore leaves the old thumbnail on show. A caller that wants it gone has
    // to call ClearCurrentSprite as well, as the next step does.
    EXPECT_EQ(item.CurrentSprite(*storage), current);

    // Now with no progress there is no thumbnail, even though the white image is there.
    item.ClearCurrentSprite(*storage);
    EXPECT_EQ(item.CurrentSprite(*storage), nullptr);
    ASSERT_TRUE(item.WhiteSprite(*storage));

    // This does more than empty the cache: the white image's file is deleted too, so the next
    // request finds nothing to load and returns null.
    item.ClearWhiteSprite(*storage);
    EXPECT_FALSE(std::filesystem::exists(FileManager::PathWhitePNG(*storage) + "5"));
    EXPECT_EQ(item.WhiteSprite(*storage), nullptr);
    EXPECT_EQ(*item.TextAsset(*storage), kTwoSquares);  // the text cache is never emptied
}

// The thumbnail is a fifth of the drawing's size, so 20 x 10 units become 4 x 2 pixels. The first
// run renders and writes it, the second only reads it.
TEST_F(CatalogItem, ThumbnailRenderedOnceIsWrittenAndLoadedFromTheFileByTheNextRun) {
    PutSvg("9", kTwoSquares);
    PutProgress("9", {true, false});
    {
        ColoringItem firstRun = Item("9");
        const auto rendered = firstRun.CurrentSprite(*storage);
        ASSERT_TRUE(rendered && rendered->texture);
        // The sprite's name tells which way it came: this one for a rendered thumbnail,
        // "CurrentTexture_9" below for one loaded from the file.
        EXPECT_EQ(rendered->name, "RasterWhiteSprite_9");
        EXPECT_EQ(rendered->texture->width, 4);
        EXPECT_EQ(rendered->texture->height, 2);
        ASSERT_TRUE(FileManager::IsCurrentTextureExists(*storage, "9"));
        EXPECT_EQ(firstRun.CurrentSprite(*storage), rendered);
    }
    // The next run cannot render (the drawing is gone) and needs not: the file is loaded.
    std::filesystem::remove(FileManager::PathSVG(*storage) + "9");
    ColoringItem nextRun = Item("9");
    const auto loaded = nextRun.CurrentSprite(*storage);
    ASSERT_TRUE(loaded && loaded->texture);
    EXPECT_EQ(loaded->name, "CurrentTexture_9");
    ASSERT_EQ(loaded->texture->width, 4);
    ASSERT_EQ(loaded->texture->height, 2);
    // Of the four columns, 0 and 1 belong to the red square and 2 and 3 to the blue one, so these
    // opposite corners give one pixel of each shape.
    const uint8_t* red = loaded->texture->Pixel(0, 0);   // shape 0, coloured
    const uint8_t* blue = loaded->texture->Pixel(3, 1);  // shape 1, not yet: white
    EXPECT_EQ(std::vector<int>(red, red + 4), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(std::vector<int>(blue, blue + 4), (std::vector<int>{255, 255, 255, 255}));
}

// The green channel tells the two states of shape 0 apart: 255 while it is white, 0 once it is
// filled with red.
TEST_F(CatalogItem, UpdateCurrentSpriteRefreshesCacheAndFileAfterNewProgress) {
    PutSvg("3", kTwoSquares);
    PutProgress("3", {false, false});
    ColoringItem item = Item("3");
    const auto before = item.CurrentSprite(*storage);
    ASSERT_TRUE(before);
    EXPECT_EQ(before->texture->Pixel(0, 0)[1], 255);  // white

    // What the progress saver does, then the menu button.
    PutProgress("3", {true, true});
    // CurrentSprite loads a thumbnail file where there is one, so the old file has to go before
    // the update, or it could be taken for the state after the new progress.
    FileManager::DeleteCurrentTexture(*storage, "3");
    item.UpdateCurrentSprite(*storage);
    const auto after = item.CurrentSprite(*storage);
    ASSERT_TRUE(after && after != before);
    EXPECT_EQ(after->texture->Pixel(0, 0)[1], 0);  // red
    const auto file = FileManager::LoadCurrentTexture(*storage, "3");
    ASSERT_TRUE(file);
    // Comparing all the pixels shows that the cache and the file were refreshed from the same
    // rendering; the next run would show what this one does.
    EXPECT_EQ(file->rgba, after->texture->rgba);
}

// The text breaks off inside an attribute, so it is not even well-formed XML and nothing can be
// rendered from it. The log has to name the picture, here by its id "4".
TEST_F(CatalogItem, FailedRenderKeepsCacheAndWritesNothing) {
    PutSvg("4", "<svg xmlns=\"http://www.w3.org/2000/svg\"><path d=\"M0 0 L");
    PutProgress("4", {true});
    ColoringItem item = Item("4");
    Log::ScopedCapture log;
    EXPECT_EQ(item.CurrentSprite(*storage), nullptr);
    EXPECT_FALSE(FileManager::IsCurrentTextureExists(*storage, "4"));
    EXPECT_TRUE(log.Contains("4"));
    // The cache itself is still empty, so a failure is not remembered as a result.
    EXPECT_EQ(item.coloredSprite(*storage), nullptr);
}

TEST_F(CatalogItem, ThumbnailOfSizeZeroWritesNoFileAndIsLogged) {
    // 20 units wide but only 4 high: a fifth of that is 0 rows.
    PutSvg("6", R"(<svg xmlns="http://www.w3.org/2000/svg"><rect width="20" height="4" fill="red"/></svg>)");
    PutProgress("6", {false});
    ColoringItem item = Item("6");
    Log::ScopedCapture log;
    const auto sprite = item.CurrentSprite(*storage);
    ASSERT_TRUE(sprite);
    // The sprite exists although its texture has no rows. Because it is cached like any other, the
    // second request below neither renders nor logs again.
    EXPECT_EQ(sprite->texture->height, 0);
    EXPECT_FALSE(FileManager::IsCurrentTextureExists(*storage, "6"));
    EXPECT_EQ(log.Count("size 0"), 1);
    EXPECT_EQ(item.CurrentSprite(*storage), sprite);  // cached: not rendered again
    EXPECT_EQ(log.Count("size 0"), 1);
}

TEST_F(CatalogItem, UnlockIsKeptInThePreferenceStore) {
    ColoringItem item = Item("12");
    EXPECT_FALSE(item.IsUnlocked(*storage));
    item.Unlock(*storage);
    EXPECT_TRUE(item.IsUnlocked(*storage));
    EXPECT_EQ(store->GetInt("isImageUnlocked_12"), 1);
    // The id "123" begins with "12". The key ends with the whole id, so unlocking one picture does
    // not unlock another whose id starts the same way.
    EXPECT_FALSE(Item("123").IsUnlocked(*storage));
}

}  // namespace
}  // namespace hueleaf

namespace hueleaf {
namespace {

using CatalogGeometry = testing::DataFolderTest;

// Colours and coordinates must match exactly, not nearly, since a cache file has to give back the
// same values. Of a gradient it compares the transform and the number of stops, and of the info
// the shape count.
bool SameGeometry(const PictureLoadResult& a, const PictureLoadResult& b) {
    if (a.status != b.status || a.runs.size() != b.runs.size() || a.info.shapeCount != b.info.shapeCount)
        return false;
    for (size_t r = 0; r < a.runs.size(); ++r) {
        // The sizes are compared before any element is read, because the inner loop indexes both
        // runs with the same `i` and would run past the end of a shorter one.
        if (a.runs[r].size() != b.runs[r].size()) return false;
        for (size_t i = 0; i < a.runs[r].size(); ++i) {
            const Geometry &x = a.runs[r][i], &y = b.runs[r][i];
            if (x.vertices != y.vertices || x.indices != y.indices || !x.color.ExactlyEquals(y.color) ||
                x.hasGradient != y.hasGradient || x.isStroke != y.isStroke || x.shapeIndex != y.shapeIndex ||
                x.gradient.stops.size() != y.gradient.stops.size() ||
                !(x.gradient.transform == y.gradient.transform))
                return false;
        }
    }
    return true;
}

// A gradient, a stroke and plain fills: every kind of geometry goes through the cache file.
constexpr const char* kMixed = R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 40 20">
    <defs><linearGradient id="g"><stop offset="0" stop-color="#f00"/><stop offset="1" stop-color="#00f"/>
    </linearGradient></defs><rect width="20" height="20" fill="url(#g)"/>
    <circle cx="30" cy="10" r="8" fill="#0a0" stroke="#000" stroke-width="2"/></svg>)svg";

// `fresh` comes straight from LoadPicture and not through the item, which makes it the reference
// for both the first load and the one from the cache file.
TEST_F(CatalogGeometry, ALoadIsSharedWhileHeldThenReadFromItsCacheFileWhileTheDrawingIsUnchanged) {
    PutSvg("4", kMixed);
    ColoringItem item = Item("4");
    std::shared_ptr<const PictureLoadResult> first = item.LoadedPicture(*storage, "Picture 4");
    ASSERT_TRUE(first->ok());
    EXPECT_EQ(item.LoadedPicture(*storage, "Picture 4"), first);  // held: the same result
    const PictureLoadResult fresh = LoadPicture(std::string(kMixed));
    EXPECT_TRUE(SameGeometry(*first, fresh));
    const auto file = FileManager::LoadGeometryCache(*storage, "4");
    ASSERT_TRUE(file.has_value());

    // A new run reads the cache file: the same geometry.
    ColoringItem nextRun = Item("4");
    // With the held result dropped and a new item asked, there is no loaded picture left to share,
    // so the geometry has to come from the file.
    first.reset();
    EXPECT_TRUE(SameGeometry(*nextRun.LoadedPicture(*storage, "Picture 4"), fresh));

    // Another drawing under the same id does not match the file's key: loaded anew, cached anew.
    ColoringItem changed = Item("4");
    // Setting the text directly puts another drawing behind the id without touching the drawing's
    // file. The two plain squares give two geometries, which the cached one would not match.
    changed.textAsset = std::string(kTwoSquares);
    EXPECT_EQ(changed.LoadedPicture(*storage, "Picture 4")->GeometryCount(), 2u);
    EXPECT_NE(FileManager::LoadGeometryCache(*storage, "4"), file);
}

TEST_F(CatalogGeometry, ACacheFileThatDoesNotReadIsLoggedAndMadeAgain) {
    PutSvg("5", kMixed);
    const PictureLoadResult fresh = LoadPicture(std::string(kMixed));
    // The key has to be the one the item works out for itself: the last check of this test
    // compares the file the item writes with `good`, byte for byte.
    const uint64_t key = GeometryCache::KeyOf(kMixed, 0.0f);
    const std::vector<uint8_t> good = GeometryCache::Encode(fresh, key);
    ASSERT_TRUE(GeometryCache::Decode(good, key, "test").has_value());
    EXPECT_FALSE(GeometryCache::Decode(good, key + 1, "test").has_value());  // a stale key: no log needed

    // Seven damaged forms in all: no bytes, three bytes, four prefixes of a good file and, below,
    // the good file with one byte too many. Too long is refused just as too short is.
    std::vector<std::vector<uint8_t>> broken = {{}, {1, 2, 3}};
    for (size_t cut : {size_t{8}, size_t{20}, good.size() / 2, good.size() - 1})
        broken.emplace_back(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    broken.push_back(longer);
    for (const auto& bytes : broken) {
        Log::ScopedCapture log;
        EXPECT_FALSE(GeometryCache::Decode(bytes, key, "geometry_5").has_value()) << bytes.size();
        EXPECT_TRUE(log.Contains("geometry_5")) << bytes.size();
    }
    // Any single byte changed after the key never gives a result with triangles out of range.
    for (size_t at = 17; at < good.size(); at += 7) {
        std::vector<uint8_t> bytes = good;
        bytes[at] ^= 0xA5;
        Log::ScopedCapture quiet;
        if (auto decoded = GeometryCache::Decode(bytes, key, "geometry_5")) {
            for (const auto& run : decoded->runs)
                for (const Geometry& g : run)
                    for (uint32_t index : g.indices) ASSERT_LT(index, g.vertices.size());
        }
    }

    // The item behind a damaged file still loads its drawing, and mends the file.
    FileManager::SaveGeometryCache(*storage, broken[3], "5");
    ColoringItem item = Item("5");
    Log::ScopedCapture log;
    EXPECT_TRUE(SameGeometry(*item.LoadedPicture(*storage, "Picture 5"), fresh));
    EXPECT_TRUE(log.Contains("damaged"));
    EXPECT_EQ(FileManager::LoadGeometryCache(*storage, "5"), good);
}

}  // namespace
}  // namespace hueleaf
