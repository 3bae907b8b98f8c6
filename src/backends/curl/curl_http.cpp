#include "backends/curl/curl_http.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>

#include "platform/log.h"

namespace hueleaf {

namespace {

struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Notes when the last byte arrived, and stops a transfer that has received nothing for too long,
// that receives less than its floor over a window, or whose client is closing.
struct TransferWatch {
    using Clock = std::chrono::steady_clock;
    Clock::time_point lastByte = Clock::now();
    long stallSeconds = 0;  // 0: never stalls
    const std::atomic<bool>* closing = nullptr;
    long minBytesPerSecond = 0;  // 0: no floor
    long slowWindowSeconds = 0;
    Clock::time_point windowStart = Clock::now();
    curl_off_t windowStartBytes = 0;  // bytes received when the window began
    bool stalled = false;
    bool slow = false;
    bool closed = false;
    // The validators of the last answer's headers (a redirect's are dropped at the next status).
    std::string etag = {};
    std::string lastModified = {};

    void Received() { lastByte = Clock::now(); }
};

// `line` without its name ("ETag:") and the white space around the value, when it is that header.
bool HeaderValue(std::string_view line, std::string_view name, std::string& value) {
    if (line.size() <= name.size() || line[name.size()] != ':') return false;
    for (size_t i = 0; i < name.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(line[i])) != name[i]) return false;
    }
    line.remove_prefix(name.size() + 1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.remove_suffix(1);
    // A validator goes back to the server in a header of ours: no control bytes, a sane length.
    if (line.size() > 256) return false;
    for (const char c : line) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    }
    value = std::string(line);
    return true;
}

struct BodySink {
    TransferWatch* watch;
    std::string* text = nullptr;  // one of the two
    std::FILE* file = nullptr;
    uint64_t maxBytes = 0;  // 0: no cap
    uint64_t received = 0;
    bool oversized = false;  // the body went past maxBytes; the transfer was stopped there
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<BodySink*>(user);
    sink->watch->Received();
    const size_t bytes = size * count;
    if (sink->maxBytes > 0 && bytes > sink->maxBytes - sink->received) {
        sink->oversized = true;
        return 0;  // less than given: libcurl ends the transfer
    }
    sink->received += bytes;
    if (sink->text) {
        sink->text->append(data, size * count);
        return size * count;
    }
    return std::fwrite(data, size, count, sink->file) * size;
}

size_t NoteHeader(char* data, size_t size, size_t count, void* user) {
    auto* watch = static_cast<TransferWatch*>(user);
    watch->Received();
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        watch->etag.clear();
        watch->lastModified.clear();
    } else if (!HeaderValue(line, "etag", watch->etag)) {
        HeaderValue(line, "last-modified", watch->lastModified);
    }
    return size * count;
}

int CheckProgress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
    auto* watch = static_cast<TransferWatch*>(user);
    if (watch->closing && watch->closing->load()) {
        watch->closed = true;
        return 1;
    }
    const auto now = TransferWatch::Clock::now();
    if (watch->stallSeconds > 0 && now - watch->lastByte >= std::chrono::seconds(watch->stallSeconds)) {
        watch->stalled = true;
        return 1;
    }
    // Window after window, each must bring the floor's worth of bytes.
    if (watch->minBytesPerSecond > 0 && watch->slowWindowSeconds > 0 &&
        now - watch->windowStart >= std::chrono::seconds(watch->slowWindowSeconds)) {
        if (received - watch->windowStartBytes <
            static_cast<curl_off_t>(watch->minBytesPerSecond) * watch->slowWindowSeconds) {
            watch->slow = true;
            return 1;
        }
        watch->windowStart = now;
        watch->windowStartBytes = received;
    }
    return 0;
}

// Options every transfer shares. Only http, https and file URLs are followed.
void SetCommonOptions(CURL* easy, const std::string& url, const CurlHttpSettings& settings, long timeoutMs,
                      TransferWatch& watch, BodySink& sink, char* errorText) {
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);  // a 404 or 500 is a failure, not a body
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,file");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, settings.connectTimeoutMs);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, settings.userAgent.c_str());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, NoteHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &watch);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, CheckProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &watch);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    // Compressed answers are asked for and unpacked (gzip and deflate: what this libcurl
    // decodes); a cap counts the unpacked bytes.
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    // HTTP/2 over TLS where the server offers it; HTTP/1.1 with keep-alive elsewhere.
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
    curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
}

