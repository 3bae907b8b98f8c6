// The catalog's first start on the real executable, headless: the menu scene fetches the catalog
// and every picture's drawing and white image into the data folder, from the bundled bucket and
// from the same bucket served over HTTP on 127.0.0.1; offline, an HTTP bucket gives nothing.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bucket_server.h"
#include "catalog/catalog_records.h"
#include "folder_test.h"

namespace hueleaf {
namespace {

const std::string kBucket = std::string(HUELEAF_SOURCE_DIR) + "/assets/bucket";

class AppCatalog : public FolderTest {
  protected:
    void SetUp() override {
        FolderTest::SetUp();
        std::filesystem::create_directories(dir / "data");
        for (const ColoringItemData& entry : BucketEntries(kBucket)) ids.push_back(entry.id);
        ASSERT_FALSE(ids.empty());
    }

    // Runs hueleaf headless on the real clock for two seconds with `flags`; the exit code.
    int Run(const std::string& flags) const {
        const std::string command = "SDL_VIDEODRIVER=offscreen '" + std::string(HUELEAF_EXECUTABLE) +
                                    "' --headless --data-dir '" + (dir / "data").string() + "' " + flags +
                                    " --quit-after 2 > '" + (dir / "log.txt").string() + "' 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    static std::string ReadFile(const std::string& path) { return ReadWholeFile(path); }
    // Every bucket file the data folder should hold now, with the data folder's name for it.
    std::map<std::string, std::string> Expected() const {
        std::map<std::string, std::string> files{{"colorings/info.json", "data/info.json"}};
        for (const std::string& id : ids) {
            files["colorings/svg/" + id + ".svg"] = "data/svg_" + id;
            files["colorings/png_white/" + id + ".png"] = "data/png_" + id;
        }
        return files;
    }

    std::vector<std::string> ids;  // the bundled catalog's pictures
};

TEST_F(AppCatalog, AFirstStartFetchesTheBundledBucketIntoTheDataFolder) {
    ASSERT_EQ(Run(""), 0) << Read("log.txt");
    for (const auto& [remote, local] : Expected()) {
        EXPECT_EQ(Read(local), ReadFile(kBucket + "/" + remote)) << local;
    }
}

TEST_F(AppCatalog, AFirstStartFetchesAnHttpBucketOnceAndNothingOffline) {
    test::HttpTestServer server(ServeBucket(kBucket), /*concurrent=*/true);
    const std::string bucket = "--bucket '" + server.Url("/bucket/") + "'";

    ASSERT_EQ(Run(bucket + " --offline"), 0) << Read("log.txt");
    EXPECT_NE(Read("log.txt").find("Internet connection error"), std::string::npos) << Read("log.txt");
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "data/info.json"));

    ASSERT_EQ(Run(bucket), 0) << Read("log.txt");
    const std::map<std::string, std::string> expected = Expected();
    for (const auto& [remote, local] : expected) {
        EXPECT_EQ(Read(local), ReadFile(kBucket + "/" + remote)) << local;
    }
    EXPECT_EQ(server.Requests().size(), expected.size()) << "each file once";
}

TEST_F(AppCatalog, ADrawingOverItsCapIsRefusedAndTheRestArrives) {
    // About 1 KB: smaller than every bundled drawing. The bundled bucket's files are held to the
    // cap before they are read.
    ASSERT_EQ(Run("--set downloadMaxDrawingMB=0.001"), 0) << Read("log.txt");
    const std::string log = Read("log.txt");
    EXPECT_NE(log.find("Download refused"), std::string::npos) << log;
    EXPECT_NE(log.find("more than the cap of 1048 bytes"), std::string::npos) << log;
    EXPECT_EQ(Read("data/info.json"), ReadFile(kBucket + "/colorings/info.json"));
    for (const std::string& id : ids) {
        EXPECT_FALSE(std::filesystem::exists(dir / ("data/svg_" + id))) << id;
        EXPECT_TRUE(std::filesystem::exists(dir / ("data/png_" + id))) << id;
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir / "data"))
        EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << entry.path();
}

TEST_F(AppCatalog, AStartRemovesPartialDownloadsOfEndedRunsAndKeepsALiveOnes) {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    ASSERT_GT(child, 0);
    waitpid(child, nullptr, 0);
    const std::string dead = "data/svg_leaf.part" + std::to_string(child) + "-0";
    const std::string live = "data/png_leaf.part" + std::to_string(getpid()) + "-0";  // this test's
    Write(dead, "half a drawing");
    Write(live, "half an image");
    ASSERT_EQ(Run("--offline"), 0) << Read("log.txt");
    EXPECT_FALSE(std::filesystem::exists(dir / dead)) << Read("log.txt");
    EXPECT_EQ(Read(live), "half an image");
}

}  // namespace
}  // namespace hueleaf
