// Headless cloud file store for tests: it records every download asked for and ends each one
// when the test says so, writing the file's bytes to the local path on success as a real client
// would. Nothing ends by itself; End runs the completion at once, so call it on the main thread.
// Each request keeps its DownloadRules for the test to look at; Succeed does not apply them.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/cloud_store.h"
#include "platform/files.h"

namespace hueleaf {

class ScriptedCloudStore final : public ICloudStore {
  public:
    struct Request {
        bool byPath = false;  // DownloadPath (else DownloadUrl)
        std::string address;  // the path in the bucket or the storage URL, as given
        std::string localPath;
        Completion done;
        bool ended = false;
        DownloadRules rules;
    };

    std::string bucketUrl = "https://bucket.test/hueleaf/";
    std::vector<Request> requests;

    void DownloadPath(const std::string& path, const std::string& localPath, Completion done,
                      DownloadRules rules = {}) override {
        requests.push_back({true, path, localPath, std::move(done), false, std::move(rules)});
    }
    void DownloadUrl(const std::string& storageUrl, const std::string& localPath, Completion done,
                     DownloadRules rules = {}) override {
        requests.push_back({false, storageUrl, localPath, std::move(done), false, std::move(rules)});
    }
    std::string BucketUrl() const override { return bucketUrl; }

    // Ends request `index` successfully: `bytes` become the local file, then the completion runs.
    void Succeed(size_t index, const std::string& bytes) {
        Files::WriteAtomic(requests.at(index).localPath, bytes);
        End(index, {DownloadOutcome::Status::RanToCompletion, {}, true});
    }
    // Ends request `index` with `outcome`, leaving the local file alone.
    void End(size_t index, DownloadOutcome outcome) {
        Request& request = requests.at(index);
        if (request.ended) throw std::logic_error("ScriptedCloudStore: a download ended twice");
        request.ended = true;
        Completion done = std::move(request.done);
        if (done) done(outcome);
    }
};

}  // namespace hueleaf