// Why a transfer that libcurl ended with `code` failed.
std::string TransferError(CURLcode code, const char* detail, const TransferWatch& watch) {
    if (code == CURLE_ABORTED_BY_CALLBACK && watch.stalled) {
        return "nothing received for " + std::to_string(watch.stallSeconds) + " s";
    }
    if (code == CURLE_ABORTED_BY_CALLBACK && watch.slow) {
        return "less than " + std::to_string(watch.minBytesPerSecond) + " bytes a second received over " +
               std::to_string(watch.slowWindowSeconds) + " s";
    }
    if (code == CURLE_ABORTED_BY_CALLBACK && watch.closed) return "the HTTP client was closed";
    std::string text = curl_easy_strerror(code);
    if (detail && detail[0] != '\0') text += std::string(": ") + detail;
    return text;
}

bool IsFileUrl(const std::string& url) {
    static const std::string kScheme = "file://";
    if (url.size() < kScheme.size()) return false;
    for (size_t i = 0; i < kScheme.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i]) return false;
    }
    return true;
}

// For a file:// URL: why it names no readable file, or empty when it does. libcurl would answer a
// folder with an empty body.
std::string LocalFileProblem(const std::string& url) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
    char* path = nullptr;
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK ||
        curl_url_get(parsed.get(), CURLUPART_PATH, &path, CURLU_URLDECODE) != CURLUE_OK) {
        return "not a file URL: " + url;
    }
    const std::string local = path;
    curl_free(path);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(local, ec)) return "no such file: " + local;
    if (::access(local.c_str(), R_OK) != 0) return "cannot read " + local;
    return {};
}

// A name beside `path` that no other download of this process uses.
std::string TemporaryPathFor(const std::string& path) {
    // The process id keeps two processes apart and the counter two downloads of one process, as in
    // "info.json.part4242-0" and "info.json.part4242-1". Two downloads to one target therefore
    // never write into the same file; the later rename wins.
    static std::atomic<unsigned> counter{0};
    return path + ".part" + std::to_string(getpid()) + "-" + std::to_string(counter.fetch_add(1));
}

}  // namespace

// The client's transfer handles and the caches they share. DNS answers and TLS sessions are
// shared through a libcurl share object. Connections are not: libcurl's shared connection cache is
// not safe across threads. Instead each transfer borrows an idle handle, whose own connections
// stay open between transfers, preferring one that last reached the same host; a handle serves one
// transfer at a time, so there are never more of them than transfers running at once.
struct CurlHttpClient::SharedCaches {
    static constexpr size_t kMostIdle = 16;  // idle handles kept, with their connections

    CURLSH* share = curl_share_init();
    std::mutex locks[CURL_LOCK_DATA_LAST];
    std::mutex idleMutex;
    std::vector<std::pair<std::string, CURL*>> idle;  // handles not in use, by the host last reached

    SharedCaches() {
        if (!share) return;
        curl_share_setopt(share, CURLSHOPT_LOCKFUNC, Lock);
        curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, Unlock);
        curl_share_setopt(share, CURLSHOPT_USERDATA, this);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }
    ~SharedCaches() {
        // The handles first: a share is cleaned up only once nothing uses it.
        for (auto& [host, easy] : idle) curl_easy_cleanup(easy);
        if (share) curl_share_cleanup(share);
    }
    SharedCaches(const SharedCaches&) = delete;
    SharedCaches& operator=(const SharedCaches&) = delete;

    // An idle handle with no options set (one that reached `host` last, if any), or a new one;
    // null when libcurl cannot make one.
    CURL* Acquire(const std::string& host) {
        CURL* easy = nullptr;
        {
            std::lock_guard lock(idleMutex);
            auto it = std::find_if(idle.begin(), idle.end(),
                                   [&](const auto& entry) { return entry.first == host; });
            if (it == idle.end() && !idle.empty()) it = idle.begin();
            if (it != idle.end()) {
                easy = it->second;
                idle.erase(it);
            }
        }
        if (easy) {
            curl_easy_reset(easy);  // options go; its open connections stay
        } else {
            easy = curl_easy_init();
        }
        if (easy && share) curl_easy_setopt(easy, CURLOPT_SHARE, share);
        return easy;
    }
    void Release(const std::string& host, CURL* easy) {
        if (!easy) return;
        CURL* dropped = nullptr;
        {
            std::lock_guard lock(idleMutex);
            idle.emplace_back(host, easy);
            if (idle.size() > kMostIdle) {
                dropped = idle.front().second;
                idle.erase(idle.begin());
            }
        }
        if (dropped) curl_easy_cleanup(dropped);
    }

    // A handle for one transfer, given back when the transfer is over.
    class Lease {
      public:
        Lease(SharedCaches& caches, std::string host)
            : caches_(caches), host_(std::move(host)), easy_(caches.Acquire(host_)) {}
        ~Lease() { caches_.Release(host_, easy_); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        CURL* get() const { return easy_; }
        explicit operator bool() const { return easy_ != nullptr; }

      private:
        SharedCaches& caches_;
        std::string host_;
        CURL* easy_;
    };
    static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
        static_cast<SharedCaches*>(user)->locks[data].lock();
    }
    static void Unlock(CURL*, curl_lock_data data, void* user) {
        static_cast<SharedCaches*>(user)->locks[data].unlock();
    }
};

