/*
 * Exercises importing, listing, rereading and removing a user's own pictures against the fixture's
 * storage. Page files are read from disk as text and handed to the import, whose result carries
 * either an item or an error message. Later checks go back through the storage, so they cover what
 * was saved and not only what the import returned. Ids depend on the pictures already listed, so
 * the order of imports and removals matters.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "catalog/coloring_item.h"
#include "catalog/own_pictures.h"
#include "storage_fixture.h"

namespace hueleaf {
namespace {

using OwnPicturesTest = testing::StorageTest;

std::string Page(const std::string& name) {
    // A missing file is not reported here: the stream inserts nothing, the result is an empty
    // string, and the failure surfaces at the import.
    std::ifstream file(std::string(HUELEAF_PAGES_DIR) + "/" + name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST_F(OwnPicturesTest, ImportedPicturesAreKeptListedNewestFirstAndRemoved) {
    const OwnPictureImport cells = OwnPictures::Import(*storage, Page("cells.svg"), "cells");
    ASSERT_TRUE(cells.item) << cells.error;
    const OwnPictureImport map = OwnPictures::Import(*storage, Page("map.svg"), "map");
    ASSERT_TRUE(map.item) << map.error;
    EXPECT_EQ(cells.item->data.id, "own_1");
    EXPECT_EQ(map.item->data.id, "own_2");
    EXPECT_EQ(map.item->MainCategory(), "Мои");

    // Stored as a downloaded picture is: the drawing and the white image available, the drawing
    // playable as it is.
    for (const char* id : {"own_1", "own_2"}) {
        EXPECT_TRUE(FileManager::IsSvgAvailable(*storage, id)) << id;
        EXPECT_TRUE(FileManager::IsPngAvailable(*storage, id)) << id;
    }
    // Newest comes first, so index 1 is the older picture, own_1.
    ColoringItem reread(OwnPictures::List(*storage)[1]);
    ASSERT_TRUE(reread.TextAsset(*storage));
    EXPECT_EQ(LoadPicture(*reread.TextAsset(*storage), {}).status, PictureStatus::Ok);

    const std::vector<ColoringItemData> list = OwnPictures::List(*storage);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, "own_2");
    EXPECT_EQ(list[0].tags, "map");
    EXPECT_EQ(list[1].id, "own_1");

    EXPECT_TRUE(OwnPictures::Remove(*storage, "own_2"));
    // The id is already gone, so a repeated removal reports false.
    EXPECT_FALSE(OwnPictures::Remove(*storage, "own_2"));
    EXPECT_FALSE(FileManager::IsSvgAvailable(*storage, "own_2"));
    // Only own_1 remains, so the import below gets number 2 again.
    ASSERT_EQ(OwnPictures::List(*storage).size(), 1u);
    // A number is never given twice while a later one is listed; after removal the next is new.
    EXPECT_EQ(OwnPictures::Import(*storage, Page("gap.svg"), "gap").item->data.id, "own_2");
}

TEST_F(OwnPicturesTest, FailuresSayWhyInRussianAndKeepTheList) {
    ASSERT_TRUE(OwnPictures::Import(*storage, Page("cells.svg"), "cells").item);
    const OwnPictureImport notSvg = OwnPictures::Import(*storage, "hello", "hello");
    EXPECT_FALSE(notSvg.item);
    EXPECT_EQ(notSvg.error, "Файл не похож на рисунок");
    // Well-formed SVG with a valid viewBox but no shapes, so it gets a different message from text
    // that is not SVG.
    const OwnPictureImport empty = OwnPictures::Import(
        *storage, "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\"/>", "empty");
    EXPECT_EQ(empty.error, "Рисунок пуст");
    EXPECT_EQ(OwnPictures::List(*storage).size(), 1u);

    // A list that cannot be read is never written over: the import refuses instead.
    testing::WriteAll(OwnPictures::ListPath(*storage), "{ broken");
    // The same page imports successfully in the test above, so the refusal comes from the broken
    // list.
    const OwnPictureImport refused = OwnPictures::Import(*storage, Page("gap.svg"), "gap");
    EXPECT_FALSE(refused.item);
    EXPECT_EQ(refused.error, "Не удалось сохранить рисунок");
    EXPECT_EQ(testing::ReadAll(OwnPictures::ListPath(*storage)),
              std::vector<uint8_t>({'{', ' ', 'b', 'r', 'o', 'k', 'e', 'n'}));
    // An unreadable list reads as empty, so an empty result alone does not prove that nothing is
    // stored.
    EXPECT_TRUE(OwnPictures::List(*storage).empty());
}

}  // namespace
}  // namespace hueleaf
