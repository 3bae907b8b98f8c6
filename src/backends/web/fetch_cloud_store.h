// The browser's cloud file store: a bucket at an http(s):// URL (the page's own bundled bucket,
// served beside it, or any host that allows the page through CORS), read with the fetch client.
//
//     CloudStoreService::Install(std::make_shared<FetchCloudStore>(bucketUrl, postToMain));
//
// Paths are percent-encoded as the desktop store encodes them (CurlCloudStore::EncodePath's
// rule), the rules' query is put after the path, and a file replaces the local one only when
// whole and within its rules. Completions run on the main thread; destroying the store drops the
// completions of downloads still under way.
#pragma once

#include <memory>
#include <string>

#include "platform/cloud_store.h"
#include "platform/http.h"

namespace hueleaf {

class FetchHttpClient;

class FetchCloudStore final : public ICloudStore {
  public:
    FetchCloudStore(std::string bucketUrl, MainThreadPoster postToMain);
    ~FetchCloudStore() override;
    FetchCloudStore(const FetchCloudStore&) = delete;
    FetchCloudStore& operator=(const FetchCloudStore&) = delete;

    void DownloadPath(const std::string& path, const std::string& localPath, Completion done,
                      DownloadRules rules = {}) override;
    void DownloadUrl(const std::string& storageUrl, const std::string& localPath, Completion done,
                     DownloadRules rules = {}) override;
    std::string BucketUrl() const override { return bucketUrl_; }
    bool IsLocal() const override { return false; }

    // `path` with every byte but letters, digits, "-._~" and '/' percent-encoded.
    static std::string EncodePath(const std::string& path);

  private:
    void Start(const std::string& url, const std::string& localPath, Completion done, DownloadRules rules);

    std::string bucketUrl_;
    std::unique_ptr<FetchHttpClient> http_;
};

}  // namespace hueleaf