std::string CurlHttpSettings::DefaultUserAgent() {
#ifndef HUELEAF_VERSION
#define HUELEAF_VERSION "0"
#endif
    utsname system{};
    const std::string name = ::uname(&system) == 0 ? system.sysname : "unknown";
    return std::string("Hueleaf/") + HUELEAF_VERSION + " (" + name + ")";
}

void CurlHttpClient::GlobalInit() {
    // A static local is initialised once, even when threads race to it, so repeated calls do not
    // initialise libcurl again.
    static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (result != CURLE_OK) Log::Error(std::string("libcurl failed to start: ") + curl_easy_strerror(result));
}

CurlHttpClient::CurlHttpClient(CurlHttpSettings settings, MainThreadPoster postToMain)
    : settings_(std::move(settings)),
      postToMain_(std::move(postToMain)),
      shared_(std::make_unique<SharedCaches>()),
      workers_((GlobalInit(), settings_.workerThreads), settings_.maxConnectionsPerHost) {}

CurlHttpClient::~CurlHttpClient() {
    // Must be set before the members are destroyed: the pool goes first, and the transfers it
    // waits for end early only because CheckProgress sees this flag.
    closing_ = true;
}

std::string CurlHttpClient::HostKey(const std::string& url) {
    if (IsFileUrl(url)) return "file://";
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return url;
    auto part = [&](CURLUPart which, unsigned flags) {
        char* text = nullptr;
        // The text is allocated by libcurl, so it is copied and then released with curl_free.
        if (curl_url_get(parsed.get(), which, &text, flags) != CURLUE_OK || !text) return std::string();
        std::string value = text;
        curl_free(text);
        for (char& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return value;
    };
    return part(CURLUPART_SCHEME, 0) + "://" + part(CURLUPART_HOST, 0) + ":" +
           part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
}

// Goes through the pool with the host key, so that a blocking request counts towards the same cap
// as the queued ones.
HttpResponse CurlHttpClient::Perform(const HttpRequest& request) {
    return workers_.RunHolding(HostKey(request.url), [&] { return PerformHere(request); });
}

HttpResponse CurlHttpClient::PerformHere(const HttpRequest& request) {
    HttpResponse response;
    if (IsFileUrl(request.url)) {
        response.error = LocalFileProblem(request.url);
        if (!response.error.empty()) return response;
    }
    SharedCaches::Lease easy(*shared_, HostKey(request.url));
    if (!easy) {
        response.error = "libcurl could not create a transfer";
        return response;
    }
    char errorText[CURL_ERROR_SIZE] = {};
    TransferWatch watch{.stallSeconds = settings_.stallTimeoutSeconds, .closing = &closing_};
    BodySink sink{.watch = &watch, .text = &response.body, .maxBytes = settings_.maxResponseBytes};
    SetCommonOptions(easy.get(), request.url, settings_, request.timeoutMs, watch, sink, errorText);

    std::unique_ptr<curl_slist, HeaderListDeleter> headers;
    for (const auto& [name, value] : request.headers) {
        const std::string line = name + ": " + value;
        headers.reset(curl_slist_append(headers.release(), line.c_str()));
    }
    if (headers) curl_easy_setopt(easy.get(), CURLOPT_HTTPHEADER, headers.get());
    if (request.method == "POST") {
        curl_easy_setopt(easy.get(), CURLOPT_POST, 1L);
        curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.body.size()));
    }

    const CURLcode code = curl_easy_perform(easy.get());
    curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &response.status);
    if (code != CURLE_OK) {
        response.error = sink.oversized
                             ? "the answer is larger than " + std::to_string(sink.maxBytes) + " bytes"
                             : TransferError(code, errorText, watch);
        response.body.clear();
        return response;
    }
    if (!IsFileUrl(request.url) && (response.status < 200 || response.status >= 300)) {
        response.error = "HTTP status " + std::to_string(response.status);
        response.body.clear();
        return response;
    }
    response.ok = true;
    return response;
}

