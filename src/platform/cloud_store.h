// The cloud file store client: downloads a stored file to a local path.
//
// A bucket holds the catalog and the drawings under "colorings/". Files are addressed either by a
// path inside the default bucket ("colorings/info.json") or by a full storage URL (the bucket's
// URL followed by the path). Any static HTTP(S) host, an object store's public endpoint or a
// file:// folder with the same layout serves as a bucket.
#pragma once

#include <functional>
#include <string>

#include "platform/log.h"
#include "platform/service_slot.h"

namespace hueleaf {

struct DownloadOutcome {
    enum class Status {
        RanToCompletion,  // the whole file is at the local path
        Faulted,          // it failed; `message` says why
        Canceled,
    };
    Status status = Status::Faulted;
    std::string message;  // empty when the task carries no error
    // Whether the store was reached: an HTTP server sent a status (a 404 or a redirect the client
    // refused to follow included) or a file:// bucket's folder was looked in. False when nothing
    // answered: no connection, a name that does not resolve, a refused or timed-out connect.
    bool answered = false;

    bool Succeeded() const { return status == Status::RanToCompletion; }
    // "RanToCompletion", "Faulted" or "Canceled".
    static const char* StatusName(Status status) {
        switch (status) {
            case Status::RanToCompletion:
                return "RanToCompletion";
            case Status::Faulted:
                return "Faulted";
            case Status::Canceled:
                return "Canceled";
        }
        return "Faulted";
    }
};

class ICloudStore {
  public:
    using Completion = std::function<void(const DownloadOutcome&)>;

    virtual ~ICloudStore() = default;

    // Downloads `path` of the default bucket to `localPath`. `done` runs exactly once, on the
    // main thread (through the engine's main-thread queue), when the download has ended.
    virtual void DownloadPath(const std::string& path, const std::string& localPath, Completion done) = 0;

    // The same for a full storage URL (bucket URL + path).
    virtual void DownloadUrl(const std::string& storageUrl, const std::string& localPath,
                             Completion done) = 0;

    // The bucket's URL, ending in '/'.
    virtual std::string BucketUrl() const = 0;

    // Whether the bucket is on this device (a file:// bucket), reachable with no internet.
    virtual bool IsLocal() const { return BucketUrl().rfind("file://", 0) == 0; }
};

// No store: every download fails at once, inside the call, with a warning. The service until a
// backend is installed.
class NoCloudStore final : public ICloudStore {
  public:
    void DownloadPath(const std::string& path, const std::string& localPath, Completion done) override {
        Fail(path, localPath, done);
    }
    void DownloadUrl(const std::string& storageUrl, const std::string& localPath, Completion done) override {
        Fail(storageUrl, localPath, done);
    }
    std::string BucketUrl() const override { return {}; }
    bool IsLocal() const override { return false; }

  private:
    static void Fail(const std::string& what, const std::string& localPath, const Completion& done) {
        Log::Warning("No cloud file store: " + what + " is not downloaded to " + localPath);
        if (done)
            done(
                DownloadOutcome{DownloadOutcome::Status::Faulted, "no cloud file store is installed", false});
    }
};

// The installed cloud file store; a NoCloudStore until src/app (or a test) installs one.
class CloudStoreService : public ServiceSlot<ICloudStore, NoCloudStore> {};

}  // namespace hueleaf
