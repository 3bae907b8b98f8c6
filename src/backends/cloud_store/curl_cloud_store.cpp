#include "backends/cloud_store/curl_cloud_store.h"

#include <cctype>
#include <filesystem>
#include <system_error>
#include <utility>

#include "backends/curl/curl_http.h"
#include "platform/log.h"

namespace hueleaf {

namespace {

bool HasScheme(const std::string& url, const char* scheme) {
    const std::string prefix = std::string(scheme) + "://";
    if (url.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
    }
    return true;
}

DownloadOutcome ToOutcome(const FileDownloadResult& result) {
    if (result.ok) {
        DownloadOutcome outcome{DownloadOutcome::Status::RanToCompletion, {}, true};
        outcome.notModified = result.notModified;
        outcome.etag = result.etag;
        outcome.lastModified = result.lastModified;
        return outcome;
    }
    DownloadOutcome outcome{
        result.canceled ? DownloadOutcome::Status::Canceled : DownloadOutcome::Status::Faulted,
        result.error.empty() ? std::string("the download failed") : result.error, result.answered};
    outcome.refused = result.refused;
    return outcome;
}

}  // namespace

CurlCloudStore::CurlCloudStore(CurlCloudStoreSettings settings, MainThreadPoster postToMain)
    : bucketUrl_(std::move(settings.bucketUrl)) {
    if (!bucketUrl_.empty() && bucketUrl_.back() != '/') bucketUrl_ += '/';
    if (!HasScheme(bucketUrl_, "http") && !HasScheme(bucketUrl_, "https") && !HasScheme(bucketUrl_, "file")) {
        Log::Error("Cloud store: the bucket URL \"" + RedactUrl(bucketUrl_) +
                   "\" is not http://, https:// or file://; every download will fail");
    }
    CurlHttpSettings http;
    http.workerThreads = settings.workerThreads;
    http.maxConnectionsPerHost = settings.maxConnectionsPerHost;
    http.connectTimeoutMs = settings.connectTimeoutMs;
    http.stallTimeoutSeconds = settings.stallTimeoutSeconds;
    http.minBytesPerSecond = settings.minBytesPerSecond;
    http.slowWindowSeconds = settings.slowWindowSeconds;
    http_ = std::make_unique<CurlHttpClient>(http, std::move(postToMain));
}

CurlCloudStore::~CurlCloudStore() = default;

void CurlCloudStore::DownloadPath(const std::string& path, const std::string& localPath, Completion done,
                                  DownloadRules rules) {
    Start(bucketUrl_ + EncodePath(path), localPath, std::move(done), std::move(rules));
}

void CurlCloudStore::DownloadUrl(const std::string& storageUrl, const std::string& localPath, Completion done,
                                 DownloadRules rules) {
    if (!bucketUrl_.empty() && storageUrl.rfind(bucketUrl_, 0) == 0) {
        Start(bucketUrl_ + EncodePath(storageUrl.substr(bucketUrl_.size())), localPath, std::move(done),
              std::move(rules));
    } else {
        Start(storageUrl, localPath, std::move(done), std::move(rules));
    }
}

void CurlCloudStore::Start(const std::string& path, const std::string& localPath, Completion done,
                           DownloadRules rules) {
    // A folder has no use for a query.
    const std::string url = HasScheme(path, "file") ? path : path + rules.query;
    http_->DownloadFileAsync(url, localPath,
                             [done = std::move(done)](const FileDownloadResult& result) {
                                 if (done) done(ToOutcome(result));
                             },
                             {rules.maxBytes, std::move(rules.check), std::move(rules.ifNoneMatch),
                              std::move(rules.ifModifiedSince)});
}

std::string CurlCloudStore::EncodePath(const std::string& path) {
    return PercentEncodeObjectPath(path);
}

std::string CurlCloudStore::FolderUrl(const std::string& folder) {
    std::error_code ec;
    std::string path = std::filesystem::absolute(folder, ec).lexically_normal().string();
    if (path.empty() || path.back() != '/') path += '/';
    return "file://" + EncodePath(path);
}

}  // namespace hueleaf