void CurlHttpClient::PerformAsync(HttpRequest request, ResponseDone done) {
    // Taken before the request is moved into the job below. The job calls PerformHere and not
    // Perform, since it is already posted under its host key.
    std::string key = HostKey(request.url);
    workers_.Post({std::move(key),
                   [this, request = std::move(request), done = std::move(done)]() mutable {
                       HttpResponse response = PerformHere(request);
                       if (done) {
                           postToMain_(
                               [done = std::move(done), response = std::move(response)] { done(response); });
                       }
                   },
                   nullptr});
}

FileDownloadResult CurlHttpClient::DownloadFile(const std::string& url, const std::string& localPath,
                                                const FileDownloadRules& rules) {
    return workers_.RunHolding(HostKey(url), [&] { return DownloadHere(url, localPath, rules); });
}

FileDownloadResult CurlHttpClient::DownloadHere(const std::string& url, const std::string& localPath,
                                                const FileDownloadRules& rules) {
    namespace fs = std::filesystem;
    FileDownloadResult result;
    auto fail = [&](std::string why) {
        result.error = std::move(why);
        Log::Warning(std::string(result.refused ? "Download refused: " : "Download failed: ") +
                     RedactUrl(url) + ": " + result.error);
        return result;
    };
    if (IsFileUrl(url)) {
        result.answered = true;  // the folder was there to look in, whatever it holds
        std::string problem = LocalFileProblem(url);
        if (!problem.empty()) return fail(std::move(problem));
    }
    std::error_code ec;
    const fs::path target(localPath);
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);

    // The partial file is made anew under a name nothing else has: never an existing file, never
    // through a link planted at that name.
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 64 && fd < 0; ++attempt) {
        temporary = TemporaryPathFor(localPath);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return fail("cannot create " + temporary + ": " + std::strerror(errno));
    std::unique_ptr<std::FILE, FileCloser> file(::fdopen(fd, "wb"));
    if (!file) {
        const int error = errno;
        ::close(fd);
        fs::remove(temporary, ec);
        return fail("cannot write " + temporary + ": " + std::strerror(error));
    }

    SharedCaches::Lease easy(*shared_, HostKey(url));
    std::unique_ptr<curl_slist, HeaderListDeleter> headers;
    std::vector<std::string> validators;
    char errorText[CURL_ERROR_SIZE] = {};
    TransferWatch watch{.stallSeconds = settings_.stallTimeoutSeconds,
                        .closing = &closing_,
                        .minBytesPerSecond = settings_.minBytesPerSecond,
                        .slowWindowSeconds = settings_.slowWindowSeconds};
    BodySink sink{.watch = &watch, .file = file.get(), .maxBytes = rules.maxBytes};
    CURLcode code = CURLE_FAILED_INIT;
    if (easy) {
        SetCommonOptions(easy.get(), url, settings_, settings_.downloadTimeoutMs, watch, sink, errorText);
        if (!IsFileUrl(url)) {
            if (!rules.ifNoneMatch.empty()) validators.push_back("If-None-Match: " + rules.ifNoneMatch);
            if (!rules.ifModifiedSince.empty())
                validators.push_back("If-Modified-Since: " + rules.ifModifiedSince);
        }
        for (const std::string& line : validators)
            headers.reset(curl_slist_append(headers.release(), line.c_str()));
        if (headers) curl_easy_setopt(easy.get(), CURLOPT_HTTPHEADER, headers.get());
        // libcurl refuses a larger announced length before the body; the sink stops a larger body.
        if (rules.maxBytes > 0) {
            curl_easy_setopt(easy.get(), CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(rules.maxBytes));
        }
        code = curl_easy_perform(easy.get());
        curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &result.status);
        // The last status received: a redirect to a refused scheme leaves the 3xx here.
        if (result.status > 0) result.answered = true;
    }
    const bool flushed = std::fflush(file.get()) == 0 && !std::ferror(file.get());
    file.reset();
    result.etag = watch.etag;
    result.lastModified = watch.lastModified;
    if (code == CURLE_OK && result.status == 304 && !validators.empty()) {
        // The kept file is current: nothing replaces it.
        fs::remove(temporary, ec);
        result.ok = true;
        result.notModified = true;
        return result;
    }

    std::string problem;
    const std::string cap = std::to_string(rules.maxBytes);
    if (sink.oversized) {
        problem = "more than the cap of " + cap + " bytes arrived";
        result.refused = true;
    } else if (code == CURLE_FILESIZE_EXCEEDED) {
        problem = "the announced length is more than the cap of " + cap + " bytes";
        result.refused = true;
    } else if (code != CURLE_OK) {
        problem = TransferError(code, errorText, watch);
        result.canceled = watch.closed;
    } else if (!IsFileUrl(url) && (result.status < 200 || result.status >= 300)) {
        problem = "HTTP status " + std::to_string(result.status);
    } else if (!flushed) {
        problem = "cannot write " + temporary;
    } else if (rules.check) {
        // The check is the caller's code on our worker: nothing it throws may end the thread.
        try {
            problem = rules.check(temporary);
        } catch (const std::exception& error) {
            problem = std::string("the check of the file failed: ") + error.what();
        } catch (...) {
            problem = "the check of the file failed";
        }
        result.refused = !problem.empty();
    }
    // rename() replaces the entry at the target's name itself: a link planted there goes, and
    // what it points to is not touched.
    if (problem.empty() && ::rename(temporary.c_str(), localPath.c_str()) != 0) {
        problem = "cannot move the file to " + localPath + ": " + std::strerror(errno);
    }
    if (!problem.empty()) {
        fs::remove(temporary, ec);
        return fail(std::move(problem));
    }
    result.ok = true;
    return result;
}

