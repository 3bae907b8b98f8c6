/*
 * Turns object paths and storage URLs into request URLs under one bucket and leaves the transfer,
 * the checks and the file replacement to the fetch client. Both public downloads end in Start,
 * which puts the rules' query on the URL, passes the cap, check and cache validators to the
 * client, and translates its result into the store's outcome. The bucket URL is fixed at
 * construction.
 */
#include "backends/web/fetch_cloud_store.h"

#include <utility>

#include "backends/web/fetch_http.h"
#include "platform/log.h"

namespace hueleaf {

FetchCloudStore::FetchCloudStore(std::string bucketUrl, MainThreadPoster postToMain)
    : bucketUrl_(std::move(bucketUrl)), http_(std::make_unique<FetchHttpClient>(std::move(postToMain))) {
    if (!bucketUrl_.empty() && bucketUrl_.back() != '/') bucketUrl_ += '/';
    if (bucketUrl_.rfind("http://", 0) != 0 && bucketUrl_.rfind("https://", 0) != 0)
        Log::Error("Cloud store: the bucket URL \"" + RedactUrl(bucketUrl_) +
                   "\" is not http:// or https://; every download will fail");
}

FetchCloudStore::~FetchCloudStore() = default;

void FetchCloudStore::DownloadPath(const std::string& path, const std::string& localPath, Completion done,
                                   DownloadRules rules) {
    Start(bucketUrl_ + EncodePath(path), localPath, std::move(done), std::move(rules));
}

void FetchCloudStore::DownloadUrl(const std::string& storageUrl, const std::string& localPath,
                                  Completion done, DownloadRules rules) {
    if (!bucketUrl_.empty() && storageUrl.rfind(bucketUrl_, 0) == 0)
        Start(bucketUrl_ + EncodePath(storageUrl.substr(bucketUrl_.size())), localPath, std::move(done),
              std::move(rules));
    else
        Start(storageUrl, localPath, std::move(done), std::move(rules));
}

void FetchCloudStore::Start(const std::string& url, const std::string& localPath, Completion done,
                            DownloadRules rules) {
    FetchDownloadRules fetchRules{rules.maxBytes, std::move(rules.check), std::move(rules.ifNoneMatch),
                                  std::move(rules.ifModifiedSince)};
    // The query is added after encoding, so its '?' and '&' keep their meaning.
    http_->DownloadFile(url + rules.query, localPath, std::move(fetchRules),
                        [done = std::move(done)](const FetchDownloadResult& result) {
                            if (!done) return;
                            DownloadOutcome outcome;
                            // A 304 arrives with ok set, so it counts as completed; notModified
                            // tells it apart.
                            outcome.status = result.ok ? DownloadOutcome::Status::RanToCompletion
                                                       : DownloadOutcome::Status::Faulted;
                            outcome.message = result.ok ? std::string() : result.error;
                            outcome.answered = result.answered;
                            outcome.refused = result.refused;
                            outcome.notModified = result.notModified;
                            outcome.etag = result.etag;
                            outcome.lastModified = result.lastModified;
                            done(outcome);
                        });
}

std::string FetchCloudStore::EncodePath(const std::string& path) {
    return PercentEncodeObjectPath(path);
}

}  // namespace hueleaf
