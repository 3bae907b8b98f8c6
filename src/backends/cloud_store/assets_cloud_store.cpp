#include "backends/cloud_store/assets_cloud_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/files.h"
#include "platform/log.h"

namespace hueleaf {

namespace {

constexpr std::string_view kFolder = "bucket/";

DownloadOutcome Faulted(std::string message, bool answered) {
    return DownloadOutcome{DownloadOutcome::Status::Faulted, std::move(message), answered};
}

// Writes all of `bytes` to `fd`; false on a short or failed write.
bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

AssetsCloudStore::AssetsCloudStore(std::shared_ptr<const IAssets> assets, MainThreadPoster postToMain)
    : assets_(std::move(assets)), postToMain_(std::move(postToMain)), worker_([this] { Work(); }) {}

AssetsCloudStore::~AssetsCloudStore() {
    std::deque<Copy> left;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        left.swap(queue_);
    }
    wake_.notify_all();
    worker_.Join();
    for (Copy& copy : left)
        Finish(std::move(copy.done), {DownloadOutcome::Status::Canceled, "the store was closed", false});
}

void AssetsCloudStore::DownloadPath(const std::string& path, const std::string& localPath, Completion done,
                                    DownloadRules rules) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back({path, localPath, std::move(done), std::move(rules)});
    }
    wake_.notify_one();
}

void AssetsCloudStore::DownloadUrl(const std::string& storageUrl, const std::string& localPath,
                                   Completion done, DownloadRules rules) {
    const std::string bucket = kBucketUrl;
    if (storageUrl.rfind(bucket, 0) != 0) {
        Log::Warning("Bundled bucket: " + RedactUrl(storageUrl) + " is not one of its files; not downloaded");
        Finish(std::move(done), Faulted(RedactUrl(storageUrl) + " is not in the bundled bucket", false));
        return;
    }
    DownloadPath(storageUrl.substr(bucket.size()), localPath, std::move(done), std::move(rules));
}

void AssetsCloudStore::Work() {
    for (;;) {
        Copy copy;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            copy = std::move(queue_.front());
            queue_.pop_front();
        }
        DownloadOutcome outcome = Run(copy);
        Finish(std::move(copy.done), std::move(outcome));
    }
}

DownloadOutcome AssetsCloudStore::Run(Copy& copy) const {
    // Each failure is logged as the HTTP store logs its own.
    const std::string url = kBucketUrl + copy.path;
    const auto fail = [&url](std::string why, bool refused) {
        Log::Warning(std::string(refused ? "Download refused: " : "Download failed: ") + url + ": " + why);
        DownloadOutcome outcome = Faulted(std::move(why), true);
        outcome.refused = refused;
        return outcome;
    };
    AssetBytes file = assets_->Read(std::string(kFolder) + copy.path, copy.rules.maxBytes);
    if (file.status == AssetBytes::Status::TooLarge)
        return fail("more than the cap of " + std::to_string(copy.rules.maxBytes) + " bytes", true);
    if (!file.ok()) return fail(file.error, false);

    std::string tempPath;
    const int fd = Files::CreateTemporary(copy.localPath, tempPath);
    if (fd < 0) return fail(copy.localPath + ": no temporary file can be made beside it", false);
    const bool written = WriteAll(fd, file.bytes);
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        std::remove(tempPath.c_str());
        return fail(copy.localPath + " cannot be written: " + std::strerror(written ? errno : writeError),
                    false);
    }
    if (copy.rules.check) {
        if (std::string why = copy.rules.check(tempPath); !why.empty()) {
            std::remove(tempPath.c_str());
            return fail(std::move(why), true);
        }
    }
    if (std::rename(tempPath.c_str(), copy.localPath.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        std::remove(tempPath.c_str());
        return fail(copy.localPath + " cannot be replaced: " + why, false);
    }
    return DownloadOutcome{DownloadOutcome::Status::RanToCompletion, {}, true};
}

void AssetsCloudStore::Finish(Completion done, DownloadOutcome outcome) {
    if (!done) return;
    postToMain_([done = std::move(done), outcome = std::move(outcome)] { done(outcome); });
}

}  // namespace hueleaf
