// A fresh data folder and preference store per test, with helpers that put files in place the
// way a completed download would.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "catalog/catalog_storage.h"
#include "catalog/file_manager.h"
#include "catalog/save_manager.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "platform/preferences.h"
#include "vector/png.h"

namespace hueleaf::testing {

class DataFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder =
            std::filesystem::temp_directory_path() / ("hueleaf_catalog_" + std::to_string(::getpid()) + "_" +
                                                      info->test_suite_name() + "_" + info->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        storage->SetDataFolder(folder.string());
        store = std::make_shared<MemoryPreferenceStore>();
        storage->SetStore(store);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // A drawing as a finished download leaves it: the file and its downloaded flag.
    void PutSvg(const std::string& id, const std::string& text) {
        ASSERT_TRUE(Files::WriteAtomic(FileManager::PathSVG(*storage) + id, text));
        SaveManager::SetSvgDownloaded(*storage, id, true);
    }
    // A white image of `width` x `height` in one grey, with its downloaded flag.
    void PutWhitePng(const std::string& id, int width, int height, uint8_t grey = 255) {
        ASSERT_TRUE(Files::WriteAtomic(FileManager::PathWhitePNG(*storage) + id,
                                       EncodePng(Plain(width, height, grey))));
        SaveManager::SetPngDownloaded(*storage, id, true);
    }
    void PutProgress(const std::string& id, std::vector<bool> flags) {
        ASSERT_TRUE(FileManager::SaveState(*storage, SaveData{id, std::move(flags)}, id));
    }

    static Texture Plain(int width, int height, uint8_t grey) {
        Texture texture(width, height);
        for (size_t i = 0; i < texture.rgba.size(); i += 4) {
            texture.rgba[i] = texture.rgba[i + 1] = texture.rgba[i + 2] = grey;
            texture.rgba[i + 3] = 255;
        }
        return texture;
    }

    std::filesystem::path folder;
    std::shared_ptr<MemoryPreferenceStore> store;
    std::shared_ptr<CatalogStorage> storage = std::make_shared<CatalogStorage>();
};

}  // namespace hueleaf::testing
