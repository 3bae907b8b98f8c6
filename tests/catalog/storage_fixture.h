// A private data folder and a real SQLite preference file per test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "backends/sqlite/sqlite_preference_store.h"
#include "catalog/catalog_storage.h"
#include "catalog/file_manager.h"
#include "catalog/save_manager.h"

namespace hueleaf::testing {

// A folder of its own under the system's temporary folder, removed with its content at the end.
class TempFolder {
  public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "hueleaf_storage_XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

inline std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteAll(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Every regular file below `root` with its bytes, but the preference database's (SQLite may
// touch its index file on a read).
inline std::map<std::string, std::vector<uint8_t>> Snapshot(const std::filesystem::path& root) {
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file() ||
            entry.path().filename().string().starts_with(SqlitePreferenceStore::kFileName))
            continue;
        files[entry.path().string()] = ReadAll(entry.path().string());
    }
    return files;
}

// The data folder is <temp>/data; the preference database lives in it, as on the desktop.
class StorageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(temp.Path().empty());
        dataFolder = temp / "data";
        std::filesystem::create_directories(dataFolder);
        storage->SetDataFolder(dataFolder);
        store = SqlitePreferenceStore::OpenInFolder(dataFolder);
        ASSERT_NE(store, nullptr);
        storage->SetStore(store);
    }
    void TearDown() override {
        storage->SetStore(nullptr);
        store.reset();
    }

    TempFolder temp;
    std::string dataFolder;
    std::shared_ptr<SqlitePreferenceStore> store;
    std::shared_ptr<CatalogStorage> storage = std::make_shared<CatalogStorage>();
};

}  // namespace hueleaf::testing
