/*
 * Writes game events as JSON lines to a local log and passes the same lines to a background
 * uploader. LogEvent runs on the caller's thread: it builds the line, appends it to the file,
 * echoes it, then queues it. Run, on the uploader's thread, takes batches from the front of that
 * queue, posts them and removes them once accepted. The queue, its counters and the stop flag are
 * shared under mutex_, which is released during the POST, so inFlight_ marks the front events that
 * must stay put meanwhile. Leftover events travel through the pending file from destructor to next
 * constructor.
 */
#include "backends/analytics/analytics_log.h"

#include <sys/utsname.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/threads.h"

namespace hueleaf {

// ---------------------------------------------------------------------------------------------
// CollectorUploader

CollectorUploader::CollectorUploader(CollectorSettings settings, std::shared_ptr<IHttpClient> http)
    : settings_(std::move(settings)), http_(std::move(http)) {
    // The batch size is fixed first because the queue limit is raised to it. With a batch size of
    // 0, Run would take no events and post empty batches without end; settings of 0 and 0 become 1
    // and 1.
    settings_.batchSize = std::max(1, settings_.batchSize);
    settings_.maxQueuedEvents = std::max(settings_.batchSize, settings_.maxQueuedEvents);
    if (!settings_.pendingPath.empty()) {
        // Read without blocking and never through a link: a FIFO planted there is logged, not waited on.
        const std::string text =
            Files::ReadText(settings_.pendingPath, {.followLinks = false}).value_or(std::string());
        // A last line without a newline makes find return npos, which min turns into text.size().
        // For "a\nb" the pieces are [0,1) and [2,3), then start is 4 and the loop ends.
        for (size_t start = 0; start < text.size();) {
            const size_t end = std::min(text.find('\n', start), text.size());
            std::string line = text.substr(start, end - start);
            start = end + 1;
            // A line cut short by a crash is not an event; skip it rather than post it.
            nlohmann::ordered_json event = nlohmann::ordered_json::parse(line, nullptr, false);
            // With exceptions off, text that cannot be parsed gives a discarded value, which is no
            // object; blank lines and bare arrays or numbers are passed over here too.
            if (!event.is_object()) continue;
            if (!event.contains("id")) {
                // Kept by a build that gave events no id: one now, before its first post.
                std::mt19937_64 random{std::random_device{}()};
                event["id"] = AnalyticsLog::RandomId(random);
                line = event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
            }
            queue_.push_back(std::move(line));
        }
        while (queue_.size() > static_cast<size_t>(settings_.maxQueuedEvents)) queue_.pop_front();
        if (!queue_.empty())
            Log::Info("Analytics collector: " + std::to_string(queue_.size()) + " events from the last run");
    }
    // Started last, because the code above fills queue_ and adjusts settings_ without the lock,
    // and the thread reads both from its first moment.
    worker_ = std::thread([this] { Run(); });
}

// Stops the thread, then saves what is left. The join waits for a POST under way, and its answer
// still counts: accepted events leave the queue before the pending file is written. After the join
// the queue is read without the lock, so no other thread may still call Enqueue.
CollectorUploader::~CollectorUploader() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex, so the change cannot fall between the worker's check of its
        // condition and its going to sleep, where the notify would be missed.
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
    if (settings_.pendingPath.empty()) {
        if (!queue_.empty()) {
            Log::Warning("Analytics collector: " + std::to_string(queue_.size()) +
                         " events not uploaded at shutdown (they stay in the analytics log)");
        }
        return;
    }
    // Written even when the queue is empty: the old file may list events delivered during this
    // run, and they would otherwise be loaded and posted again.
    std::string pending;
    for (const std::string& event : queue_) pending += event + '\n';
    if (!queue_.empty()) {
        Log::Info("Analytics collector: " + std::to_string(queue_.size()) + " events kept for the next run");
    }
    if (!Files::WriteAtomic(settings_.pendingPath, pending))
        Log::Error("Analytics collector: the events to send are lost");
}

void CollectorUploader::Enqueue(std::string eventJson) {
    {
        std::lock_guard lock(mutex_);
        // Never drop events of the POST under way: its answer decides what happens to them.
        if (queue_.size() >= static_cast<size_t>(settings_.maxQueuedEvents) && queue_.size() > inFlight_) {
            // Removes the oldest event that is not being posted. With 5000 queued and 50 in
            // flight, that is index 50. When the whole full queue is in flight nothing is dropped,
            // so the queue can stand one above its limit.
            queue_.erase(queue_.begin() + static_cast<std::ptrdiff_t>(inFlight_));
            // The count goes up with each drop, but only the first one is logged, so a long outage
            // does not fill the log.
            if (dropped_++ == 0) {
                Log::Warning("Analytics collector queue is full: dropping the oldest events");
            }
        }
        queue_.push_back(std::move(eventJson));
    }
    wake_.notify_one();
}

