// The cloud file store client: downloads a stored file to a local path.
//
// A bucket holds the catalog and the drawings under "colorings/". Files are addressed either by a
// path inside the default bucket ("colorings/info.json") or by a full storage URL (the bucket's
// URL followed by the path). Any static HTTP(S) host, an object store's public endpoint or a
// file:// folder with the same layout serves as a bucket.
#pragma once

#include <cstdint>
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
    // Faulted because the file broke its DownloadRules (too large, or refused by its check): the
    // server answered, and the local file was left as it was.
    bool refused = false;
    // Succeeded with a 304 to the validators of DownloadRules: the local file was current and
    // stays as it was.
    bool notModified = false;
    // The answer's validators (ETag, Last-Modified), to send with the next download of the file;
    // empty when the server sent none.
    std::string etag = {};
    std::string lastModified = {};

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

// What a downloaded file must meet before it replaces the local one. A file that breaks a rule
// is removed, never kept, and the download is Faulted with `refused` set.
struct DownloadRules {
    // The most bytes the file may have, as announced (Content-Length) or as received; 0: no cap.
    uint64_t maxBytes = 0;
    // Runs once the whole file is at `path`, a file of the store's own beside the local path, on
    // one of the store's threads: it may read that file and nothing else of the game's. Returns
    // why the file is refused, or empty to let it replace the local file. Empty: every file passes.
    std::function<std::string(const std::string& path)> check = {};
    // The local file's validators from its last download: the file is asked for only if it
    // changed since (If-None-Match, If-Modified-Since). Empty: not sent. Only for a local file
    // that is there: a 304 leaves it as it is.
    std::string ifNoneMatch = {};
    std::string ifModifiedSince = {};
    // Put after the URL's path as it is ("?v=2"), for an HTTP(S) store: a cache in front of the
    // bucket then answers for this query, not with a copy it keeps of the plain path. Empty: none.
    std::string query = {};
};

class ICloudStore {
  public:
    using Completion = std::function<void(const DownloadOutcome&)>;

    virtual ~ICloudStore() = default;

    // Downloads `path` of the default bucket to `localPath`. `done` runs exactly once, on the
    // main thread (through the engine's main-thread queue), when the download has ended. The
    // local file changes only for a whole file that meets `rules`.
    virtual void DownloadPath(const std::string& path, const std::string& localPath, Completion done,
                              DownloadRules rules = {}) = 0;

    // The same for a full storage URL (bucket URL + path).
    virtual void DownloadUrl(const std::string& storageUrl, const std::string& localPath, Completion done,
                             DownloadRules rules = {}) = 0;

    // The bucket's URL, ending in '/'.
    virtual std::string BucketUrl() const = 0;

    // Whether the bucket is on this device (a file:// bucket), reachable with no internet.
    virtual bool IsLocal() const { return BucketUrl().rfind("file://", 0) == 0; }
};

// No store: every download fails at once, inside the call, with a warning. The service until a
// backend is installed.
class NoCloudStore final : public ICloudStore {
  public:
    void DownloadPath(const std::string& path, const std::string& localPath, Completion done,
                      DownloadRules = {}) override {
        Fail(path, localPath, done);
    }
    void DownloadUrl(const std::string& storageUrl, const std::string& localPath, Completion done,
                     DownloadRules = {}) override {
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

// An object path as it goes into a bucket's URL: unreserved characters and '/' as they are, every
// other byte percent-encoded, so a name with spaces or non-ASCII letters reaches the same object
// from every store.
inline std::string PercentEncodeObjectPath(const std::string& path) {
    constexpr const char* kHex = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(path.size());
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 15];
        }
    }
    return encoded;
}

}  // namespace hueleaf