void CurlHttpClient::DownloadFileAsync(const std::string& url, const std::string& localPath,
                                       std::function<void(const FileDownloadResult&)> done,
                                       FileDownloadRules rules) {
    auto shared = std::make_shared<std::function<void(const FileDownloadResult&)>>(std::move(done));
    auto report = [this, shared](FileDownloadResult result) {
        if (*shared) postToMain_([shared, result = std::move(result)] { (*shared)(result); });
    };
    workers_.Post({HostKey(url),
                   [this, url, localPath, report, rules = std::move(rules)] {
                       report(DownloadHere(url, localPath, rules));
                   },
                   [url, report] {
                       FileDownloadResult dropped;
                       dropped.canceled = true;
                       dropped.error =
                           "the HTTP client was closed before the download of " + RedactUrl(url) + " started";
                       report(std::move(dropped));
                   }});
}

void CurlHttpClient::DownloadToFile(const std::string& url, const std::string& localPath, DownloadDone done) {
    workers_.Post({HostKey(url),
                   [this, url, localPath, done = std::move(done)]() mutable {
                       const bool ok = DownloadHere(url, localPath, {}).ok;
                       if (done) postToMain_([done = std::move(done), ok] { done(ok); });
                   },
                   nullptr});
}

int CurlHttpClient::RemoveStalePartFiles(const std::string& folder,
                                         const std::vector<std::string>& prefixes) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::directory_iterator entries(folder, ec);
    if (ec) return 0;
    int removed = 0;
    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        const size_t mark = name.rfind(".part");
        if (mark == std::string::npos) continue;
        // "<pid>-<n>", digits only, after the mark.
        const std::string tail = name.substr(mark + 5);
        const size_t dash = tail.find('-');
        const auto digits = [](const std::string& text) {
            return !text.empty() && text.size() <= 18 &&
                   std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
        };
        if (dash == std::string::npos || !digits(tail.substr(0, dash)) || !digits(tail.substr(dash + 1)))
            continue;
        const std::string base = name.substr(0, mark);
        if (std::none_of(prefixes.begin(), prefixes.end(),
                         [&](const std::string& prefix) { return base.rfind(prefix, 0) == 0; })) {
            continue;
        }
        // Only our own files: a link, a folder or a FIFO of that name is left alone.
        std::error_code statError;
        if (entry.symlink_status(statError).type() != fs::file_type::regular) continue;
        const long long pid = std::stoll(tail.substr(0, dash));
        // kill(pid, 0) reaches a live process (EPERM: one of another user's, alive too).
        const bool alive = pid <= 0 || pid > INT32_MAX || pid == getpid() ||
                           ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
        if (alive) continue;
        if (::unlink(entry.path().c_str()) == 0) {
            ++removed;
            Log::Info("Removed " + entry.path().string() + ", left by a download of process " +
                      std::to_string(pid) + ", which has ended");
        }
    }
    return removed;
}

}  // namespace hueleaf
