// The bundled bucket read through the assets: the catalog and drawings arrive byte for byte as a
// remote bucket's would, the download rules hold, and a local file changes only for a whole file
// that passed them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backends/assets/folder_assets.h"
#include "backends/cloud_store/assets_cloud_store.h"
#include "http_test_server.h"
#include "test_support.h"

namespace hueleaf {
namespace {

using Status = DownloadOutcome::Status;

// Shared by the tests below: a store over the source tree's own assets, a main-thread queue that
// moves only when drained, and a scratch folder for the targets. Start begins a download and
// Download also waits for its end.
class BundledBucket : public ::testing::Test {
  protected:
    // Stores are locals of the tests, so they are gone before the fixture's queue, which their
    // callbacks are posted to.
    std::unique_ptr<AssetsCloudStore> Store() {
        return std::make_unique<AssetsCloudStore>(std::make_shared<FolderAssets>(kAssets), main.Poster());
    }
    using Outcome = std::shared_ptr<std::optional<DownloadOutcome>>;
    // The outcome is shared with the callback, so one that runs after the caller has given up
    // still writes to live memory. It stays empty until the callback runs, which also lets a
    // second call be noticed.
    Outcome Start(ICloudStore& store, const std::string& url, const std::string& target,
                  DownloadRules rules = {}) {
        auto outcome = std::make_shared<std::optional<DownloadOutcome>>();
        store.DownloadUrl(
            url, target,
            [outcome](const DownloadOutcome& o) {
                EXPECT_FALSE(outcome->has_value()) << "called back twice";
                *outcome = o;
            },
            std::move(rules));
        return outcome;
    }
    // Callbacks run only inside Drain, so the wait has to drain on each try. After a timeout the
    // check fails and a default outcome is returned, which keeps the empty optional from being
    // read.
    DownloadOutcome Download(ICloudStore& store, const std::string& path, const std::string& target,
                             DownloadRules rules = {}) {
        Outcome outcome = Start(store, store.BucketUrl() + path, target, std::move(rules));
        EXPECT_TRUE(test::WaitUntil([&] {
            main.Drain();
            return outcome->has_value();
        }));
        return outcome->value_or(DownloadOutcome{});
    }
    // Only the named files: no temporary one is left beside them.
    std::vector<std::string> FilesIn() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            names.push_back(entry.path().filename().string());
        // Directory iteration has no set order, so the names are sorted to compare with a fixed
        // list.
        std::sort(names.begin(), names.end());
        return names;
    }

    static inline const std::string kAssets = std::string(HUELEAF_SOURCE_DIR) + "/assets";
    test::ManualMainQueue main;
    test::ScratchFolder folder{"bundled-bucket"};
};

TEST_F(BundledBucket, FilesArriveWholeOnTheMainThread) {
    auto store = Store();
    EXPECT_TRUE(store->IsLocal());
    for (const char* path : {"colorings/info.json", "colorings/svg/leaf.svg"}) {
        const std::string target = folder.File(std::filesystem::path(path).filename().string());
        // Through the path call too, and nothing reaches the callback until the queue is drained.
        std::optional<DownloadOutcome> byPath;
        store->DownloadPath(path, target, [&](const DownloadOutcome& o) { byPath = o; });
        // The file appears without any draining, so the copying does not depend on the main
        // thread; only the report does.
        ASSERT_TRUE(test::WaitUntil([&] { return std::filesystem::exists(target); }));
        EXPECT_FALSE(byPath.has_value());
        ASSERT_TRUE(test::WaitUntil([&] {
            main.Drain();
            return byPath.has_value();
        }));
        EXPECT_TRUE(byPath->Succeeded()) << byPath->message;
        // The second download goes onto the file the first one left, so replacing an existing
        // target is covered too.
        const DownloadOutcome byUrl = Download(*store, path, target);
        EXPECT_TRUE(byUrl.Succeeded()) << byUrl.message;
        EXPECT_TRUE(byUrl.answered);
        EXPECT_EQ(test::ReadText(target), test::ReadText(kAssets + "/bucket/" + path)) << path;
    }
    EXPECT_EQ(FilesIn(), (std::vector<std::string>{"info.json", "leaf.svg"}));
}

TEST_F(BundledBucket, RefusedAndMissingFilesLeaveTheLocalOne) {
    auto store = Store();
    const std::string target = folder.File("info.json");
    // A marker unlike any bundled file, so even a partial overwrite would show.
    test::WriteText(target, "kept");
    std::string checked;
    struct Case {
        const char* what;
        std::string url;
        DownloadRules rules;
        bool answered, refused;
    };
    const std::string bucket = store->BucketUrl();
    // The two flags are independent. A missing name counts as answered because the bucket was
    // looked in, while a URL outside the bucket is not; refused is set only where the cap or the
    // check turned the file down.
    const Case cases[] = {
        {"over its cap", bucket + "colorings/info.json", {.maxBytes = 10}, true, true},
        {"refused by its check",
         bucket + "colorings/info.json",
         {.check =
              [&checked](const std::string& path) {
                  // Reads the path it is given while the download is still undecided. The target
                  // still holds "kept" afterwards, so the bytes under check were not put there.
                  checked = test::ReadText(path);
                  return std::string("not a catalog");
              }},
         true,
         true},
        {"missing", bucket + "colorings/svg/nothing.svg", {}, true, false},
        {"named outside the bucket", bucket + "../ui/logo_leaf.svg", {}, true, false},
        {"outside the bucket's URL", "https://example.com/colorings/info.json", {}, false, false},
    };
    // One at a time onto the same target, so a case that damaged the file is the one named in the
    // failure.
    for (const Case& c : cases) {
        Outcome outcome = Start(*store, c.url, target, c.rules);
        ASSERT_TRUE(test::WaitUntil([&] {
            main.Drain();
            return outcome->has_value();
        })) << c.what;
        const DownloadOutcome& o = **outcome;
        EXPECT_EQ(o.status, Status::Faulted) << c.what;
        EXPECT_FALSE(o.message.empty()) << c.what;
        EXPECT_EQ(o.answered, c.answered) << c.what;
        EXPECT_EQ(o.refused, c.refused) << c.what;
        EXPECT_EQ(test::ReadText(target), "kept") << c.what;
        EXPECT_EQ(FilesIn(), std::vector<std::string>{"info.json"}) << c.what;
    }
    // The check saw the whole file.
    EXPECT_EQ(checked, test::ReadText(kAssets + "/bucket/colorings/info.json"));
}

TEST_F(BundledBucket, ClosingCancelsWhatIsQueuedAndCallsEachBackOnce) {
    std::vector<Outcome> outcomes;
    {
        auto store = Store();
        // Forty downloads are started so that some are likely still queued when the scope ends and
        // the store is destroyed.
        for (int i = 0; i < 40; ++i)
            outcomes.push_back(Start(*store, store->BucketUrl() + "colorings/svg/leaf.svg",
                                     folder.File("leaf" + std::to_string(i) + ".svg")));
    }
    // A single drain with no waiting: every callback must already have been posted by the time the
    // store's destructor returned.
    main.Drain();
    for (const Outcome& o : outcomes) {
        ASSERT_TRUE(o->has_value());
        // How many finished before the close depends on timing, so both endings are accepted, but
        // Faulted is not.
        EXPECT_TRUE((*o)->status == Status::RanToCompletion || (*o)->status == Status::Canceled);
    }
    // Finished copies may stay; a name beginning with a dot would be a leftover.
    for (const std::string& name : FilesIn()) EXPECT_NE(name.front(), '.') << name;
}

}  // namespace
}  // namespace hueleaf
