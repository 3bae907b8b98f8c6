// The desktop analytics service: every event becomes one JSON object on its own line of
// "analytics.jsonl" in the data folder, and, when a collector URL is set, is also posted to the
// collector in batches from a background thread.
//
// A line looks like
//   {"id":"5f0c…(32 hex digits)","time":1766471234567,"event":"Level_Start","parameters":[
//    {"name":"Number","value":"12"},{"name":"State","value":"Start"},{"name":"HintBalance","value":2}]}
// with the parameters in the order they were given, integers as JSON numbers and texts as strings.
// The id is random and unique to the event: a batch tried again after a timeout carries the same
// ids, so a collector drops what it already has.
// A batch posted to the collector (docs/analytics-batch.schema.json) is, in the JSON form,
//   {"installId":"…","appVersion":"0.1.0","platform":"linux","sessionId":"…","events":[<line>, ...]}
// (application/json), or in the NDJSON form one event per line, each line a line object with the
// four batch fields added (application/x-ndjson). Bodies are gzip-compressed (Content-Encoding:
// gzip) unless turned off; an Authorization header is sent when one is set, and never logged.
// Events the collector has not accepted by shutdown wait in "analytics_pending.jsonl" for the next run.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "platform/analytics.h"
#include "platform/http.h"

namespace hueleaf {

struct CollectorSettings {
    std::string url;                   // http(s) endpoint taking POSTed batches; empty: no upload
    int batchSize = 50;                // events per POST at most
    int maxQueuedEvents = 5000;        // events kept while the collector is unreachable; the oldest go first
    float firstRetryDelaySeconds = 2;  // wait after a failed POST, doubled after each further failure
    float maxRetryDelaySeconds = 120;  // the longest wait between two tries
    long requestTimeoutMs = 5000;      // one POST's time limit (shutdown waits for one under way)
    std::string pendingPath;           // unsent events wait here between runs, one per line; empty: not kept
    bool ndjson = false;               // the body: one event per line, instead of a JSON batch object
    bool gzip = true;                  // bodies are gzip-compressed
    std::string authorization;         // sent as the Authorization header when not empty; never logged
    // What every batch says of its sender (set by AnalyticsLog).
    std::string installId;
    std::string appVersion;
    std::string platform;
    std::string sessionId;
};

// Posts batches of event lines to a collector from its own thread. A failed POST keeps its batch
// at the front of the queue and is tried again after a growing delay; a full queue drops its
// oldest events (and says so in the log). Enqueue never waits for the network. Events still
// queued when the uploader is destroyed are kept in the pending file and sent first next run.
class CollectorUploader {
  public:
    CollectorUploader(CollectorSettings settings, std::shared_ptr<IHttpClient> http);
    ~CollectorUploader();
    CollectorUploader(const CollectorUploader&) = delete;
    CollectorUploader& operator=(const CollectorUploader&) = delete;

    // Queues one event object (serialized JSON). Any thread; returns at once.
    void Enqueue(std::string eventJson);

    size_t QueuedCount() const;       // waiting, including a batch being posted now
    uint64_t DeliveredCount() const;  // events the collector accepted
    uint64_t DroppedCount() const;    // events pushed out of a full queue

    // The body of a POST of `events` (line objects) under `settings`, before compression.
    static std::string BatchBody(const CollectorSettings& settings, const std::deque<std::string>& events,
                                 size_t count);
    // `data` as one gzip stream.
    static std::string Gzip(const std::string& data);

  private:
    void Run();

    CollectorSettings settings_;
    std::shared_ptr<IHttpClient> http_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::string> queue_;
    size_t inFlight_ = 0;  // events at the queue's front that belong to the POST under way
    uint64_t delivered_ = 0;
    uint64_t dropped_ = 0;
    bool stopping_ = false;
    std::thread worker_;
};

struct AnalyticsLogSettings {
    std::string dataDir;          // the data folder; the log is dataDir + "/analytics.jsonl"
    CollectorSettings collector;  // upload, when its url is set; its sessionId, appVersion and
                                  // platform are filled in here when empty
    // A log that has grown past this many bytes is moved to analytics.jsonl.1 (over the one
    // before) when the game starts, so that it stays bounded; events still to be sent to the
    // collector are in the pending file, which is never rotated.
    uint64_t maxLogBytes = uint64_t{4} << 20;
    // Also hands each event's JSON object (the line, without its break) here, on the thread that
    // logged it: the browser build writes it to the console. Empty: only the file.
    std::function<void(const std::string& eventJson)> echo;
};

class AnalyticsLog final : public IAnalytics {
  public:
    // `http` serves the collector; it may be null when no collector URL is set.
    AnalyticsLog(AnalyticsLogSettings settings, std::shared_ptr<IHttpClient> http);

    void LogEvent(const std::string& eventName, const AnalyticsParameters& parameters) override;

    const std::string& FilePath() const { return path_; }
    // The uploader, or null without a collector.
    CollectorUploader* Uploader() const { return uploader_.get(); }

    // The JSON object one event is written as (without the line break).
    static std::string EventJson(const std::string& id, int64_t timeMs, const std::string& eventName,
                                 const AnalyticsParameters& parameters);
    // 32 random hex digits (128 bits) from `random`.
    static std::string RandomId(std::mt19937_64& random);
    // The build's version, and the system it runs on ("linux").
    static std::string AppVersion();
    static std::string Platform();

  private:
    std::string path_;
    std::mt19937_64 random_;  // event ids
    bool writeFailedLogged_ = false;
    // Whether the file's end was looked at: a last line cut short (a crash mid-write, an editor)
    // gets its newline before the first event of this run, so that no two events share a line.
    bool endChecked_ = false;
    std::unique_ptr<CollectorUploader> uploader_;
    std::function<void(const std::string&)> echo_;
};

}  // namespace hueleaf