size_t CollectorUploader::QueuedCount() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

uint64_t CollectorUploader::DeliveredCount() const {
    std::lock_guard lock(mutex_);
    return delivered_;
}

uint64_t CollectorUploader::DroppedCount() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

// Holds the lock for the whole loop except while compressing and posting. One batch is out at a
// time, and a failed one is still at the front when its delay has passed.
void CollectorUploader::Run() {
    using Seconds = std::chrono::duration<float>;
    float retryDelay = 0.0f;  // 0 while the collector answers
    std::unique_lock lock(mutex_);
    for (;;) {
        if (retryDelay > 0.0f) {
            // Wait out the delay; only stopping cuts it short (new events just join the queue).
            wake_.wait_for(lock, Seconds(retryDelay), [this] { return stopping_; });
        } else {
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        }
        // Checked before a batch is taken, so stopping does not start another POST; the destructor
        // deals with the remaining events.
        if (stopping_) return;
        if (queue_.empty()) continue;

        // Set before the lock is released, since Enqueue relies on it to leave these events alone.
        // The body is a copy, so nothing reads queue_ during the request.
        inFlight_ = std::min(queue_.size(), static_cast<size_t>(settings_.batchSize));
        std::string body = BatchBody(settings_, queue_, inFlight_);
        lock.unlock();

        HttpRequest request;
        request.method = "POST";
        request.url = settings_.url;
        request.headers = {{"Content-Type", settings_.ndjson ? "application/x-ndjson" : "application/json"}};
        if (settings_.gzip) {
            request.body = Gzip(body);
            request.headers.push_back({"Content-Encoding", "gzip"});
        } else {
            request.body = std::move(body);
        }
        if (!settings_.authorization.empty())
            request.headers.push_back({"Authorization", settings_.authorization});
        request.timeoutMs = settings_.requestTimeoutMs;
        const HttpResponse response = http_->Perform(request);

        lock.lock();
        if (response.ok) {
            // Enqueue appends at the back and erases only from index inFlight_ on, so the first
            // inFlight_ entries are still exactly the ones posted.
            queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(inFlight_));
            delivered_ += inFlight_;
            if (retryDelay > 0.0f) Log::Info("Analytics collector reachable again");
            retryDelay = 0.0f;
        } else {
            // Logged for the first failure in a row only; the next success resets the delay and so
            // allows a new warning.
            if (retryDelay == 0.0f) {
                Log::Warning("Analytics collector " + RedactUrl(settings_.url) + " failed (" +
                             response.error + "); keeping " + std::to_string(queue_.size()) +
                             " events to retry");
            }
            // With the default settings the waits are 2, 4, 8, 16, 32, 64 and then 120 seconds, as
            // 128 is over the limit.
            retryDelay = retryDelay == 0.0f ? settings_.firstRetryDelaySeconds
                                            : std::min(retryDelay * 2.0f, settings_.maxRetryDelaySeconds);
            // A delay of 0 means the collector answers. If the settings gave 0, a failure would be
            // retried with no pause and logged every time, so the delay is kept just above it.
            retryDelay = std::max(retryDelay, 0.001f);
        }
        inFlight_ = 0;
    }
}

std::string CollectorUploader::BatchBody(const CollectorSettings& settings,
                                         const std::deque<std::string>& events, size_t count) {
    // Gives the text with its quotes and escapes. Replacing invalid UTF-8 matters here because an
    // exception leaving the worker thread would end the program.
    const auto quoted = [](const std::string& text) {
        return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    };
    const std::string sender =
        "\"installId\":" + quoted(settings.installId) + ",\"appVersion\":" + quoted(settings.appVersion) +
        ",\"platform\":" + quoted(settings.platform) + ",\"sessionId\":" + quoted(settings.sessionId);
    std::string body;
    if (settings.ndjson) {
        // Each line stands alone: the event with who sent it.
        for (size_t i = 0; i < count && i < events.size(); ++i) {
            const std::string& event = events[i];
            // Splices the sender's fields in by dropping the event's own opening brace, so the
            // event must begin with one. {"id":"a"} becomes
            // {"installId":…,"sessionId":…,"id":"a"}; for {} no comma is added, as no field
            // follows.
            body += '{' + sender + (event.size() > 2 ? "," : "") + event.substr(1) + '\n';
        }
        return body;
    }
    body = '{' + sender + ",\"events\":[";
    for (size_t i = 0; i < count && i < events.size(); ++i) {
        if (i > 0) body += ',';
        body += events[i];
    }
    return body + "]}";
}

