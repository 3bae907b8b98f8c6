// The bundled bucket as a cloud file store: the catalog and the drawings the game ships with,
// read through the platform's assets (platform/assets.h) from their "bucket/" folder, so that the
// catalog code downloads them exactly as it downloads a remote bucket's, on every platform.
//
//     CloudStoreService::Install(std::make_shared<AssetsCloudStore>(assets, postToMain));
//
// A download copies the asset to the local path as the HTTP store does: into a temporary file
// beside it, checked against the request's DownloadRules (a file over `maxBytes` is not read; one
// the check refuses is removed; both are reported with `refused`), then renamed over the local
// file, which changes only for a whole file that passed. A name that is not in the bucket is
// Faulted with `answered` set (the bucket was looked in); a storage URL outside the bucket is
// Faulted unanswered. The copies run on one worker thread of the store's, in the order asked;
// completions reach the main thread through the poster. Destroying the store finishes the copy
// under way and reports the queued ones as Canceled.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "platform/assets.h"
#include "platform/cloud_store.h"
#include "platform/http.h"
#include "platform/joining_thread.h"

namespace hueleaf {

class AssetsCloudStore final : public ICloudStore {
  public:
    // The bucket's URL as the catalog sees it: no scheme a network client would take.
    static constexpr const char* kBucketUrl = "assets:bucket/";

    AssetsCloudStore(std::shared_ptr<const IAssets> assets, MainThreadPoster postToMain);
    ~AssetsCloudStore() override;
    AssetsCloudStore(const AssetsCloudStore&) = delete;
    AssetsCloudStore& operator=(const AssetsCloudStore&) = delete;

    void DownloadPath(const std::string& path, const std::string& localPath, Completion done,
                      DownloadRules rules = {}) override;
    void DownloadUrl(const std::string& storageUrl, const std::string& localPath, Completion done,
                     DownloadRules rules = {}) override;
    std::string BucketUrl() const override { return kBucketUrl; }
    bool IsLocal() const override { return true; }

  private:
    struct Copy {
        std::string path;  // inside the bucket
        std::string localPath;
        Completion done;
        DownloadRules rules;
    };

    void Work();
    DownloadOutcome Run(Copy& copy) const;
    void Finish(Completion done, DownloadOutcome outcome);

    std::shared_ptr<const IAssets> assets_;
    MainThreadPoster postToMain_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Copy> queue_;
    bool stopping_ = false;
    JoiningThread worker_;  // last: it starts once everything above is made
};

}  // namespace hueleaf
