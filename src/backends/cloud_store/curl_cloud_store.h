// The desktop cloud file store: a bucket at an http://, https:// or file:// URL, read through the
// libcurl client.
//
//     CurlCloudStoreSettings settings;
//     settings.bucketUrl = "https://storage.example.com/hueleaf/";   // or CurlCloudStore::FolderUrl(dir)
//     CloudStoreService::Install(std::make_shared<CurlCloudStore>(settings, postToMain));
//
// A path of the bucket ("colorings/svg/" + id + ".svg") is taken as the name of a stored file:
// every byte of it but letters, digits, '-', '.', '_', '~' and '/' is percent-encoded when the URL
// is made, so an id with a space, '#', '?' or '%' reaches the file named by exactly that id. A
// storage URL that begins with the bucket's URL is read the same way past the bucket's part; any
// other URL is used as it is.
//
// Downloads follow the client's rules (backends/curl/curl_http.h): written aside and renamed over
// the local file only when whole and answered with a 2xx status (or, for file://, read from an
// existing file) and meeting the request's DownloadRules (a file too large, announced or as it
// streams, or refused by the check is removed and reported with `refused`); a failure of any kind
// leaves the earlier local file, or none, and reports Faulted with a message; a download that
// receives nothing for `stallTimeoutSeconds`, or less than `minBytesPerSecond` over any
// `slowWindowSeconds`, fails; at
// most `maxConnectionsPerHost` run to one host at once. Completions reach the main thread through
// the poster. Destroying the store aborts the downloads under way and reports them, and the queued
// ones, as Canceled.
#pragma once

#include <memory>
#include <string>

#include "platform/cloud_store.h"
#include "platform/http.h"

namespace hueleaf {

class CurlHttpClient;

struct CurlCloudStoreSettings {
    std::string bucketUrl;          // http://, https:// or file://; a missing final '/' is added
    long stallTimeoutSeconds = 30;  // a download that receives nothing this long fails
    long minBytesPerSecond = 1024;  // a download slower than this over a window fails; 0: no floor
    long slowWindowSeconds = 30;    // the window of that floor
    int maxConnectionsPerHost = 4;  // downloads from one host at once
    int workerThreads = 4;          // downloads under way at once, over every host
    long connectTimeoutMs = 10000;  // giving up on a host that does not answer
};

class CurlCloudStore final : public ICloudStore {
  public:
    CurlCloudStore(CurlCloudStoreSettings settings, MainThreadPoster postToMain);
    ~CurlCloudStore() override;
    CurlCloudStore(const CurlCloudStore&) = delete;
    CurlCloudStore& operator=(const CurlCloudStore&) = delete;

    void DownloadPath(const std::string& path, const std::string& localPath, Completion done,
                      DownloadRules rules = {}) override;
    void DownloadUrl(const std::string& storageUrl, const std::string& localPath, Completion done,
                     DownloadRules rules = {}) override;
    std::string BucketUrl() const override { return bucketUrl_; }

    // The file:// URL of a local folder (made absolute), ending in '/'.
    static std::string FolderUrl(const std::string& folder);
    // `path` with every byte but letters, digits, "-._~" and '/' percent-encoded.
    static std::string EncodePath(const std::string& path);

  private:
    void Start(const std::string& url, const std::string& localPath, Completion done, DownloadRules rules);

    std::string bucketUrl_;
    std::unique_ptr<CurlHttpClient> http_;
};

}  // namespace hueleaf