std::string CollectorUploader::Gzip(const std::string& data) {
    z_stream stream{};
    // 15 + 16: a gzip header and trailer around the deflate stream.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // deflateBound covers the worst case, which lets a single deflate call with Z_FINISH complete
    // the stream; the buffer is then cut to the bytes written.
    std::string out(deflateBound(&stream, data.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return result == Z_STREAM_END ? out : std::string();
}

// ---------------------------------------------------------------------------------------------
// AnalyticsLog

std::string AnalyticsLog::RandomId(std::mt19937_64& random) {
    // Each of two 64-bit draws gives 16 digits, lowest four bits first: a draw ending in 0x2f
    // starts with "f2".
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    for (int half = 0; half < 2; ++half) {
        uint64_t bits = random();
        for (int i = 0; i < 16; ++i, bits >>= 4) id += kHex[bits & 15];
    }
    return id;
}

std::string AnalyticsLog::AppVersion() {
#ifndef HUELEAF_VERSION
#define HUELEAF_VERSION "0"
#endif
    return HUELEAF_VERSION;
}

std::string AnalyticsLog::Platform() {
    utsname system{};
    std::string name = ::uname(&system) == 0 ? system.sysname : "unknown";
    // Turns "Linux" into "linux". The cast to unsigned char is needed because tolower is undefined
    // for negative values.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

AnalyticsLog::AnalyticsLog(AnalyticsLogSettings settings, std::shared_ptr<IHttpClient> http)
    : path_(settings.dataDir + "/analytics.jsonl"), echo_(std::move(settings.echo)) {
    std::error_code ec;
    const std::filesystem::path log(path_);
    // symlink_status does not follow a link, so a link is not rotated. file_size returns the
    // largest possible value on failure, which would pass the size test, hence the check of ec
    // after it.
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(log, ec)) &&
        std::filesystem::file_size(log, ec) > settings.maxLogBytes && !ec) {
        std::filesystem::rename(log, path_ + ".1", ec);
        if (ec)
            Log::Warning("Analytics: " + path_ + " cannot be rotated: " + ec.message());
        else
            Log::Info("Analytics: the log passed " + std::to_string(settings.maxLogBytes) +
                      " bytes; the older events are in " + path_ + ".1");
    }
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device()};
    random_.seed(seed);
    CollectorSettings& collector = settings.collector;
    // The blanks are filled before the settings are moved into the uploader, which starts posting
    // at once. Values given by the caller are kept.
    if (collector.sessionId.empty()) collector.sessionId = RandomId(random_);
    if (collector.appVersion.empty()) collector.appVersion = AppVersion();
    if (collector.platform.empty()) collector.platform = Platform();
    if (settings.collector.pendingPath.empty())
        settings.collector.pendingPath = settings.dataDir + "/analytics_pending.jsonl";
    if (!settings.collector.url.empty()) {
        if constexpr (!kThreadsAvailable) {
            // The uploader blocks on its requests, which only a thread of its own may do.
            Log::Warning(
                "Analytics collector set but this build has no threads: events stay in the log only");
        } else if (http) {
            uploader_ = std::make_unique<CollectorUploader>(std::move(settings.collector), std::move(http));
        } else {
            Log::Warning("Analytics collector set but no HTTP client given: events stay in the log only");
        }
    }
}

std::string AnalyticsLog::EventJson(const std::string& id, int64_t timeMs, const std::string& eventName,
                                    const AnalyticsParameters& parameters) {
    // Made an array from the start, so an event without parameters is written with [] rather than
    // null.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const AnalyticsParameter& p : parameters) {
        nlohmann::ordered_json entry;
        entry["name"] = p.name;
        if (p.IsInteger()) {
            entry["value"] = std::get<int64_t>(p.value);
        } else {
            entry["value"] = std::get<std::string>(p.value);
        }
        list.push_back(std::move(entry));
    }
    nlohmann::ordered_json object;
    object["id"] = id;
    object["time"] = timeMs;
    object["event"] = eventName;
    object["parameters"] = std::move(list);
    // Invalid UTF-8 in a text is replaced rather than thrown on.
    return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// No lock guards random_ or the two flags, so calls must not overlap.
void AnalyticsLog::LogEvent(const std::string& eventName, const AnalyticsParameters& parameters) {
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    std::string line = EventJson(RandomId(random_), now, eventName, parameters);
    {
        // The first line of a run starts a line of its own, even after one a crash cut short.
        // The log is never followed through a link nor waited on as a FIFO (Files::AppendText).
        std::string error;
        const bool first = !endChecked_;
        endChecked_ = true;
        // A failed append is logged once per run, and the event still goes on to the echo and the
        // uploader.
        if (!Files::AppendText(path_, line + '\n', {.mendCutLine = first}, &error) && !writeFailedLogged_) {
            writeFailedLogged_ = true;
            Log::Error("Analytics: " + error);
        }
    }
    if (echo_) echo_(line);
    // Comes last because the line is moved away here, after the file and the echo have used it.
    if (uploader_) uploader_->Enqueue(std::move(line));
}

}  // namespace hueleaf
